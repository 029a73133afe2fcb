#pragma once
// The walk that places the glyphs of one line of text one after another from the origin: a
// space moves the pen as a colon would and draws nothing; a code unit without a glyph is
// skipped, and the glyph after it starts afresh with its left ink edge at the pen.
//
// The layout state lives in the shared font and a lookup may replace a cached font, so a
// layout holds the font library's layout lock from its font lookup until it is destroyed:
// walks on other threads neither interleave on one font nor lose theirs to the cache.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class Font;
class FontLibrary;
class GlyphOutline;

class GlyphLayout {
 public:
  // The program's fonts; no font without them, for a face that is not installed or one
  // whose file does not load.
  GlyphLayout(const String& faceName, bool bold, bool italic);
  // For a given font library; null is no font.
  GlyphLayout(FontLibrary* library, const String& faceName, bool bold, bool italic);
  GlyphLayout(const GlyphLayout&) = delete;
  GlyphLayout& operator=(const GlyphLayout&) = delete;
  ~GlyphLayout();

  bool HasFont() const { return font != nullptr; }
  // Starts the text with the pen at 0; kerning is added between two glyphs, in ems.
  void Start(const String& text, double kerning);
  // The next glyph that draws, with the pen position and the scale from font units to ems;
  // false after the last or without a font.
  bool Next(const GlyphOutline*& glyph, double& pen, double& scale);

  // Where a glyph point (x, y) in font units lands: slanted by the tangent of the tilt,
  // scaled, and moved by the pen along x.
  static void Place(double x, double y, double tanTilt, double scale, double pen, double& a, double& b) {
    a = (x + y * tanTilt) * scale + pen;
    b = y * scale;
  }
  // The tangent of a tilt in degrees.
  static double TiltTangent(double degrees);

 private:
  FontLibrary* library = nullptr;
  Font* font = nullptr;
  String text;
  std::int32_t next = 0;
  double pen = 0.0;
  double kerning = 0.0;
};

}  // namespace QEL
