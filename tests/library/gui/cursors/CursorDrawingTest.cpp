/*
 * Turns text drawings into cursor file bytes with EncodeCursorDrawing, then reads those bytes back
 * with ReadCursorEntry and compares every pixel with the drawn rows. Drawing builds the text both
 * tests start from and can hand out its rows for that comparison. The second test spoils one part
 * of a good drawing at a time and expects a refusal with an error text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/gui/CursorDrawing.h"
#include "library/gui/CursorEntry.h"

namespace QEL {
namespace {

// A drawing whose rows differ top to bottom and left to right, so that a flip in either
// direction shows: row r has black at column r, white at column 31 - r (the middle rows
// take one colour) and is transparent elsewhere.
std::string Drawing(int hotX, int hotY, std::vector<std::string>* rowsOut = nullptr) {
  std::string text = "# a test cursor\nhotspot " + std::to_string(hotX) + " " + std::to_string(hotY) + "\n";
  for (int r = 0; r < 32; ++r) {
    std::string row(32, '.');
    row[static_cast<std::size_t>(31 - r)] = 'o';
    row[static_cast<std::size_t>(r)] = 'X';
    if (rowsOut) rowsOut->push_back(row);
    text += row + "\n";
  }
  return text;
}

// Rows take 4 bytes with the leftmost pixel in the highest bit: row 2, column 10 is byte 9 under
// mask 0x20.
bool Bit(const std::uint8_t* mask, int row, int column) { return (mask[row * 4 + column / 8] & (0x80 >> (column % 8))) != 0; }

TEST(CursorDrawing, ComesBackFromTheReaderTopRowFirstAsDrawn) {
  std::vector<std::string> rows;
  std::vector<std::uint8_t> entry;
  std::string error;
  ASSERT_TRUE(EncodeCursorDrawing(Drawing(5, 7, &rows), entry, error)) << error;
  // 22 bytes of directory, 40 of header, 8 of colours and two masks of 128 make 326. Stopping here
  // on another size keeps the indexed reads below in range.
  ASSERT_EQ(entry.size(), 326u);
  // A cursor file of one 32 x 32 image with its hot spot, a 40-byte header and two colours.
  EXPECT_EQ(entry[2], 2);
  EXPECT_EQ(entry[4], 1);
  EXPECT_EQ(entry[6], 32);
  EXPECT_EQ(entry[7], 32);
  EXPECT_EQ(entry[10], 5);
  EXPECT_EQ(entry[12], 7);
  EXPECT_EQ(entry[22], 40);
  // The header's height counts both masks stacked, hence 64 for 32 rows.
  EXPECT_EQ(entry[30], 64);
  EXPECT_EQ(entry[66], 0xFF);

  CursorImage image;
  ASSERT_TRUE(ReadCursorEntry(entry.data(), static_cast<std::int64_t>(entry.size()), image));
  EXPECT_EQ(image.hotSpotX, 5);
  EXPECT_EQ(image.hotSpotY, 7);
  int mismatches = 0;
  int inverted = 0;
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) {
      const bool andBit = Bit(image.andMask, r, c);
      const bool xorBit = Bit(image.xorMask, r, c);
      const char drawn = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      // A set AND bit keeps the screen; with it clear, XOR picks white or black. Both bits set
      // would invert the screen yet read as '.', so that pair is counted separately.
      const char read = andBit ? '.' : (xorBit ? 'o' : 'X');
      mismatches += drawn != read;
      inverted += andBit && xorBit;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(inverted, 0);
}

TEST(CursorDrawing, RefusesDrawingsThatMakeNoCursor) {
  const std::string good = Drawing(0, 0);
  // The searched text must occur in the drawing: a failed find would make replace throw. Only the
  // first occurrence changes.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Must match row 0 of Drawing exactly; no other row has this pattern, so each replacement
  // touches one row.
  const std::string firstRow = "X" + std::string(30, '.') + "o\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"no hot spot", replaced("hotspot 0 0\n", "")},
      {"hot spot outside", replaced("hotspot 0 0", "hotspot 32 0")},
      {"negative hot spot", replaced("hotspot 0 0", "hotspot -1 0")},
      {"half a hot spot", replaced("hotspot 0 0", "hotspot 3")},
      {"31 rows", replaced(firstRow, "")},
      {"33 rows", replaced(firstRow, firstRow + firstRow)},
      {"a short row", replaced(firstRow, "X" + std::string(29, '.') + "o\n")},
      {"a long row", replaced(firstRow, "X" + std::string(31, '.') + "o\n")},
      {"an unknown colour", replaced(firstRow, "Z" + std::string(30, '.') + "o\n")},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> entry;
    std::string error;
    EXPECT_FALSE(EncodeCursorDrawing(c.text, entry, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::vector<std::uint8_t> entry;
  std::string error;
  std::string windowsLines;
  // Line ends of \r\n must be accepted as well as \n.
  for (char ch : good) windowsLines += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_TRUE(EncodeCursorDrawing(windowsLines, entry, error)) << error;
}

}  // namespace
}  // namespace QEL
