/*
 * Pins down the string class: its buffer and capacity rules, conversions from and to bytes, number
 * and time texts, parsing, comparison, path handling and the binary record. Most tests run a table
 * of cases through one static function and compare the exact result, so rounding, padding and
 * limits are fixed to the character. The last test stores strings in List and Array to show that
 * the containers keep copies of their own.
 */
#include "library/core/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "library/core/Array.h"
#include "library/core/List.h"
#include "library/core/MemoryStream.h"
#include "library/core/Vector.h"

namespace QEL {
namespace {

// A failed comparison of std::string prints readable text, which is why the tables below compare
// in UTF-8.
std::string Utf8(const String& text) { return text.ToUtf8(); }

TEST(String, EmptyStateIsTheEmptyText) {
  String empty = String::CreateEmpty();
  EXPECT_EQ(empty.GetCapacity(), 0);
  EXPECT_EQ(empty.GetLength(), 0);
  // Even with capacity 0 GetText must point to a readable terminator.
  EXPECT_EQ(empty.GetText()[0], 0);
  String copy(empty);
  EXPECT_EQ(copy.GetCapacity(), 0);
  copy.Append(empty);
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(String::Concat(empty, String(u"x")), String(u"x"));
}

TEST(String, AnsiBytesAreSignExtendedAndComeBackUnchanged) {
  // The casts are needed because 0xE9 does not fit a signed char, and a braced list refuses such a
  // narrowing.
  const char bytes[] = {'A', static_cast<char>(0xE9), static_cast<char>(0x80), static_cast<char>(0xFF), 0};
  String text = String::FromAnsi(bytes);
  ASSERT_EQ(text.GetLength(), 4);
  // Four characters and the terminator.
  EXPECT_EQ(text.GetCapacity(), 5);
  EXPECT_EQ(text[0], 0x41);
  // The byte 0xE9 is -23 as a signed char, and -23 in 16 bits is 0xFFE9, not the 0x00E9 of
  // Latin-1.
  EXPECT_EQ(text[1], 0xFFE9);
  EXPECT_EQ(text[2], 0xFF80);
  EXPECT_EQ(text[3], 0xFFFF);
  // The caller owns the returned array and frees it with delete[].
  char* back = text.ToAnsi();
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back, bytes);
  delete[] back;
}

TEST(String, Utf8AtTheBoundaryRoundTrips) {
  // The e is written as \x65 because a plain e after \x9F would be read as one more hexadecimal
  // digit of that escape.
  String text = String::FromUtf8("Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC");
  EXPECT_EQ(text, String(u"Grüße €"));
  EXPECT_EQ(Utf8(text), "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC");
}

TEST(String, CopiesAreDeepAndMovesTakeTheBuffer) {
  String a(u"abc");
  String b = a;
  a.AppendChar(u'd');
  EXPECT_EQ(b, String(u"abc"));
  EXPECT_EQ(a, String(u"abcd"));
  // Self-assignment must not free the buffer it is about to copy from.
  a = a;
  EXPECT_EQ(a, String(u"abcd"));
  // The cast does what std::move does. The source goes back to the empty state with capacity 0 and
  // stays usable.
  String c = static_cast<String&&>(a);
  EXPECT_EQ(a.GetText()[0], 0);
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(c, String(u"abcd"));
}

TEST(String, AppendCharGrowsInStepsOfSixteen) {
  String text;
  text.AppendChar(u'a');
  EXPECT_EQ(text.GetCapacity(), 16);
  // Capacity counts the terminator: 15 characters fill the 16 units, and the next one makes the
  // buffer grow to 32.
  for (int i = 1; i < 15; ++i) text.AppendChar(u'a');
  EXPECT_EQ(text.GetCapacity(), 16);
  text.AppendChar(u'b');
  EXPECT_EQ(text.GetCapacity(), 32);
  EXPECT_EQ(text.GetLength(), 16);
  EXPECT_EQ(text.GetText()[16], 0);
  text.Append(String(u"xy"));
  // Append allocates exactly what it needs, 16 + 2 + 1 = 19 units, even though the buffer had 32
  // before.
  EXPECT_EQ(text.GetCapacity(), 19);
}

// A negative index becomes 0 without shortening the count, so (-4, 2) gives "ab". A count past the
// end is cut, and a start at or behind the end gives an empty text.
TEST(String, MidClampsIndexAndCount) {
  String text(u"abcdef");
  struct Case {
    int index, count;
    const char16_t* expected;
  } cases[] = {{0, 3, u"abc"}, {2, 100, u"cdef"}, {-4, 2, u"ab"}, {6, 2, u""}, {9, 2, u""}, {3, -1, u""}};
  for (const Case& c : cases) {
    EXPECT_EQ(text.Mid(c.index, c.count), String(c.expected)) << c.index << "," << c.count;
  }
}

// The sign stands before the 0x prefix, and padding applies to the digits alone: -31 with four
// digits is -0x001F. The smallest int is in the table because its magnitude does not fit an int,
// so it cannot simply be negated.
TEST(String, IntegerTexts) {
  struct Case {
    int value, minDigits;
    bool hex;
    const char16_t* expected;
  } cases[] = {
      {0, 1, false, u"0"},
      {0, 1, true, u"0x0"},
      {-31, 4, true, u"-0x001F"},
      {255, 1, true, u"0xFF"},
      {42, 0, false, u"42"},
      {7, -5, false, u"7"},
      {-2147483647 - 1, 1, false, u"-2147483648"},
      {-2147483647 - 1, 1, true, u"-0x80000000"},
      {12, 5, false, u"00012"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(String::FromInt(c.value, c.minDigits, c.hex)), Utf8(String(c.expected))) << c.value;
  }
  // Padding stops at 32 digits, however many are asked for.
  EXPECT_EQ(String::FromInt(5, 40, false).GetLength(), 32);
  EXPECT_EQ(String::FromIntDefault(-9), String(u"-9"));
}

// The minimum width includes the decimal point: 5.25 with width 3 gives "05." before the decimals,
// and with width 2 just "5.". Decimals are cut, not rounded, so 1.239 gives 1.23; zero decimals
// still print one. Values are limited to one billion either way, and -0.001 keeps its sign as
// -0.00.
TEST(String, DoubleTextsTruncateAndClamp) {
  struct Case {
    double value;
    int minIntegerDigits, decimals;
    const char16_t* expected;
  } cases[] = {
      {5.25, 3, 2, u"05.25"},   {5.25, 1, 2, u"5.25"},  {5.25, 2, 2, u"5.25"},
      {2e9, 1, 1, u"1000000000.0"}, {-2e9, 1, 1, u"-1000000000.0"},
      {0.5, 1, 0, u"0.5"},      {1.239, 1, 2, u"1.23"}, {-0.001, 1, 2, u"-0.00"},
      {0, 1, 2, u"0.00"},       {12.5, 5, 1, u"0012.5"}, {1.5, 1, 1, u"1.5"},
      {0.05, 1, 2, u"0.05"},    {-3.75, 1, 2, u"-3.75"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(String::FromDouble(c.value, c.minIntegerDigits, c.decimals)), Utf8(String(c.expected)))
        << c.value << " " << c.minIntegerDigits << " " << c.decimals;
  }
}

TEST(String, VectorTextsListTheFourComponents) {
  EXPECT_EQ(Utf8(String::FromVector(Vector{1.5, -0.25, 0.0, 1.0}, 2)), "(1.50, -0.25, 0.00, 1.00)");
  EXPECT_EQ(Utf8(String::FromVector(Vector{12.3456, 0.5, -7.0, 0.0}, 3)), "(12.345, 0.500, -7.000, 0.000)");
  // The first component is compared with FromDouble's own text, which ties the two functions
  // together.
  EXPECT_EQ(Utf8(String::FromVector(Vector{0.25, 2.0, 3.0, 4.0}, 1)),
            "(" + Utf8(String::FromDouble(0.25, 1, 1)) + ", 2.0, 3.0, 4.0)");
}

// Format 0 is the plain frame number, 1 ends in frames and 2 in milliseconds. At 25 frames per
// second, 1530 frames are 61 seconds and 5 frames, so 1:01:05; at 30, 61 frames are 2 seconds and
// 1/30, so 0:02:033. Minutes do not roll over into hours. An unknown format succeeds with an empty
// text.
TEST(String, TimeCodes) {
  struct Case {
    int format, fps, frame;
    const char16_t* expected;
  } cases[] = {
      {1, 25, -1530, u"-1:01:05"}, {2, 30, 61, u"0:02:033"}, {0, 25, 1234, u"1234"}, {0, 25, -7, u"-7"},
      {1, 25, 0, u"0:00:00"},     {1, 24, 24 * 3600, u"60:00:00"}, {2, 25, 3 * 25 + 1, u"0:03:040"},
      {7, 25, 100, u""},
  };
  for (const Case& c : cases) {
    String text;
    EXPECT_TRUE(text.SetTimeCode(c.format, c.fps, c.frame));
    EXPECT_EQ(Utf8(text), Utf8(String(c.expected))) << c.format << " " << c.frame;
  }
  // A frame rate of zero or less fails and replaces the old text with "Invalid".
  String invalid(u"keep");
  EXPECT_FALSE(invalid.SetTimeCode(1, 0, 10));
  EXPECT_EQ(invalid, String(u"Invalid"));
  EXPECT_EQ(String::FromTimeCode(1, -3, 10), String(u"Invalid"));
}

// Decimals are cut, so 1048575 bytes, just under 1024 KB, read 1023.99 KB. MB is the largest unit,
// and a negative size stays in bytes whatever its magnitude.
TEST(String, ByteSizes) {
  struct Case {
    long long bytes;
    const char16_t* expected;
  } cases[] = {
      {0, u"0 Bytes"},           {1023, u"1023 Bytes"},        {-5, u"-5 Bytes"},
      {1024, u"1.00 KB"},        {1536, u"1.50 KB"},           {1048575, u"1023.99 KB"},
      {1048576, u"1.00 MB"},     {3221225472LL, u"3072.00 MB"}, {-5000000000LL, u"-5000000000 Bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(String::FromByteSize(c.bytes)), Utf8(String(c.expected))) << c.bytes;
  }
}

TEST(String, DegreeSignIsOneUnit) {
  String degree = String::FromDegreeSign();
  ASSERT_EQ(degree.GetLength(), 1);
  // FromAnsi would turn the byte 0xB0 into 0xFFB0, so the sign needs a way of its own.
  EXPECT_EQ(degree[0], 0x00B0);
}

// The value is written even on failure: "0x1G" is refused but leaves the 1 read so far, and text
// without a prefix leaves 0. Digits beyond 32 bits push out the upper ones, so 0x100000001 gives
// 1.
TEST(String, ParseHex) {
  struct Case {
    const char16_t* text;
    bool ok;
    int value;
  } cases[] = {
      {u"0xff", true, 255},   {u"0XFF", true, 255},       {u"0x", false, 0},       {u"0x1G", false, 1},
      {u"ff", false, 0},      {u"0x7fffffff", true, 2147483647}, {u"0xFFFFFFFF", true, -1},
      {u"0x100000001", true, 1}, {u"1xff", false, 0},     {u"", false, 0},
  };
  for (const Case& c : cases) {
    // 99 is no expected value, so an output left untouched is noticed.
    int value = 99;
    EXPECT_EQ(String(c.text).ParseHex(value), c.ok) << Utf8(String(c.text));
    EXPECT_EQ(value, c.value) << Utf8(String(c.text));
  }
  const char16_t withNul[] = {u'0', u'x', u'1', 0, u'Z'};
  int value = 0;
  // Parsing ends at the embedded zero; the Z behind it does not make the text invalid.
  EXPECT_TRUE(String::FromWide(withNul, 5).ParseHex(value));
  EXPECT_EQ(value, 1);
}

// Without flags, code units are compared as they are, so capitals come before small letters. A
// text that is the beginning of the other is not less, in either direction. The underscore (0x5F)
// tells the two flags apart: it lies below b (0x62) but above B (0x42).
TEST(String, CompareLess) {
  String::CompareFlags lower{true, false};
  String::CompareFlags upper{false, true};
  struct Case {
    const char16_t *a, *b;
    const String::CompareFlags* flags;
    bool expected;
  } cases[] = {
      {u"abc", u"abd", nullptr, true}, {u"abd", u"abc", nullptr, false}, {u"ab", u"abc", nullptr, false},
      {u"abc", u"ab", nullptr, false}, {u"ABC", u"abd", nullptr, true},  {u"abc", u"ABD", nullptr, false},
      {u"ABC", u"abd", &lower, true},  {u"abc", u"ABD", &upper, true},   {u"ABD", u"abc", &lower, false},
      {u"a_", u"aB", &lower, true},    {u"a_", u"aB", &upper, false},    {u"", u"a", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String::CompareLess(String(c.a), String(c.b), c.flags), c.expected)
        << Utf8(String(c.a)) << " < " << Utf8(String(c.b));
  }
}

TEST(String, PathParts) {
  EXPECT_EQ(String::GetPathFolder(u"/home/u/a.vnt"), String(u"/home/u/"));
  EXPECT_EQ(String::GetPathFolder(u"a.vnt"), String());
  EXPECT_EQ(String::GetPathFileName(u"/home/u/a.vnt"), String(u"a.vnt"));
  EXPECT_EQ(String::GetPathFileName(u"name"), String(u"name"));
  EXPECT_EQ(String::GetPathExtension(u"/dir.old/file"), String(u"old/file"));
  EXPECT_EQ(String::GetPathExtension(u"/a/b.tar.gz"), String(u"gz"));
  EXPECT_EQ(String::GetPathExtension(u"/a/b"), String());
  // A closing slash is ignored first, so /a/b/ and /a/b have the same parent.
  EXPECT_EQ(String::GetParentFolder(u"/a/b/"), String(u"/a/"));
  EXPECT_EQ(String::GetParentFolder(u"/a/b"), String(u"/a/"));
  EXPECT_EQ(String::GetParentFolder(u"/"), String());
  EXPECT_EQ(String::GetParentFolder(u"ab"), String());
  // Each character that is not allowed becomes one underscore, so the dot and the ä give two. With
  // true, spaces are kept.
  EXPECT_EQ(String::MakeIdentifier(u"My Cube-2.ä", false), String(u"My_Cube_2__"));
  EXPECT_EQ(String::MakeIdentifier(u"My Cube-2", true), String(u"My Cube_2"));
}

// Backslashes become slashes, runs of them shrink to one, and ".." removes the part before it.
// Where no part is left, a relative path keeps the ".." (a/../../c gives ../c) and an absolute one
// drops it. A single "." stays. A path that comes out empty gets no slash even as a folder, since
// that would make it the root.
TEST(String, NormalizePath) {
  struct Case {
    const char16_t* path;
    bool asFolder;
    const char16_t* expected;
  } cases[] = {
      {u"C:/a//b\\..\\c/", true, u"C:/a/c/"},
      {u"C:/a//b\\..\\c/", false, u"C:/a/c"},
      {u"C:\\Scenes\\tex\\wood.png", false, u"C:/Scenes/tex/wood.png"},
      {u"..\\..\\x", false, u"../../x"},
      {u"\\\\\\x", false, u"/x"},
      {u"a/b/", false, u"a/b"},
      {u"a/b", true, u"a/b/"},
      {u"a/./b", false, u"a/./b"},
      {u"a/b/../../c", false, u"c"},
      {u"a/../../c", false, u"../c"},
      {u"/a/../..", false, u"/"},
      {u"/../x", false, u"/x"},
      {u"a/..", true, u""},
      {u"///", false, u"/"},
      {u"///", true, u"/"},
      {u"", true, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(String::NormalizePath(c.path, c.asFolder)), Utf8(String(c.expected)))
        << Utf8(String(c.path)) << " " << c.asFolder;
  }
}

// The base counts as a folder with or without a closing slash: from C:/a/b, "../c/d.png" leaves b
// and gives C:/a/c/d.png.
TEST(String, ResolveRelativePath) {
  struct Case {
    const char16_t *base, *relative, *expected;
  } cases[] = {
      {u"C:/a/b", u"../c/d.png", u"C:/a/c/d.png"},
      {u"C:\\a\\b\\c", u"..\\..\\x", u"C:/a/x"},
      {u"/home/u/scenes/", u"tex/wood.png", u"/home/u/scenes/tex/wood.png"},
      {u"/home/u/scenes", u"wood.png", u"/home/u/scenes/wood.png"},
      {u"/a/", u"../../../x", u"/x"},
      {u"/a/b", u"./c", u"/a/b/./c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(String::ResolveRelativePath(c.base, c.relative)), Utf8(String(c.expected)))
        << Utf8(String(c.base)) << " + " << Utf8(String(c.relative));
  }
}

TEST(String, RecordRoundTripsAndRefusesShortData) {
  // An unpaired surrogate and a zero in the middle must pass unchanged, so the record holds raw
  // units and is not converted to UTF-8.
  const char16_t units[] = {u'a', 0xD800, 0, u'z'};
  String odd = String::FromWide(units, 4);
  MemoryStream stream;
  ASSERT_TRUE(odd.Write(stream));
  ASSERT_TRUE(String().Write(stream));
  ASSERT_TRUE(String(u"Würfel").Write(stream));
  // Each record is a 4-byte count, low byte first, and two bytes per unit with no terminator: 4 +
  // 8, then 4 for the empty string, then 4 + 12.
  EXPECT_EQ(stream.GetSize(), 4 + 8 + 4 + 4 + 12);
  const std::uint8_t expectedStart[] = {4, 0, 0, 0, 'a', 0, 0x00, 0xD8, 0, 0, 'z', 0};
  EXPECT_EQ(std::memcmp(stream.GetData(), expectedStart, sizeof expectedStart), 0);

  stream.SetPosition(0);
  String a(u"old"), b(u"old"), c;
  ASSERT_TRUE(a.Read(stream));
  ASSERT_TRUE(b.Read(stream));
  ASSERT_TRUE(c.Read(stream));
  EXPECT_EQ(a, odd);
  EXPECT_EQ(a.GetText()[4], 0);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(c, String(u"Würfel"));

  String target(u"old");
  // The stream is used up, so not even the count can be read; the target is emptied, not left at
  // its old value.
  EXPECT_FALSE(target.Read(stream));
  EXPECT_TRUE(target.IsEmpty());
}

TEST(String, RecordWithLengthBeyondTheDataFails) {
  struct Case {
    int length;
    int unitsPresent;
    bool ok;
  } cases[] = {{3, 3, true}, {3, 2, false}, {-7, 0, true}, {0x7FFFFFFF, 1, false}, {1 << 30, 4, false}};
  for (const Case& c : cases) {
    MemoryStream stream;
    stream.WriteInt32(c.length);
    for (int i = 0; i < c.unitsPresent; ++i) stream.WriteUInt16(u'q');
    stream.SetPosition(0);
    String text(u"old");
    EXPECT_EQ(text.Read(stream), c.ok) << c.length;
    if (!c.ok) {
      EXPECT_TRUE(text.IsEmpty());
    }
  }
}

TEST(StringCollections, ListAndArrayHoldDeepCopies) {
  List<String> list;
  String value(u"one");
  ASSERT_TRUE(list.Add(value));
  value.AppendChar(u'!');
  ASSERT_TRUE(list.Add(String(u"two")));
  EXPECT_EQ(list.GetNode(0)->value, String(u"one"));
  EXPECT_EQ(list.GetNode(1)->value, String(u"two"));
  // An index outside the list still yields a node, one with an empty value, not null.
  EXPECT_TRUE(list.GetNode(-1)->value.IsEmpty());
  EXPECT_TRUE(list.GetNode(2)->value.IsEmpty());

  Array<String> array;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(array.Add(String::FromIntDefault(i)));
  EXPECT_EQ(array.GetCapacity(), 24);
  ASSERT_TRUE(array.Add(array[0]));
  EXPECT_EQ(array[20], String(u"0"));
  EXPECT_TRUE(array.RemoveAt(0));
  // After the removal 20 elements are left, so index 20 is one past the end.
  EXPECT_FALSE(array.RemoveAt(20));
  EXPECT_FALSE(array.RemoveAt(-1));
  EXPECT_EQ(array.GetCount(), 20);
  EXPECT_EQ(array[0], String(u"1"));
  // The elements moved down by one, which brings the copy of "0" from index 20 to 19.
  EXPECT_EQ(array[19], String(u"0"));
  array.Clear();
  EXPECT_EQ(array.GetCapacity(), 0);
  EXPECT_EQ(array.GetCount(), 0);
}

}  // namespace
}  // namespace QEL
