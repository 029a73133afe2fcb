/*
 * Checks how the icon table reads its file and answers lookups, using files that the tests build
 * themselves. Record lays out one icon in all its sizes from a painter function, Join strings
 * records together, and the fixture writes the bytes to a temporary file and loads it. The tests
 * then compare the stored pixels with the painted ones. Cut, misnumbered or randomly changed
 * records are expected to load without an error; only a file that is not there makes the load
 * fail.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "application/IconTable.h"

namespace QEL {
namespace {

// The member order is the byte order in the file. A pixel takes four bytes there but five in the
// table, which adds a grey level.
struct Pixel {
  std::uint8_t blue, green, red, alpha;
};

using Painter = std::function<Pixel(std::int32_t sizeIndex, std::int32_t row, std::int32_t column)>;

// One record of the file: the id, then each size's pixels row by row.
std::vector<std::uint8_t> Record(std::int32_t iconId, const Painter& paint) {
  std::vector<std::uint8_t> bytes;
  // The id is written lowest byte first, so 1024 becomes 00 04 00 00. The cast to unsigned makes
  // -1 come out as four FF bytes.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(iconId) >> (8 * i)));
  for (std::int32_t s = 0; s < IconTable::kSizeCount; ++s) {
    const std::int32_t edge = IconTable::kSizes[s];
    for (std::int32_t row = 0; row < edge; ++row) {
      for (std::int32_t column = 0; column < edge; ++column) {
        const Pixel p = paint(s, row, column);
        bytes.insert(bytes.end(), {p.blue, p.green, p.red, p.alpha});
      }
    }
  }
  // A record is 14820 bytes long: 4 for the id and 4 for each of the 3704 pixels of its eight
  // sizes.
  return bytes;
}

Pixel Solid(std::uint8_t value) { return {value, value, value, 255}; }

// Each pixel names its place, so that a misplaced one shows.
Pixel Coordinates(std::int32_t s, std::int32_t row, std::int32_t column) {
  // Row and column stay below 32 and so fit into a byte. Alpha 200 keeps even the pixel at size 0,
  // row 0, column 0 different from an untouched one.
  return {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(s), 200};
}

class IconTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep the files of tests that run at the same time apart.
    path = ::testing::TempDir() + "icons_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override { std::remove(path.c_str()); }

  void Write(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  bool Load(IconTable& table) const { return table.Load(String::FromUtf8(path.c_str())); }

  // Looks at whole variants, including the grey bytes and the area outside a small icon, so one
  // stray byte is enough to fail. The id has to be in range, as the pointer is not checked.
  static bool IsEmpty(const IconTable& table, std::int32_t iconId) {
    for (std::int32_t s = 0; s < IconTable::kSizeCount; ++s) {
      const std::uint8_t* pixels = table.GetPixels(iconId, s);
      for (std::int32_t i = 0; i < IconTable::kVariantBytes; ++i) {
        if (pixels[i] != 0) return false;
      }
    }
    return true;
  }

  static std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  }

  std::string path;
};

TEST_F(IconTableTest, OnlyWholeRecordsAreRead) {
  const std::vector<std::uint8_t> one = Record(5, [](std::int32_t, std::int32_t, std::int32_t) { return Solid(9); });
  const std::vector<std::uint8_t> two = Join({one, Record(6, [](std::int32_t, std::int32_t, std::int32_t) { return Solid(9); })});
  struct Case {
    std::size_t bytes;
    bool five;
    bool six;
  };
  // One record ends at 14820 bytes and two at 29640. At 29639 icon 5 is whole and icon 6 lacks its
  // last byte, so only icon 5 may appear.
  const Case cases[] = {{0, false, false}, {14819, false, false}, {14820, true, false}, {29639, true, false},
                        {29640, true, true}};
  for (const Case& c : cases) {
    Write(std::vector<std::uint8_t>(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(c.bytes)));
    IconTable table;
    // Even a file of no bytes counts as loaded.
    EXPECT_TRUE(Load(table)) << c.bytes;
    EXPECT_EQ(!IsEmpty(table, 5), c.five) << c.bytes;
    EXPECT_EQ(!IsEmpty(table, 6), c.six) << c.bytes;
  }
}

TEST_F(IconTableTest, PixelsLandInTheirVariantWithTheRestLeftTransparent) {
  Write(Record(0, Coordinates));
  IconTable table;
  ASSERT_TRUE(Load(table));
  for (std::int32_t s = 0; s < IconTable::kSizeCount; ++s) {
    const std::int32_t edge = IconTable::GetEdgeLength(s);
    const std::uint8_t* pixels = table.GetPixels(0, s);
    ASSERT_NE(pixels, nullptr);
    // Walks the full square of the largest size, not just the icon's own edge, so that pixels
    // written outside a small icon are found too.
    for (std::int32_t row = 0; row < IconTable::kMaxEdge; ++row) {
      for (std::int32_t column = 0; column < IconTable::kMaxEdge; ++column) {
        // Every size uses the same row stride, which puts a small icon in the top left corner of
        // its variant.
        const std::uint8_t* p = pixels + row * IconTable::kRowBytes + column * IconTable::kPixelBytes;
        if (row < edge && column < edge) {
          ASSERT_EQ(p[0], column);
          ASSERT_EQ(p[1], row);
          ASSERT_EQ(p[2], s);
          ASSERT_EQ(p[3], 200);
          ASSERT_EQ(p[4], IconTable::GreyLevel(p[0], p[1], p[2]));
        } else {
          ASSERT_EQ(p[0] | p[1] | p[2] | p[3] | p[4], 0) << s << " " << row << " " << column;
        }
      }
    }
  }
}

TEST_F(IconTableTest, GreyLevelsAndAlpha) {
  struct Case {
    Pixel in;
    std::uint8_t grey;
    std::uint8_t alpha;
  };
  // Grey levels run from 76 for black to 254 for white. Pure red, which is the third byte, gives
  // 135: it adds 59, a third of the 178 between them. Alpha 3 is dropped to 0, while 4 is kept.
  const Case cases[] = {
      {{0, 0, 0, 255}, 76, 255},       {{255, 255, 255, 255}, 254, 255}, {{0, 0, 255, 255}, 135, 255},
      {{128, 128, 128, 255}, 166, 255}, {{0, 0, 0, 3}, 76, 0},            {{0, 0, 0, 4}, 76, 4},
  };
  for (const Case& c : cases) {
    Write(Record(7, [&](std::int32_t, std::int32_t, std::int32_t) { return c.in; }));
    IconTable table;
    ASSERT_TRUE(Load(table));
    const std::uint8_t* p = table.GetPixels(7, 2);
    EXPECT_EQ(p[0], c.in.blue);
    EXPECT_EQ(p[2], c.in.red);
    EXPECT_EQ(p[3], c.alpha);
    EXPECT_EQ(p[4], c.grey) << int(c.in.red) << " " << int(c.in.green) << " " << int(c.in.blue);
  }
}

TEST_F(IconTableTest, IdsOutsideTheTableAreSkippedAndLaterRecordsWin) {
  // The ids 1024 and -1 lie just outside the range 0 to 1023. Their records still have to be
  // passed over in full, or the two behind them would be read from the wrong place.
  Write(Join({Record(1024, [](std::int32_t, std::int32_t, std::int32_t) { return Solid(1); }),
              Record(-1, [](std::int32_t, std::int32_t, std::int32_t) { return Solid(2); }),
              Record(1023, [](std::int32_t, std::int32_t, std::int32_t) { return Solid(3); }),
              Record(1023, [](std::int32_t, std::int32_t, std::int32_t) { return Solid(4); })}));
  IconTable table;
  ASSERT_TRUE(Load(table));
  EXPECT_EQ(table.GetPixels(1023, 7)[0], 4);
  // Samples the ids 0, 97, 194 and so on up to 970, where nothing may have been written.
  for (std::int32_t iconId = 0; iconId < 1023; iconId += 97) EXPECT_TRUE(IsEmpty(table, iconId)) << iconId;
}

TEST_F(IconTableTest, MissingFileLoadsNothing) {
  IconTable table;
  EXPECT_FALSE(table.Load(String()));
  EXPECT_FALSE(Load(table));
  // After a failed load the table can still be looked up and is blank.
  EXPECT_TRUE(IsEmpty(table, 0));
}

TEST_F(IconTableTest, LookupChecksIdAndSizeIndex) {
  // Nothing is loaded here, so valid ids have to find their pixels in a new table as well.
  IconTable table;
  struct Case {
    std::int32_t iconId;
    std::int32_t sizeIndex;
    bool found;
  };
  const Case cases[] = {{0, 0, true},      {1023, 7, true},    {-1, 0, false},
                        {1024, 0, false},  {0, -1, false},     {0, 8, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(table.GetPixels(c.iconId, c.sizeIndex) != nullptr, c.found) << c.iconId << " " << c.sizeIndex;
  }
  EXPECT_EQ(IconTable::GetEdgeLength(0), 12);
  EXPECT_EQ(IconTable::GetEdgeLength(7), 32);
  EXPECT_EQ(IconTable::GetEdgeLength(8), 0);
  EXPECT_EQ(IconTable::GetEdgeLength(-1), 0);
  // The variants of one icon and of neighbouring icons do not overlap.
  EXPECT_EQ(table.GetPixels(0, 1) - table.GetPixels(0, 0), IconTable::kVariantBytes);
  // The sizes of one icon lie next to each other, so the last size of icon 0 is followed directly
  // by the first size of icon 1.
  EXPECT_EQ(table.GetPixels(1, 0) - table.GetPixels(0, 7), IconTable::kVariantBytes);
}

// Damaged files: cuts, flipped bytes and ids anywhere; whatever loads stays inside the table.
TEST_F(IconTableTest, MutatedFilesLoadWithinTheTable) {
  const std::vector<std::uint8_t> valid =
      Join({Record(3, Coordinates), Record(900, Coordinates), Record(17, Coordinates)});
  // The fixed seed makes each run damage the files in the same way.
  std::mt19937 random(15);
  for (int round = 0; round < 30; ++round) {
    std::vector<std::uint8_t> bytes = valid;
    // The 30 rounds give ten of each kind of damage: a cut, scattered bytes and a foreign id.
    const int kind = round % 3;
    if (kind == 0) {
      // Leaves anything from no bytes at all to one byte less than the valid file.
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(random() % bytes.size()), bytes.end());
    } else if (kind == 1) {
      // The 16 places may fall on ids as well as on pixels.
      for (int i = 0; i < 16; ++i) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    } else {
      const std::size_t record = random() % 3;
      const std::uint32_t id = random();
      // Overwrites the id at the start of one of the three records with any 32-bit number, so it
      // will nearly always lie outside the table.
      for (int i = 0; i < 4; ++i) bytes[record * IconTable::kRecordBytes + i] = static_cast<std::uint8_t>(id >> (8 * i));
      // The tail is shorter than a record, so it must not be taken for one.
      const std::vector<std::uint8_t> tail(random() % IconTable::kRecordBytes, 0x5A);
      bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    Write(bytes);
    IconTable table;
    EXPECT_TRUE(Load(table)) << round;
    const std::uint8_t* last = table.GetPixels(IconTable::kIconCount - 1, IconTable::kSizeCount - 1);
    EXPECT_NE(last, nullptr);
  }
}

}  // namespace
}  // namespace QEL
