#pragma once
// Text for the Direct2D/DirectWrite subset: faces found through fontconfig, lines laid out with
// FreeType advances and kerning, glyphs rasterised in grey levels and blended into RGBA pixels.
#include <string>
#include <vector>

#include "platform/win32/Types.h"

namespace D3D11Layer {

struct TextStyle {
  std::string family;  // UTF-8
  int weight = 400;
  bool italic = false;
  float size = 12;  // em size in pixels (DIPs at 96 dpi)
  int alignment = 0;  // DWRITE_TEXT_ALIGNMENT
  int paragraph = 0;  // DWRITE_PARAGRAPH_ALIGNMENT
};

class TextLayoutData {
 public:
  struct Glyph {
    UINT index;  // in the face
    float x;     // pen position relative to the layout box
    float y;     // baseline
  };
  struct Box {
    int left, top, right, bottom;
  };

  // False when no face can be found or loaded.
  bool Lay(const std::u16string& text, const TextStyle& style, float maxWidth, float maxHeight);

  // Blends the glyphs at `originX/Y` into 8-bit pixels (`bgra`: B, G, R, A order) of a region
  // whose top-left pixel is (regionX, regionY); colour is straight alpha and stored premultiplied.
  void Render(BYTE* pixels, UINT pitch, int regionX, int regionY, int width, int height, float originX, float originY,
              const float colour[4], bool bgra, bool aliased) const;

  // The pixels the glyphs can touch, relative to the origin.
  Box Bounds() const;

  std::vector<Glyph> glyphs;
  float width = 0;   // widest line
  float height = 0;  // all lines
  UINT lines = 0;

 private:
  void* face_ = nullptr;
  TextStyle style_;
  float maxWidth_ = 0, maxHeight_ = 0;
};

}  // namespace D3D11Layer
