/*
 * Turns a text drawing into the bytes of a cursor file in two passes. The lines are first gathered
 * and checked for their number and the hot spot; then the headers are written and the characters
 * are turned into bits of two masks. Multi-byte numbers go in low byte first through Put16 and
 * Put32. The fixed offsets tie headers, palette and masks together, so they can only change as a
 * set.
 */
#include "library/gui/CursorDrawing.h"

#include <sstream>

#include "library/gui/CursorEntry.h"

namespace QEL {

namespace {

constexpr std::int32_t kSize = CursorImage::kSize;
constexpr std::int32_t kRowBytes = kSize / 8;
// 6 bytes of file header, 16 of directory, 40 of image header and 8 of palette come before the XOR
// mask, 70 in all; its 128 bytes put the AND mask at 198.
constexpr std::size_t kXorOffset = 70;
constexpr std::size_t kAndOffset = 198;

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

}  // namespace

bool EncodeCursorDrawing(const std::string& drawing, std::vector<std::uint8_t>& entry, std::string& error) {
  std::istringstream lines(drawing);
  std::string line;
  std::int32_t hotX = -1;
  std::int32_t hotY = -1;
  std::vector<std::string> rows;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("hotspot", 0) == 0) {
      std::istringstream words(line.substr(7));
      if (!(words >> hotX >> hotY)) {
        error = "the hotspot line needs two numbers";
        return false;
      }
      continue;
    }
    rows.push_back(line);
  }
  if (rows.size() != static_cast<std::size_t>(kSize)) {
    error = "expected 32 rows, found " + std::to_string(rows.size());
    return false;
  }
  if (hotX < 0 || hotX >= kSize || hotY < 0 || hotY >= kSize) {
    error = "the hot spot is missing or outside the drawing";
    return false;
  }
  // Zeroing the whole entry leaves the unset fields at 0 and lets the loop below just add bits.
  // From here on a failure leaves a partly filled entry, while the checks above leave the caller's
  // bytes alone.
  entry.assign(CursorImage::kEntryBytes, 0);
  Put16(entry, 2, 2);  // a cursor file
  Put16(entry, 4, 1);  // of one image
  entry[6] = kSize;
  entry[7] = kSize;
  entry[8] = 2;
  Put16(entry, 10, static_cast<std::uint32_t>(hotX));
  Put16(entry, 12, static_cast<std::uint32_t>(hotY));
  Put32(entry, 14, static_cast<std::uint32_t>(CursorImage::kEntryBytes - 22));
  Put32(entry, 18, 22);
  Put32(entry, 22, 40);
  Put32(entry, 26, kSize);
  Put32(entry, 30, 2 * kSize);  // both masks stacked
  Put16(entry, 34, 1);
  Put16(entry, 36, 1);
  Put32(entry, 42, 2 * CursorImage::kMaskBytes);
  entry[66] = entry[67] = entry[68] = 0xFF;  // palette: black, white
  for (std::int32_t row = 0; row < kSize; ++row) {
    const std::string& text = rows[static_cast<std::size_t>(row)];
    if (text.size() != static_cast<std::size_t>(kSize)) {
      error = "row " + std::to_string(row) + " is not 32 characters long";
      return false;
    }
    // Rows are stored bottom-up.
    const std::size_t stored = static_cast<std::size_t>((kSize - 1 - row) * kRowBytes);
    for (std::int32_t column = 0; column < kSize; ++column) {
      // The leftmost pixel is the highest bit: column 10 of row 0 is bit 0x20 of byte 124 + 1.
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (column % 8));
      const std::size_t byte = stored + static_cast<std::size_t>(column / 8);
      switch (text[static_cast<std::size_t>(column)]) {
        case '.':
          entry[kAndOffset + byte] |= bit;
          break;
        case 'X':
          // With neither bit set, AND clears the pixel and XOR adds nothing, which gives black.
          break;
        case 'o':
          entry[kXorOffset + byte] |= bit;
          break;
        default:
          error = "row " + std::to_string(row) + " holds a character other than '.', 'X' and 'o'";
          return false;
      }
    }
  }
  return true;
}

}  // namespace QEL
