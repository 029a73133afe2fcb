#pragma once
// The one drawing interface of the toolkit. Painters draw in client pixels of the window
// (origin top-left, y down, right and bottom exclusive) through a context handed to them for
// one paint pass. The base class draws nowhere: every operation does nothing or answers zero,
// so it serves where a painter must run without a surface.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/Rect.h"
#include "library/core/String.h"

namespace QEL {

class Bitmap;
class CustomDataFont;

class DrawContext {
 public:
  // The implementation's own background-mode word is only handed back to SetTextState.
  struct TextState {
    std::uint32_t backgroundColor = 0;
    std::uint32_t textColor = 0;
    std::int32_t backgroundMode = 0;
  };

  struct GlyphWidths {
    std::int32_t a = 0;
    std::uint32_t b = 0;
    std::int32_t c = 0;
  };

  // DrawText flags.
  static constexpr std::uint32_t kTextCentre = 0x1;
  static constexpr std::uint32_t kTextRight = 0x2;
  static constexpr std::uint32_t kTextVerticalCentre = 0x10;
  static constexpr std::uint32_t kTextBottom = 0x20;
  static constexpr std::uint32_t kTextWrap = 0x100;
  static constexpr std::uint32_t kTextDimmed = 0x200;
  static constexpr std::uint32_t kTextNoPrefix = 0x400;

  // Kinds of DrawSymbol.
  static constexpr std::int32_t kSymbolCount = 15;
  static constexpr std::int32_t kSymbolBall = 14;
  static constexpr std::int32_t kSymbolSize = 16;

  // Counters of the "Draw Calls" profiler group.
  static constexpr std::int32_t kCounterLines = 1281;
  static constexpr std::int32_t kCounterRectangles = 1282;
  static constexpr std::int32_t kCounterFill = 1283;
  static constexpr std::int32_t kCounterBitmaps = 1284;
  static constexpr std::int32_t kCounterIcons = 1285;
  static constexpr std::int32_t kCounterArrows = 1286;
  static constexpr std::int32_t kCounterSymbols = 1287;
  static constexpr std::int32_t kCounterSeparators = 1288;
  static constexpr std::int32_t kCounterEdges = 1289;
  static constexpr std::int32_t kCounterBorders = 1290;
  static constexpr std::int32_t kCounterText = 1291;

