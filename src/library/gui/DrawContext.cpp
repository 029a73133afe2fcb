/*
 * Composes lines, frames, borders, arrows and glyphs from a few primitives, whose versions here do
 * nothing or return zeros. Lines, arrows and glyphs end in the FillRectangle that takes
 * coordinates, and frames and borders reach it through lines, while the larger symbols go pixel by
 * pixel through SetPixel. Scheme colours are looked up by key in the window services at each draw,
 * so a changed scheme shows at the next one. Right and bottom edges are exclusive throughout.
 */
#include "library/gui/DrawContext.h"

#include "library/core/Profiler.h"
#include "library/gui/WindowServices.h"

namespace QEL {

namespace {

// Keys into the colour scheme. The outer pair colours the outer ring of a border and also the
// separators and edges; the inner pair colours the inner ring, or the single ring of style 0.
constexpr std::int32_t kSymbolColorKey = 0x1190;
constexpr std::int32_t kAccentKey = 0x1120;
constexpr std::int32_t kBackgroundKey = 0x1100;
constexpr std::int32_t kOuterLight = 0x1200;
constexpr std::int32_t kInnerLight = 0x1210;
constexpr std::int32_t kOuterDark = 0x1220;
constexpr std::int32_t kInnerDark = 0x1230;

// The side bits that DrawBorderSides tests. They are separate from the flags of DrawBorder, where
// bit 0 means sunken.
constexpr std::uint32_t kSideLeft = 0x10;
constexpr std::uint32_t kSideTop = 0x20;
constexpr std::uint32_t kSideRight = 0x40;
constexpr std::uint32_t kSideBottom = 0x80;
constexpr std::uint32_t kAllSides = kSideLeft | kSideTop | kSideRight | kSideBottom;

// Indexed by symbol kind, row and column: an X is painted, a dot leaves what is underneath.
// DrawSymbol uses the kind as the index unchanged, so the order of the entries must match the
// symbol constants. The ball kind is painted from kBall instead.
const char* const kSymbols[14][16] = {
    {".....X..........", "....X.X.........", "...X...X........", "..X..X..X.......", ".X..XXX..X......",
     "X..XXXXX..X.....", ".X..XXX..X......", "..X..X..X.......", "...X...X........", "....X.X.........",
     ".....X..........", "................", "................", "................", "................",
     "................"},
    {"................", ".XXXXXXXXX......", ".X.......X......", ".X.......X......", ".X.......X......",
     ".X.......X......", ".X....XXXXXXXXX.", ".X....X...X...X.", ".X....X...X...X.", ".XXXXXX...X...X.",
     "......XXXXXXXXX.", "......X...X...X.", "......X...X...X.", "......X...X...X.", "......XXXXXXXXX.",
     "................"},
    {"................", "................", ".......XX.......", "......XXXX......", ".......XX.......",
     ".......XX.......", "...X........X...", "..XXXX....XXXX..", "..XXXX....XXXX..", "...X........X...",
     ".......XX.......", ".......XX.......", "......XXXX......", ".......XX.......", "................",
     "................"},
    {"................", "................", "................", "................", "................",
     "..X.......X.....", "..X.......X.....", "...X.XXX.X..X...", "...XX...XX.XXX..", "....X...X.XXXXX.",
     "....X...X...X...", ".....X.X....X...", ".....X.X..XXXXX.", "......X....XXX..", "......X.....X...",
     "................"},
    {"................", "................", ".......XX.......", ".....XX..XX.....", "....X......X....",
     "...X........X...", "...X........X...", "..X....XX....X..", "..X....XX....X..", "...X........X...",
     "...X......X.X...", "....X.....XX....", ".....X....XXX...", "................", "................",
     "................"},
    {"................", "................", "................", "................", "....X.......X...",
     "....X.......X...", ".....X.XXX.X....", ".....XX...XX....", "......X...X.....", "..XXX.X...X.XXX.",
     "..XX...X.X...XX.", "..X.X..XXX..X.X.", ".....XXXXXXX....", ".......XXX......", "................",
     "................"},
    {"................", "................", ".......XXX......", ".....XXXXXXX....", "..X.X..XXX..X.X.",
     "..XX.........XX.", "..XXXX.XXX.XXXX.", ".....XX...XX....", "......X...X.....", "......X...X.....",
     ".......X.X......", ".......X.X......", "........X.......", "........X.......", "................",
     "................"},
    {"................", "................", "..XXXXXXXXXXXX..", "..X..........X..", "..X..........X..",
     "..X..XXXXXX..X..", "..X..X....X..X..", "..X..X.XX.X..X..", "..X..X.XX.X..X..", "..X..X....X..X..",
     "..X..XXXXXX..X..", "..X..........X..", "..X..........X..", "..XXXXXXXXXXXX..", "................",
     "................"},
    {"................", "................", "................", "................", "................",
     ".......X........", "......XXX.......", ".....XXXXX......", "....XXXXXXX.....", "...XXXXXXXXX....",
     "................", "................", "................", "................", "................",
     "................"},
    {"................", "................", "................", "................", "................",
     "...XXXXXXXXX....", "....XXXXXXX.....", ".....XXXXX......", "......XXX.......", ".......X........",
     "................", "................", "................", "................", "................",
     "................"},
    {"................", "................", "................", ".........X......", "........XX......",
     ".......XXX......", "......XXXX......", ".....XXXXX......", "......XXXX......", ".......XXX......",
     "........XX......", ".........X......", "................", "................", "................",
     "................"},
    {"................", "................", "................", ".....X..........", ".....XX.........",
     ".....XXX........", ".....XXXX.......", ".....XXXXX......", ".....XXXX.......", ".....XXX........",
     ".....XX.........", ".....X..........", "................", "................", "................",
     "................"},
    {"................", "................", "................", "................", ".......XX.......",
     ".......XX.......", ".......XX.......", "....XXXXXXXX....", "....XXXXXXXX....", ".......XX.......",
     ".......XX.......", ".......XX.......", "................", "................", "................",
     "................"},
    {"................", "................", "................", "................", "...XXX....XXX...",
     "....XXX..XXX....", ".....XXXXXX.....", "......XXXX......", "......XXXX......", ".....XXXXXX.....",
     "....XXX..XXX....", "...XXX....XXX...", "................", "................", "................",
     "................"},
};

// Each digit is an index into the palette that DrawSymbol builds: 0 is left unpainted, 1 is the
// symbol colour and 2 to 9 are the eight steps of the ramp. A 5 is thus step 4, halfway along it.
const char* const kBall[16] = {
    "0000000000000000", "0011111111111100", "0155555555555510", "0159999999999510",
    "0159998888999510", "0159853333589510", "0159535555359510", "0158358998538510",
    "0158358998538510", "0159535555359510", "0159853333589510", "0159998888999510",
    "0159999999999510", "0155555555555510", "0011111111111100", "0000000000000000",
};

// The small glyphs must have exactly 7 rows of 7 characters, since DrawGlyph reads that many
// without checking.
const char* const kCheckGlyph[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
const char* const kCornerGlyph[7] = {"......X", ".....XX", "....XXX", "...XXXX", "..XXXXX", ".XXXXXX", "XXXXXXX"};
const char* const kDotGlyph[7] = {"..XXX..", ".XXXXX.", "XXXXXXX", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX.."};
const char* const kRingGlyph[7] = {"..XXX..", ".X...X.", "X.....X", "X.....X", "X.....X", ".X...X.", "..XXX.."};

double Clamp01(double value) { return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }

// Rounds to the nearest of 256 levels: 0.5 gives 127.5 + 0.5 = 128 and 1.0 gives 255. Values are
// masked, not clamped, so 1.5 would become 383 and wrap to 127; a caller that scales a colour up
// has to clamp it first.
std::uint32_t PackChannel(double value) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value * 255.0 + 0.5)) & 0xFFu;
}

}  // namespace

