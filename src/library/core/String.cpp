/*
 * Owns UTF-16 text in a heap array that ends in a zero unit; capacity counts that terminator,
 * length does not, and an empty string may have no array at all. Copy assignment builds the copy
 * first and then takes over its array, so a failed allocation leaves the target as it was.
 * Numbers, time codes and byte counts are collected back to front in ReverseText and copied out at
 * the end. Path resolution first normalises both sides to one separator and then walks the
 * relative path component by component.
 */
#include "library/core/String.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/core/Array.h"
#include "library/core/MemoryStream.h"
#include "library/core/Vector.h"
#include "platform/win32/Files.h"
#include "platform/win32/Text.h"

namespace QEL {

namespace {

constexpr char16_t kEmptyText[1] = {0};
constexpr char16_t kBackslash = u'\\';

std::int32_t WideLength(const char16_t* text) {
  std::int32_t length = 0;
  // Null counts as empty, and the cap at INT32_MAX - 1 leaves room for adding the terminator to
  // the count.
  if (text) {
    while (text[length] && length < INT32_MAX - 1) ++length;
  }
  return length;
}

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
bool IsUpper(char16_t unit) { return unit >= u'A' && unit <= u'Z'; }
bool IsLower(char16_t unit) { return unit >= u'a' && unit <= u'z'; }

// Changes the letters A-Z and a-z alone. With both flags set, lowering runs first and raising
// second, so 'a' and 'A' both end as 'A'.
char16_t Fold(char16_t unit, const String::CompareFlags* flags) {
  if (!flags) return unit;
  if (flags->foldToLower && IsUpper(unit)) unit = static_cast<char16_t>(unit + 32);
  if (flags->foldToUpper && IsLower(unit)) unit = static_cast<char16_t>(unit - 32);
  return unit;
}

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

// Units collected back to front, so that digits can be produced from the least significant.
class ReverseText {
 public:
  // Fills the array from its end towards its start. Once 160 units are stored further ones are
  // dropped, which would cost the text its leading part.
  void Put(char16_t unit) {
    if (count < kCapacity) units[kCapacity - 1 - count++] = unit;
  }
  // Zero produces no digit in the loop; the padding supplies it when minDigits is at least 1. 175
  // in base 16 puts F, then A, which reads AF.
  void PutDigits(std::uint64_t magnitude, std::int32_t base, std::int32_t minDigits) {
    std::int32_t digits = 0;
    while (magnitude > 0) {
      std::uint64_t digit = magnitude % static_cast<std::uint64_t>(base);
      Put(static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + (digit - 10)));
      magnitude /= static_cast<std::uint64_t>(base);
      ++digits;
    }
    for (; digits < minDigits; ++digits) Put(u'0');
  }
  // Stored last unit first, so that the text reads forwards in the result.
  void PutText(const char16_t* text) {
    std::int32_t length = WideLength(text);
    while (length > 0) Put(text[--length]);
  }
  String ToString() const { return String::FromWide(units + kCapacity - count, count); }

 private:
  static constexpr std::int32_t kCapacity = 160;
  char16_t units[kCapacity] = {};
  std::int32_t count = 0;
};

// The target takes the value whatever ok says; ok is just passed on, so callers can store and
// report in one statement.
bool Replace(String& target, String&& value, bool ok) {
  target = static_cast<String&&>(value);
  return ok;
}

// Searches downwards from the unit before end, which lets a caller leave a trailing separator out;
// -1 when there is no match.
std::int32_t FindLast(const String& text, char16_t unit, std::int32_t end) {
  for (std::int32_t i = end - 1; i >= 0; --i) {
    if (text[i] == unit) return i;
  }
  return -1;
}

bool IsDotDot(const String& component) {
  return component.GetLength() == 2 && component[0] == u'.' && component[1] == u'.';
}

}  // namespace

String::String(const char16_t* source) { *this = FromWide(source); }

String::String(const String& other) {
  // Copies the whole capacity, spare units and terminator included. When the allocation fails
  // capacity stays 0, and Assign recognises the failure by that.
  if (other.capacity > 0 && Allocate(other.capacity)) {
    std::memcpy(text, other.text, sizeof(char16_t) * static_cast<std::size_t>(other.capacity));
    length = other.length;
  }
}

