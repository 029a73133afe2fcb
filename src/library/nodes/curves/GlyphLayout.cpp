/*
 * Walks a text one UTF-16 unit at a time and yields each drawable glyph with its pen position. The
 * library's layout lock is held from construction to destruction, and Start must come before Next
 * to reset the pen and the font's cursor.
 */
#include "library/nodes/curves/GlyphLayout.h"

#include <cmath>

#include "library/core/ProgramServices.h"
#include "library/image/fonts/FontLibrary.h"

namespace QEL {

GlyphLayout::GlyphLayout(const String& faceName, bool bold, bool italic)
    : GlyphLayout(Services().GetFontLibrary(), faceName, bold, italic) {}

GlyphLayout::GlyphLayout(FontLibrary* fonts, const String& faceName, bool bold, bool italic) : library(fonts) {
  if (!library) return;
  library->LockLayout();
  font = faceName.IsEmpty() ? nullptr : library->GetFont(faceName, bold, italic);
}

GlyphLayout::~GlyphLayout() {
  if (library) library->UnlockLayout();
}

void GlyphLayout::Start(const String& value, double extra) {
  text = value;
  next = 0;
  pen = 0.0;
  kerning = extra;
  if (font) font->ResetCursor();
}

bool GlyphLayout::Next(const GlyphOutline*& glyph, double& at, double& scale) {
  if (!font) return false;
  while (next < text.GetLength()) {
    const char16_t unit = text[next++];
    const bool space = unit == u' ';
    // A space borrows the colon's glyph to advance the pen but is not returned. A unit without a
    // glyph is skipped and leaves the pen unmoved.
    const GlyphOutline* found = font->GetGlyph(space ? u':' : unit);
    if (!found) continue;
    pen += font->GetKerningOffset(kerning);
    if (space) continue;
    glyph = found;
    at = pen;
    scale = font->GetScale();
    return true;
  }
  return false;
}

double GlyphLayout::TiltTangent(double degrees) { return std::tan(degrees * 3.14159265358979323846 / 180.0); }

}  // namespace QEL