std::uint32_t PackColorRef(const Color& color) {
  return PackChannel(color.red) | PackChannel(color.green) << 8 | PackChannel(color.blue) << 16;
}

// Takes the packed colour straight from the services. An unknown key yields 0x0000FF, which is
// full red in this byte order, the same fallback as in GetSchemeColor.
std::uint32_t GetColorSchemeColorRef(std::int32_t key) {
  std::uint32_t colorRef = 0;
  return GetWindowServices().GetSchemeColor(key, colorRef) ? colorRef : 0x0000FFu;
}

DrawContext::~DrawContext() = default;

DrawContext::TextState DrawContext::GetTextState() { return {}; }
void DrawContext::SetTextState(const TextState&) {}
void DrawContext::PushClip(const RectInt&) {}
void DrawContext::PopClip() {}
void DrawContext::ExcludeClip(const RectInt&) {}
// Unlike the empty bodies around it, this pair does keep its value.
void DrawContext::SetSizeMoveState(std::int32_t state) { sizeMoveState = state; }
std::int32_t DrawContext::GetSizeMoveState() { return sizeMoveState; }
void DrawContext::SetPixel(std::int32_t, std::int32_t, std::uint32_t) {}
std::uint32_t DrawContext::GetPixel(std::int32_t, std::int32_t) { return 0; }

