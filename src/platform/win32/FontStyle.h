#pragma once
// How an installed face is named in the system's font list: faces that share a family
// name differ only by the bold and italic bits, so a face of another width or weight
// (condensed, light, semibold, black...) is listed under a family name of its own.
#include <string>
#include <vector>

struct FontFaceTraits {
  std::vector<std::string> families;  // as fontconfig gives them, the preferred first
  std::string style;                  // the style name that goes with the first family
  int weight = 80;                    // fontconfig's scale: 80 regular, 200 bold
  int slant = 0;                      // 0 upright
  int width = 100;                    // 100 normal
};

struct FontFaceName {
  std::string family;
  bool bold = false;
  bool italic = false;
};

FontFaceName NameFontFace(const FontFaceTraits& traits);