String::String(String&& other) noexcept : text(other.text), capacity(other.capacity), length(other.length) {
  other.text = nullptr;
  other.capacity = 0;
  other.length = 0;
}

String::~String() { Free(); }

String& String::operator=(const String& other) {
  Assign(other);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  MoveAssign(other);
  return *this;
}

String String::CreateEmpty() { return String(); }

String String::FromAnsi(const char* source) {
  String result;
  if (!source) return result;
  std::size_t bytes = std::strlen(source);
  if (bytes >= static_cast<std::size_t>(INT32_MAX) || !result.Allocate(static_cast<std::int32_t>(bytes) + 1)) {
    return result;
  }
  for (std::size_t i = 0; i < bytes; ++i) {
    // Bytes from 0x80 up are sign-extended: 0xE9 becomes the unit 0xFFE9. ToAnsi keeps the low
    // byte and so gives 0xE9 back.
    result.text[i] = static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(source[i])));
  }
  result.length = static_cast<std::int32_t>(bytes);
  return result;
}

String String::FromWide(const char16_t* source) { return FromWide(source, WideLength(source)); }

// Copies exactly count units, embedded zeros included, so the caller must guarantee that many are
// readable. The array is one unit longer and zeroed, which supplies the terminator; a count of 0
// still allocates it.
String String::FromWide(const char16_t* source, std::int32_t count) {
  String result;
  if (!source || count < 0 || count == INT32_MAX || !result.Allocate(count + 1)) return result;
  std::memcpy(result.text, source, sizeof(char16_t) * static_cast<std::size_t>(count));
  result.length = count;
  return result;
}

String String::FromUtf8(const char* source) {
  if (!source) return String();
  std::u16string wide = Utf8ToUtf16(source);
  if (wide.size() >= static_cast<std::size_t>(INT32_MAX)) return String();
  return FromWide(wide.data(), static_cast<std::int32_t>(wide.size()));
}

String String::Concat(const String& a, const String& b) {
  String result = a;
  // A failed copy of a has length 0. Appending b to it would pass b off as the whole text, so the
  // result stays empty instead.
  if (result.GetLength() == a.GetLength()) result.Append(b);
  return result;
}

String operator+(const String& a, const String& b) { return String::Concat(a, b); }

bool String::Assign(const String& other) {
  if (&other == this) return true;
  String copy(other);
  if (copy.capacity != other.capacity) return false;
  MoveAssign(copy);
  return true;
}

void String::MoveAssign(String& other) {
  // Must come before Free, which would otherwise delete the very array that is about to be taken
  // over.
  if (&other == this) return;
  Free();
  text = other.text;
  capacity = other.capacity;
  length = other.length;
  other.text = nullptr;
  other.capacity = 0;
  other.length = 0;
}

bool String::Append(const String& other) {
  // Summed in 64 bits, because two int32 lengths can exceed the int32 range.
  std::int64_t combined = static_cast<std::int64_t>(length) + other.length;
  if (combined >= INT32_MAX) return false;
  char16_t* grown = new (std::nothrow) char16_t[combined + 1];
  if (!grown) return false;
  // Both parts are copied before the old array is deleted, so appending a string to itself works.
  // The new array fits exactly; spare capacity from AppendChar is not kept.
  if (length > 0) std::memcpy(grown, text, sizeof(char16_t) * static_cast<std::size_t>(length));
  if (other.length > 0) {
    std::memcpy(grown + length, other.text, sizeof(char16_t) * static_cast<std::size_t>(other.length));
  }
  grown[combined] = 0;
  delete[] text;
  text = grown;
  capacity = static_cast<std::int32_t>(combined) + 1;
  length = static_cast<std::int32_t>(combined);
  return true;
}