// The end coordinate is exclusive: from 2 to 10 paints the 8 pixels 2 to 9. The vertical line
// follows the same rule.
void DrawContext::DrawLineHorizontal(std::int32_t x1, std::int32_t y, std::int32_t x2, std::uint32_t color) {
  ProfilerScope scope(kCounterLines);
  FillRectangle(x1, y, x2 - x1, 1, color);
}

void DrawContext::DrawLineVertical(std::int32_t x, std::int32_t y1, std::int32_t y2, std::uint32_t color) {
  ProfilerScope scope(kCounterLines);
  FillRectangle(x, y1, 1, y2 - y1, color);
}

// The far edges lie one pixel inside the exclusive end: x = 10 with a width of 5 gives columns 10
// and 14. Each side runs its full length, so the corner pixels are painted twice. The lines open
// their own profiler scopes inside the one for rectangles.
void DrawContext::DrawRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::uint32_t color) {
  ProfilerScope scope(kCounterRectangles);
  const std::int32_t right = x + width;
  const std::int32_t bottom = y + height;
  DrawLineHorizontal(x, y, right, color);
  DrawLineHorizontal(x, bottom - 1, right, color);
  DrawLineVertical(x, y, bottom, color);
  DrawLineVertical(right - 1, y, bottom, color);
}

void DrawContext::DrawRectangle(const PointInt& position, const SizeInt& size, std::uint32_t color) {
  DrawRectangle(position.x, position.y, size.cx, size.cy, color);
}

void DrawContext::DrawRectangle(const RectInt& rect, std::uint32_t color) {
  DrawRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, color);
}

// The primitive behind lines, arrows and small glyphs; the two overloads below only convert their
// arguments for it.
void DrawContext::FillRectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t) {}

void DrawContext::FillRectangle(const PointInt& position, const SizeInt& size, std::uint32_t color) {
  FillRectangle(position.x, position.y, size.cx, size.cy, color);
}

void DrawContext::FillRectangle(const RectInt& rect, std::uint32_t color) {
  FillRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, color);
}

