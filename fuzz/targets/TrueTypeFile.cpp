#include <cstdint>

#include "library/image/fonts/TrueTypeFont.h"

// The whole face is read at load; looking every code unit up walks the map the reader built.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::TrueTypeFont font;
  if (!font.Load(data, static_cast<std::int64_t>(size), 0)) return 0;
  for (std::int32_t unit = 0; unit < QEL::TrueTypeFont::kMapSize; ++unit) {
    const std::uint16_t glyph = font.GetGlyphIndex(unit);
    if (glyph != 0) font.GetGlyph(glyph);
  }
  return 0;
}