bool String::AppendChar(char16_t unit) {
  // One unit is reserved for the terminator: a capacity of 16 holds 15 units, and the sixteenth
  // makes the array grow by another 16. A string without an array also enters here, since 0 >= -1.
  if (length >= capacity - 1) {
    if (capacity > INT32_MAX - 16) return false;
    char16_t* grown = new (std::nothrow) char16_t[capacity + 16]();
    if (!grown) return false;
    if (capacity > 0) std::memcpy(grown, text, sizeof(char16_t) * static_cast<std::size_t>(capacity));
    delete[] text;
    text = grown;
    capacity += 16;
  }
  text[length++] = unit;
  text[length] = 0;
  return true;
}

// Out-of-range arguments are clamped rather than refused, so callers can pass the full length to
// mean "to the end": on "a/b", index 2 and count 3 give "b".
String String::Mid(std::int32_t index, std::int32_t count) const {
  index = Clamp(index, 0, length);
  count = Clamp(count, 0, length);
  if (count > length - index) count = length - index;
  return FromWide(GetText() + index, count);
}

// The caller owns the result and releases it with delete[]; null means the allocation failed.
// Units above 0xFF lose their high byte.
char* String::ToAnsi() const {
  std::size_t bytes = static_cast<std::size_t>(capacity) + 16;
  char* result = new (std::nothrow) char[bytes]();
  if (!result) return nullptr;
  for (std::int32_t i = 0; i < capacity; ++i) result[i] = static_cast<char>(text[i] & 0xFF);
  result[capacity] = 0;
  return result;
}

std::string String::ToUtf8() const { return Utf16ToUtf8(GetText(), static_cast<std::size_t>(length)); }

// Compares by unit value over the shared length alone, so neither of "ab" and "abc" is less than
// the other.
bool String::CompareLess(const String& a, const String& b, const CompareFlags* flags) {
  std::int32_t shorter = a.length < b.length ? a.length : b.length;
  for (std::int32_t i = 0; i < shorter; ++i) {
    char16_t left = Fold(a.text[i], flags);
    char16_t right = Fold(b.text[i], flags);
    if (left != right) return left < right;
  }
  return false;
}

bool String::SetInteger(std::int32_t value, std::int32_t minDigits, bool hexadecimal) {
  minDigits = Clamp(minDigits, 1, 32);
  // Negated as unsigned, because the magnitude of INT32_MIN, 2147483648, does not fit an int32.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  ReverseText digits;
  digits.PutDigits(magnitude, hexadecimal ? 16 : 10, minDigits);
  // Prefix and sign come after the digits because the text grows to the left: -255 in hexadecimal
  // with four digits reads -0x00FF.
  if (hexadecimal) digits.PutText(u"0x");
  if (value < 0) digits.Put(u'-');
  String result = digits.ToString();
  // Passing result by reference moves nothing yet, so its text pointer is still valid to test. It
  // is null just when the allocation failed.
  return Replace(*this, static_cast<String&&>(result), result.text != nullptr);
}

String String::FromInt(std::int32_t value, std::int32_t minDigits, bool hexadecimal) {
  String result;
  result.SetInteger(value, minDigits, hexadecimal);
  return result;
}

String String::FromIntDefault(std::int32_t value) { return FromInt(value, 1, false); }

bool String::SetDouble(double value, std::int32_t minIntegerDigits, std::int32_t decimals) {
  if (std::isnan(value)) value = 0;
  // The limit of 1e9 on either side, with at most 32 decimals, keeps the text well within the
  // capacity of ReverseText.
  value = value < -1e9 ? -1e9 : (value > 1e9 ? 1e9 : value);
  decimals = Clamp(decimals, 1, 32);
  minIntegerDigits = Clamp(minIntegerDigits, 1, 32);
  bool negative = value < 0;
  double scaled = negative ? -value : value;
  // Shifts the wanted decimals in front of the point, so that one loop can peel off both parts.
  // What stays behind the point is cut, not rounded: 1.999 with two decimals gives 1.99.
  for (std::int32_t i = 0; i < decimals; ++i) scaled *= 10;

  ReverseText digits;
  std::int32_t produced = 0;
  std::int32_t integerDigits = 0;
  // The second condition keeps the loop going for small values until all decimals exist: 0.05 with
  // two decimals puts 5, then 0, then the point.
  while (scaled >= 1 || produced < decimals) {
    digits.Put(static_cast<char16_t>(u'0' + static_cast<int>(std::fmod(std::trunc(scaled), 10.0))));
    if (produced >= decimals) ++integerDigits;
    ++produced;
    if (produced == decimals) {
      digits.Put(u'.');
      // Below 10 no integer digit is left for the next round, so the zero before the point is put
      // here, as in 0.25.
      if (scaled < 10) {
        digits.Put(u'0');
        ++integerDigits;
      }
    }
    scaled /= 10;
  }
  for (; integerDigits + 1 < minIntegerDigits; ++integerDigits) digits.Put(u'0');
  if (negative) digits.Put(u'-');
  String result = digits.ToString();
  return Replace(*this, static_cast<String&&>(result), result.text != nullptr);
}

