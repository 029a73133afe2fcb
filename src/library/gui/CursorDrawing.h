#pragma once
// The cursors' source form: a drawing of 32 rows of 32 characters under a line
// "hotspot X Y", '.' transparent, 'X' black, 'o' white. Encoding gives the resources
// package's cursor entry, a cursor file of one two-colour 32 x 32 image. No pixel is ever
// inverted (AND and XOR both set), which some displays show black.
#include <cstdint>
#include <string>
#include <vector>

namespace QEL {

// False, with the reason in error, for a drawing of another size, an unknown character or
// a hot spot that is missing or outside.
bool EncodeCursorDrawing(const std::string& drawing, std::vector<std::uint8_t>& entry, std::string& error);

}  // namespace QEL