  DrawContext() = default;
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  virtual ~DrawContext();
  virtual TextState GetTextState();
  virtual void SetTextState(const TextState& state);
  // Pushes and pops nest; a painter pops what it pushed.
  virtual void PushClip(const RectInt& rect);
  virtual void PopClip();
  // Leaves the area untouched by the final copy to the screen, for a control that another
  // renderer fills.
  virtual void ExcludeClip(const RectInt& rect);
  // 1 while the painted window is sized or moved by the user.
  virtual void SetSizeMoveState(std::int32_t state);
  virtual std::int32_t GetSizeMoveState();
  virtual void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color);
  virtual std::uint32_t GetPixel(std::int32_t x, std::int32_t y);
  // Covers x1 .. x2 - 1.
  virtual void DrawLineHorizontal(std::int32_t x1, std::int32_t y, std::int32_t x2, std::uint32_t color);
  virtual void DrawLineVertical(std::int32_t x, std::int32_t y1, std::int32_t y2, std::uint32_t color);
  // A one-pixel outline inside the rectangle.
  virtual void DrawRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::uint32_t color);
  virtual void DrawRectangle(const PointInt& position, const SizeInt& size, std::uint32_t color);
  virtual void DrawRectangle(const RectInt& rect, std::uint32_t color);
  virtual void FillRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::uint32_t color);
  virtual void FillRectangle(const PointInt& position, const SizeInt& size, std::uint32_t color);
  virtual void FillRectangle(const RectInt& rect, std::uint32_t color);
  // Unscaled, top-left pixel at the point.
  virtual void DrawBitmap(const PointInt& topLeft, const Bitmap* bitmap);
  // States: 0 normal, 1 disabled, 2 (and any other) faint, 3 highlighted. Composited over
  // the solid background colour.
  virtual void DrawIcon(std::int32_t x, std::int32_t y, std::int32_t iconId, std::int32_t sizeClass,
                        std::int32_t state, std::uint32_t background);
  // Composited over what is drawn already.
  virtual void DrawIconBlended(std::int32_t x, std::int32_t y, std::int32_t iconId, std::int32_t sizeClass,
                               std::int32_t state);
  // Kinds 0-14, a 16 x 16 pattern with its top-left at the point; others draw nothing.
  virtual void DrawSymbol(const PointInt& topLeft, std::int32_t kind, bool accent, bool highlight);
  // Solid triangles of 7, 5, 3 and 1 pixels centred in the rectangle.
  virtual void DrawArrowUp(const RectInt& rect, std::uint32_t color);
  virtual void DrawArrowDown(const RectInt& rect, std::uint32_t color);
  virtual void DrawArrowLeft(const RectInt& rect, std::uint32_t color);
  virtual void DrawArrowRight(const RectInt& rect, std::uint32_t color);
  // 7 x 7 glyphs centred in the rectangle.
  virtual void DrawCheckGlyph(const RectInt& rect, std::uint32_t color);
  virtual void DrawCornerGlyph(const RectInt& rect, std::uint32_t color);
  virtual void DrawDotGlyph(const RectInt& rect, std::uint32_t color);
  virtual void DrawRingGlyph(const RectInt& rect, std::uint32_t color);
  // Opaque red for a key the scheme lacks.
  virtual Color GetSchemeColor(std::int32_t key);
  // The same colour as 0x00BBGGRR; alpha is dropped.
  virtual std::uint32_t GetSchemeColorRef(std::int32_t key);
  virtual void SetBackgroundColor(std::uint32_t color);
  virtual void SetTextColor(std::uint32_t color);
  // 0 opaque, 1 transparent text background; other values are ignored.
  virtual void SetBackgroundMode(std::int32_t mode);
  // Null is ignored.
  virtual void SetFont(const CustomDataFont* font);
  virtual void SetFont(std::int32_t fontId);
  virtual void DrawText(const RectInt& rect, std::uint32_t flags, String text);
  virtual SizeInt GetTextExtent(String text);
  virtual std::int32_t GetTextHeight();
  virtual GlyphWidths GetGlyphWidths(std::uint32_t glyphIndex);
  // Nothing for a null text or a count below 1; either output may be null.
  virtual void GetCharacterPlacement(const char16_t* text, std::int32_t count, std::int32_t* widths,
                                     std::int32_t* caretPositions);

  // Side flags 0x10 left, 0x20 top, 0x40 right, 0x80 bottom; colour a (top, left) stops one
  // pixel short, so the top-right and bottom-left corners take colour b.
  void DrawBorderSides(const RectInt& rect, std::uint32_t flags, std::uint32_t a, std::uint32_t b);
  // Styles 0 (one frame, inner colours), 1 and 2 (two frames, 2 with the inner pair swapped);
  // flag bit 0 sinks it. Other styles draw nothing.
  void DrawBorder(const RectInt& rect, std::int32_t style, std::uint32_t flags);
  void DrawSeparatorHorizontal(const RectInt& rect);
  void DrawSeparatorVertical(const RectInt& rect);
  void DrawEdgeHorizontal(const RectInt& rect);
  void DrawEdgeVertical(const RectInt& rect);

 private:
  // step -1 puts the apex above (rows) or left (columns), +1 below or right.
  void DrawArrow(const RectInt& rect, std::int32_t step, bool rows, std::uint32_t color);
  void DrawGlyph(const RectInt& rect, const char* const* rows, std::uint32_t color);
  // Two one-pixel lines of the scheme colours, the second below or right of the first.
  void DrawTwoRows(const RectInt& rect, std::int32_t counter, std::int32_t firstKey, std::int32_t secondKey);
  void DrawTwoColumns(const RectInt& rect, std::int32_t counter, std::int32_t firstKey, std::int32_t secondKey);

  std::int32_t sizeMoveState = 0;
};

// The scheme's colour under the key as 0x00BBGGRR, for painting without a context at hand;
// pure red when no colour scheme is there.
std::uint32_t GetColorSchemeColorRef(std::int32_t key);
// Each channel as the integer part of value x 255 + 0.5 (low eight bits); alpha is dropped.
std::uint32_t PackColorRef(const Color& color);

}  // namespace QEL