String String::FromDouble(double value, std::int32_t minIntegerDigits, std::int32_t decimals) {
  String result;
  result.SetDouble(value, minIntegerDigits, decimals);
  return result;
}

String String::FromVector(const Vector& vector, std::int32_t decimals) {
  const double components[4] = {vector.x, vector.y, vector.z, vector.w};
  String result = FromWide(u"(");
  for (std::int32_t i = 0; i < 4; ++i) {
    if (i > 0) result = Concat(result, FromWide(u", "));
    result = Concat(result, FromDouble(components[i], 1, decimals));
  }
  return Concat(result, FromWide(u")"));
}

bool String::SetTimeCode(std::int32_t format, std::int32_t framesPerSecond, std::int32_t frame) {
  // Refused before the divisions below; the text then reads "Invalid" and the result is false.
  if (framesPerSecond < 1) {
    String invalid = FromWide(u"Invalid");
    Replace(*this, static_cast<String&&>(invalid), false);
    return false;
  }
  // Widened before negating, so the most negative frame has a magnitude too.
  std::int64_t magnitude = frame < 0 ? -static_cast<std::int64_t>(frame) : frame;
  std::int64_t frames = magnitude % framesPerSecond;
  std::int64_t seconds = magnitude / framesPerSecond;
  ReverseText units;
  switch (format) {
    case 0:
      units.PutDigits(static_cast<std::uint64_t>(magnitude), 10, 1);
      break;
    // Minutes, seconds, frames: frame 1530 at 25 per second is 61 seconds and 5 frames, shown as
    // 1:01:05. Minutes are not folded into hours, so an hour reads 60:00:00.
    case 1:
      units.PutDigits(static_cast<std::uint64_t>(frames), 10, 2);
      units.Put(u':');
      units.PutDigits(static_cast<std::uint64_t>(seconds % 60), 10, 2);
      units.Put(u':');
      units.PutDigits(static_cast<std::uint64_t>(seconds / 60), 10, 1);
      break;
    case 2:
      // The rest of the second in milliseconds: 5 frames at 25 per second give 200. As frames
      // stays below the rate, the value stays below 1000.
      units.PutDigits(static_cast<std::uint64_t>(frames * 1000 / framesPerSecond), 10, 3);
      units.Put(u':');
      units.PutDigits(static_cast<std::uint64_t>(seconds % 60), 10, 2);
      units.Put(u':');
      units.PutDigits(static_cast<std::uint64_t>(seconds / 60), 10, 1);
      break;
    default:
      break;
  }
  if (frame < 0) units.Put(u'-');
  String result = units.ToString();
  return Replace(*this, static_cast<String&&>(result), result.text != nullptr);
}

String String::FromTimeCode(std::int32_t format, std::int32_t framesPerSecond, std::int32_t frame) {
  String result;
  result.SetTimeCode(format, framesPerSecond, frame);
  return result;
}