void DrawContext::DrawBitmap(const PointInt&, const Bitmap*) {}
void DrawContext::DrawIcon(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t) {}
void DrawContext::DrawIconBlended(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

// An unknown kind is ignored before it can index the table. The accent flag selects the colour of
// every kind, but the highlight flag changes only the ball.
void DrawContext::DrawSymbol(const PointInt& topLeft, std::int32_t kind, bool accent, bool highlight) {
  if (kind < 0 || kind >= kSymbolCount) return;
  const std::uint32_t symbolColor = GetSchemeColorRef(accent ? kAccentKey : kSymbolColorKey);
  if (kind != kSymbolBall) {
    for (std::int32_t row = 0; row < kSymbolSize; ++row) {
      for (std::int32_t column = 0; column < kSymbolSize; ++column) {
        if (kSymbols[kind][row][column] == 'X') SetPixel(topLeft.x + column, topLeft.y + row, symbolColor);
      }
    }
    return;
  }
  // Entry 0 is never painted, entry 1 is the symbol colour, and the loop below fills 2 to 9.
  std::uint32_t palette[10] = {0, symbolColor};
  const Color from = accent ? GetSchemeColor(kBackgroundKey) : Color{};
  const Color to = accent ? GetSchemeColor(kAccentKey) : Color{};
  // With the accent, the ramp runs from the background towards the accent colour: step 4 is the
  // even mix and step 8 the pure accent, while the pure background is not part of it.
  for (std::int32_t step = 1; step <= 8; ++step) {
    const double t = step / 8.0;
    Color color;
    if (accent) {
      color = {from.red * (1.0 - t) + to.red * t, from.green * (1.0 - t) + to.green * t,
               from.blue * (1.0 - t) + to.blue * t, 1.0};
      // Brightening can leave the valid range, as 0.8 becomes 1.2, so each channel is clamped
      // before it is packed.
      if (highlight) color = {Clamp01(color.red * 1.5), Clamp01(color.green * 1.5), Clamp01(color.blue * 1.5), 1.0};
    } else {
      // Without the accent, the ramp is a yellow that grows brighter. The highlight replaces it
      // with greys half again as bright, which reach white from step 6 on, since 0.75 * 1.5
      // exceeds 1.
      color = {t, t, 0.0, 1.0};
      if (highlight) {
        const double bright = Clamp01(t * 1.5);
        color = {bright, bright, bright, 1.0};
      }
    }
    palette[step + 1] = PackColorRef(color);
  }
  for (std::int32_t row = 0; row < kSymbolSize; ++row) {
    for (std::int32_t column = 0; column < kSymbolSize; ++column) {
      const std::int32_t index = kBall[row][column] - '0';
      if (index != 0) SetPixel(topLeft.x + column, topLeft.y + row, palette[index]);
    }
  }
}

// Stacks four one-pixel bars around the centre of the rectangle; the sign of step turns the apex
// and rows chooses between vertical and horizontal arrows. With rows and step 1 the bars lie at cy
// - 1, cy, cy + 1 and cy + 2, so the arrow points down; step -1 mirrors them, with the apex at cy
// - 2. The size is fixed, so a small rectangle does not shrink the arrow.
void DrawContext::DrawArrow(const RectInt& rect, std::int32_t step, bool rows, std::uint32_t color) {
  ProfilerScope scope(kCounterArrows);
  const std::int32_t cx = (rect.left + rect.right) / 2;
  const std::int32_t cy = (rect.top + rect.bottom) / 2;
  // The widths 7, 5, 3, 1 from the base towards the apex.
  for (std::int32_t i = 0; i < 4; ++i) {
    // The widths are odd, so n / 2 rounds down and leaves the bar symmetric about the centre: 7
    // reaches 3 pixels to each side.
    const std::int32_t n = 7 - 2 * i;
    if (rows) {
      FillRectangle(cx - n / 2, cy - step * (1 - i), n, 1, color);
    } else {
      FillRectangle(cx - step * (1 - i), cy - n / 2, 1, n, color);
    }
  }
}

void DrawContext::DrawArrowUp(const RectInt& rect, std::uint32_t color) { DrawArrow(rect, -1, true, color); }
void DrawContext::DrawArrowDown(const RectInt& rect, std::uint32_t color) { DrawArrow(rect, 1, true, color); }
void DrawContext::DrawArrowLeft(const RectInt& rect, std::uint32_t color) { DrawArrow(rect, -1, false, color); }
void DrawContext::DrawArrowRight(const RectInt& rect, std::uint32_t color) { DrawArrow(rect, 1, false, color); }

// Centres the 7 by 7 pattern in the rectangle without clipping to it. The vertical centre is taken
// from one less, so in a rectangle from 0 to 16 both ways the glyph starts at column 8 - 3 = 5 but
// at row 7 - 3 = 4; from 0 to 15 both start at 4.
void DrawContext::DrawGlyph(const RectInt& rect, const char* const* rows, std::uint32_t color) {
  ProfilerScope scope(kCounterSymbols);
  const std::int32_t x0 = (rect.left + rect.right) / 2 - 3;
  const std::int32_t y0 = (rect.top + rect.bottom - 1) / 2 - 3;
  for (std::int32_t row = 0; row < 7; ++row) {
    for (std::int32_t column = 0; column < 7; ++column) {
      if (rows[row][column] == 'X') FillRectangle(x0 + column, y0 + row, 1, 1, color);
    }
  }
}

void DrawContext::DrawCheckGlyph(const RectInt& rect, std::uint32_t color) { DrawGlyph(rect, kCheckGlyph, color); }
void DrawContext::DrawCornerGlyph(const RectInt& rect, std::uint32_t color) { DrawGlyph(rect, kCornerGlyph, color); }
void DrawContext::DrawDotGlyph(const RectInt& rect, std::uint32_t color) { DrawGlyph(rect, kDotGlyph, color); }
void DrawContext::DrawRingGlyph(const RectInt& rect, std::uint32_t color) { DrawGlyph(rect, kRingGlyph, color); }

// A key missing from the scheme gives opaque red, so the drawing goes on and the gap is visible.
Color DrawContext::GetSchemeColor(std::int32_t key) {
  Color color;
  if (GetWindowServices().GetSchemeColorValue(key, color)) return color;
  return Color{1.0, 0.0, 0.0, 1.0};
}

std::uint32_t DrawContext::GetSchemeColorRef(std::int32_t key) { return PackColorRef(GetSchemeColor(key)); }

// The text primitives, like the fills, have no effect in this class, and its measuring functions
// answer zero sizes.
void DrawContext::SetBackgroundColor(std::uint32_t) {}
void DrawContext::SetTextColor(std::uint32_t) {}
void DrawContext::SetBackgroundMode(std::int32_t) {}
void DrawContext::SetFont(const CustomDataFont*) {}
void DrawContext::SetFont(std::int32_t) {}
void DrawContext::DrawText(const RectInt&, std::uint32_t, String) {}
SizeInt DrawContext::GetTextExtent(String) { return {}; }
std::int32_t DrawContext::GetTextHeight() { return 0; }
DrawContext::GlyphWidths DrawContext::GetGlyphWidths(std::uint32_t) { return {}; }
// Writes neither of the two output arrays, so a caller that reads them afterwards must have filled
// them beforehand.
void DrawContext::GetCharacterPlacement(const char16_t*, std::int32_t, std::int32_t*, std::int32_t*) {}

// Colour a goes to the top and left, b to the bottom and right. The a lines stop one pixel short
// and the b lines run the full length, so b owns the top right and bottom left corners and a keeps
// just the top left one. A top side drawn without the right side therefore leaves its last pixel
// open.
void DrawContext::DrawBorderSides(const RectInt& rect, std::uint32_t flags, std::uint32_t a, std::uint32_t b) {
  if (flags & kSideTop) DrawLineHorizontal(rect.left, rect.top, rect.right - 1, a);
  if (flags & kSideBottom) DrawLineHorizontal(rect.left, rect.bottom - 1, rect.right, b);
  if (flags & kSideLeft) DrawLineVertical(rect.left, rect.top, rect.bottom - 1, a);
  if (flags & kSideRight) DrawLineVertical(rect.right - 1, rect.top, rect.bottom, b);
}

// Style 0 is a single ring in the inner colours, style 1 a double ring with both rings shaded
// alike, and style 2 a double ring with the inner one shaded the opposite way. Other styles draw
// nothing. Bit 0 of the flags makes the border sunken by exchanging light and dark; the remaining
// bits are not read.
void DrawContext::DrawBorder(const RectInt& rect, std::int32_t style, std::uint32_t flags) {
  ProfilerScope scope(kCounterBorders);
  if (style < 0 || style > 2) return;
  const bool sunken = (flags & 1) != 0;
  const std::int32_t outerTopLeft = sunken ? kOuterDark : kOuterLight;
  const std::int32_t outerBottomRight = sunken ? kOuterLight : kOuterDark;
  const std::int32_t innerTopLeft = sunken ? kInnerDark : kInnerLight;
  const std::int32_t innerBottomRight = sunken ? kInnerLight : kInnerDark;
  if (style == 0) {
    DrawBorderSides(rect, kAllSides, GetSchemeColorRef(innerTopLeft), GetSchemeColorRef(innerBottomRight));
    return;
  }
  // Shrinking a narrow rectangle can turn it inside out: 10 to 11 becomes 11 to 10. Such a pair is
  // replaced by its midpoint, here 10, so the rings are never given an inverted rectangle.
  auto collapse = [](RectInt r) {
    if (r.right < r.left) r.left = r.right = (r.left + r.right) / 2;
    if (r.bottom < r.top) r.top = r.bottom = (r.top + r.bottom) / 2;
    return r;
  };
  DrawBorderSides(collapse(rect), kAllSides, GetSchemeColorRef(outerTopLeft), GetSchemeColorRef(outerBottomRight));
  const RectInt inner = collapse(RectInt{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1});
  // Exchanging the inner colours gives a raised outer ring with a sunken inner one, or the reverse
  // when the sunken flag is set.
  const bool swap = style == 2;
  DrawBorderSides(inner, kAllSides, GetSchemeColorRef(swap ? innerBottomRight : innerTopLeft),
                  GetSchemeColorRef(swap ? innerTopLeft : innerBottomRight));
}

// Uses the top of the rectangle and ignores its bottom: the two lines lie at top and top + 1. They
// end one pixel before the last column, so 0 to 10 paints columns 0 to 8. The counter comes from
// the caller, so that separators and edges are profiled apart.
void DrawContext::DrawTwoRows(const RectInt& rect, std::int32_t counter, std::int32_t firstKey,
                              std::int32_t secondKey) {
  ProfilerScope scope(counter);
  DrawLineHorizontal(rect.left, rect.top, rect.right - 1, GetSchemeColorRef(firstKey));
  DrawLineHorizontal(rect.left, rect.top + 1, rect.right - 1, GetSchemeColorRef(secondKey));
}

// The upright counterpart: the lines lie at left and left + 1, the right side is ignored and the
// last row is left out.
void DrawContext::DrawTwoColumns(const RectInt& rect, std::int32_t counter, std::int32_t firstKey,
                                 std::int32_t secondKey) {
  ProfilerScope scope(counter);
  DrawLineVertical(rect.left, rect.top, rect.bottom - 1, GetSchemeColorRef(firstKey));
  DrawLineVertical(rect.left + 1, rect.top, rect.bottom - 1, GetSchemeColorRef(secondKey));
}

// Dark above light, which reads as a groove; the vertical separator has its light line first.
void DrawContext::DrawSeparatorHorizontal(const RectInt& rect) {
  DrawTwoRows(rect, kCounterSeparators, kOuterDark, kOuterLight);
}

void DrawContext::DrawSeparatorVertical(const RectInt& rect) {
  DrawTwoColumns(rect, kCounterSeparators, kOuterLight, kOuterDark);
}

// The same pair of lines as the separator in the opposite order, light above dark, and counted as
// an edge.
void DrawContext::DrawEdgeHorizontal(const RectInt& rect) { DrawTwoRows(rect, kCounterEdges, kOuterLight, kOuterDark); }

// Dark on the left and light on the right, the reverse of the vertical separator.
void DrawContext::DrawEdgeVertical(const RectInt& rect) { DrawTwoColumns(rect, kCounterEdges, kOuterDark, kOuterLight); }

}  // namespace QEL
