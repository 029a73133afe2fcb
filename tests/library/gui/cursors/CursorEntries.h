#pragma once
// Cursor entries as the resources package holds them: 326 bytes, masks bottom-up, each row
// marked in its first byte so that its place can be checked.
#include <cstdint>
#include <vector>

namespace QEL {

inline std::uint8_t XorRowMarker(int row) { return static_cast<std::uint8_t>(row + 1); }
inline std::uint8_t AndRowMarker(int row) { return static_cast<std::uint8_t>(0xF0 - row); }

inline std::vector<std::uint8_t> MakeCursorEntry(int hotX, int hotY) {
  std::vector<std::uint8_t> entry(326, 0);
  entry[2] = 2;
  entry[4] = 1;
  entry[6] = 32;
  entry[7] = 32;
  entry[8] = 2;
  entry[10] = static_cast<std::uint8_t>(hotX & 0xFF);
  entry[11] = static_cast<std::uint8_t>((hotX >> 8) & 0xFF);
  entry[12] = static_cast<std::uint8_t>(hotY & 0xFF);
  entry[13] = static_cast<std::uint8_t>((hotY >> 8) & 0xFF);
  entry[14] = 48;
  entry[15] = 1;
  entry[18] = 22;
  entry[22] = 40;
  entry[26] = 32;
  entry[30] = 64;
  entry[34] = 1;
  entry[36] = 1;
  for (int row = 0; row < 32; ++row) {
    const int stored = 31 - row;
    entry[70 + stored * 4] = XorRowMarker(row);
    entry[198 + stored * 4] = AndRowMarker(row);
  }
  return entry;
}

}  // namespace QEL