String String::FromByteSize(std::int64_t bytes) {
  String result;
  // Negative counts also end here, whatever their size, and keep the unit Bytes.
  if (bytes < 1024) {
    ReverseText digits;
    digits.PutText(u" Bytes");
    std::uint64_t magnitude = bytes < 0 ? 0u - static_cast<std::uint64_t>(bytes) : static_cast<std::uint64_t>(bytes);
    digits.PutDigits(magnitude, 10, 1);
    if (bytes < 0) digits.Put(u'-');
    return digits.ToString();
  }
  // 1536 becomes 1.50 KB and 1048576 becomes 1.00 MB. SetDouble cuts the decimals, so 1048575
  // shows as 1023.99 KB instead of 1024.00.
  bool kilobytes = bytes < 1048576;
  result.SetDouble(static_cast<double>(bytes) / (kilobytes ? 1024.0 : 1048576.0), 1, 2);
  result.Append(FromWide(kilobytes ? u" KB" : u" MB"));
  return result;
}

String String::FromDegreeSign() {
  const char16_t degree[2] = {0x00B0, 0};
  return FromWide(degree, 1);
}

// Needs the prefix 0x or 0X and at least one unit after it. At a unit that is no hex digit it
// returns false but leaves the digits read so far in value: "0x1G" gives 1.
bool String::ParseHex(std::int32_t& value) const {
  value = 0;
  if (length <= 2 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return false;
  std::uint32_t result = 0;
  for (std::int32_t i = 2; i < length; ++i) {
    char16_t unit = text[i];
    if (IsLower(unit)) unit = static_cast<char16_t>(unit - 32);
    std::uint32_t digit;
    if (unit == 0) {
      break;
    } else if (IsDigit(unit)) {
      digit = unit - u'0';
    } else if (unit >= u'A' && unit <= u'F') {
      digit = unit - u'A' + 10;
    } else {
      value = static_cast<std::int32_t>(result);
      return false;
    }
    // Unsigned arithmetic wraps, so just the last eight digits count; 0xFFFFFFFF arrives as -1.
    result = result * 16 + digit;
  }
  value = static_cast<std::int32_t>(result);
  return true;
}

String String::GetPathFolder(String path) {
  std::int32_t last = FindLast(path, PATH_SEPARATOR, path.length);
  // The folder keeps its trailing separator, so a file name can be appended to it directly.
  return last < 0 ? String() : path.Mid(0, last + 1);
}

String String::GetPathFileName(String path) {
  std::int32_t last = FindLast(path, PATH_SEPARATOR, path.length);
  return last < 0 ? path : path.Mid(last + 1, path.length);
}

String String::GetPathExtension(String path) {
  std::int32_t last = FindLast(path, u'.', path.length);
  return last < 0 ? String() : path.Mid(last + 1, path.length);
}

String String::GetParentFolder(String path) {
  if (path.length < 2) return String();
  // The last unit is left out of the search, so the trailing separator of a folder does not count.
  // Writing / for the separator, "a/b/" gives "a/", while "a/" has no parent and gives an empty
  // string.
  std::int32_t last = FindLast(path, PATH_SEPARATOR, path.length - 1);
  return last < 0 ? String() : path.Mid(0, last + 1);
}

String String::NormalizePath(String path, bool asFolder) {
  if (path.IsEmpty()) return String();

  Array<String> components;
  String component;
  // Runs one step past the end, where a separator is assumed, so that the last component is stored
  // by the same path as the others.
  for (std::int32_t i = 0; i <= path.length; ++i) {
    char16_t unit = i < path.length ? path.text[i] : PATH_SEPARATOR;
    if (unit == kBackslash) unit = PATH_SEPARATOR;
    if (unit != PATH_SEPARATOR) {
      component.AppendChar(unit);
      continue;
    }
    // A run of separators counts once; only a leading one yields an (empty) component.
    if (component.IsEmpty() && (i > 0 || i == path.length)) continue;
    components.Add(component);
    component = String();
  }

  // ".." takes its predecessor with it; right after the root it names the root itself.
  for (std::int32_t i = 1; i < components.GetCount();) {
    // A ".." after another ".." stays, so a path that climbs out of its start, such as "../../a",
    // keeps its leading steps.
    if (!IsDotDot(components[i]) || IsDotDot(components[i - 1])) {
      ++i;
      continue;
    }
    if (components[i - 1].IsEmpty()) {
      components.RemoveAt(i);
    } else {
      // The later index goes first, because removing the earlier one would shift it.
      components.RemoveAt(i);
      components.RemoveAt(i - 1);
    }
    // Starts over, since the removal can bring another pair together: a, b, .., .. shrinks to a,
    // .. and then to nothing.
    i = 1;
  }

  String result;
  for (std::int32_t i = 0; i < components.GetCount(); ++i) {
    if (i > 0) result.AppendChar(PATH_SEPARATOR);
    result.Append(components[i]);
  }
  // A lone empty component is the root, which the joining loop leaves as an empty text.
  if (components.GetCount() == 1 && components[0].IsEmpty()) result = FromWide(u"/");
  if (asFolder && !result.IsEmpty() && result[result.length - 1] != PATH_SEPARATOR) result.AppendChar(PATH_SEPARATOR);
  return result;
}

String String::ResolveRelativePath(String base, String relative) {
  // The trailing separator on base is what lets components be appended below. Normalising relative
  // has already cancelled each ".." that follows a named component.
  base = NormalizePath(base, true);
  relative = NormalizePath(relative, false);
  for (;;) {
    std::int32_t separator = -1;
    for (std::int32_t i = 0; i < relative.length; ++i) {
      if (relative.text[i] == PATH_SEPARATOR) {
        separator = i;
        break;
      }
    }
    if (separator < 0) break;
    String first = relative.Mid(0, separator);
    relative = relative.Mid(separator + 1, relative.length);
    if (IsDotDot(first)) {
      String parent = GetParentFolder(base);
      // At the top there is no parent and base stays as it is. Base "a/b" with "../c/d.txt" goes
      // from "a/b/" to "a/" to "a/c/", and the last component is added after the loop.
      if (!parent.IsEmpty()) base = static_cast<String&&>(parent);
    } else {
      base.Append(first);
      base.AppendChar(PATH_SEPARATOR);
    }
  }
  base.Append(relative);
  return base;
}

// Edits its own copy, so the caller's text is untouched. The length stays the same, and different
// texts can meet in one identifier: "a-b" and "a.b" both become "a_b".
String String::MakeIdentifier(String text, bool keepSpaces) {
  for (std::int32_t i = 0; i < text.length; ++i) {
    char16_t unit = text.text[i];
    bool kept = IsDigit(unit) || IsLower(unit) || IsUpper(unit) || (keepSpaces && unit == u' ');
    if (!kept) text.text[i] = u'_';
  }
  return text;
}

// The record is the length in units, then the units without a terminator.
bool String::Write(MemoryStream& stream) const {
  if (!stream.WriteInt32(length)) return false;
  return length == 0 || stream.Write(text, static_cast<std::int64_t>(length) * 2);
}

bool String::Read(MemoryStream& stream) {
  // Cleared first, so the string is empty after each failure. A stored length of zero or less
  // reads as an empty string and succeeds.
  Free();
  std::int32_t count = 0;
  if (!stream.ReadInt32(count)) return false;
  if (count <= 0) return true;
  // Checked before allocating, so that a damaged length cannot claim more than the stream holds.
  if (stream.GetRemaining() < static_cast<std::int64_t>(count) * 2 || count == INT32_MAX) return false;
  if (!Allocate(count + 1)) return false;
  if (!stream.Read(text, static_cast<std::int64_t>(count) * 2)) {
    Free();
    return false;
  }
  // Set after the units have arrived; the zeroed extra unit from Allocate ends the text.
  length = count;
  return true;
}

const char16_t* String::GetText() const { return text ? text : kEmptyText; }

bool String::operator==(const String& other) const {
  // At length 0 either array may be null, so memcmp is skipped. Capacities may differ between
  // equal strings.
  return length == other.length &&
         (length == 0 || std::memcmp(text, other.text, sizeof(char16_t) * static_cast<std::size_t>(length)) == 0);
}

// Drops the old text and leaves length at 0 for the caller to set. The units, terminator included,
// start as zero; units must be at least 1 to hold it.
bool String::Allocate(std::int32_t units) {
  Free();
  text = new (std::nothrow) char16_t[units]();
  if (!text) return false;
  capacity = units;
  return true;
}

void String::Free() {
  delete[] text;
  text = nullptr;
  capacity = 0;
  length = 0;
}

}  // namespace QEL
