#pragma once
// The drawing interface on the window layer's device contexts. A paint pass makes one on the
// stack over the contexts it was handed: it draws into the drawing context (a window's back
// buffer, or the paint DC itself) and keeps clip changes for the final copy on the screen
// context. It allocates no surface of its own.
#include <cstdint>

#include "library/core/List.h"
#include "library/gui/DrawContext.h"

class CDC;

namespace QEL {

class QELWinDrawContext : public DrawContext {
 public:
  // Back-buffer paint: draws into the memory DC that holds the back buffer; neither is owned.
  QELWinDrawContext(CDC* screen, CDC* drawing);
  // One DC for both; owned DCs are deleted with the context.
  QELWinDrawContext(CDC* dc, bool ownsDc);
  ~QELWinDrawContext() override;

  using DrawContext::FillRectangle;
  using DrawContext::SetFont;

  TextState GetTextState() override;
  void SetTextState(const TextState& state) override;
  void PushClip(const RectInt& rect) override;
  void PopClip() override;
  void ExcludeClip(const RectInt& rect) override;
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color) override;
  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) override;
  void FillRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t color) override;
  // Pixel types 5, and 3, 4, 6 through a 32-bit copy; a plain copy without blending.
  void DrawBitmap(const PointInt& topLeft, const Bitmap* bitmap) override;
  void DrawIcon(std::int32_t x, std::int32_t y, std::int32_t iconId, std::int32_t sizeClass, std::int32_t state,
                std::uint32_t background) override;
  void DrawIconBlended(std::int32_t x, std::int32_t y, std::int32_t iconId, std::int32_t sizeClass,
                       std::int32_t state) override;
  void SetBackgroundColor(std::uint32_t color) override;
  void SetTextColor(std::uint32_t color) override;
  void SetBackgroundMode(std::int32_t mode) override;
  void SetFont(const CustomDataFont* font) override;
  void SetFont(std::int32_t fontId) override;
  void DrawText(const RectInt& rect, std::uint32_t flags, String text) override;
  SizeInt GetTextExtent(String text) override;
  std::int32_t GetTextHeight() override;
  GlyphWidths GetGlyphWidths(std::uint32_t glyphIndex) override;
  void GetCharacterPlacement(const char16_t* text, std::int32_t count, std::int32_t* widths,
                             std::int32_t* caretPositions) override;

  CDC* GetScreenContext() const { return screen; }
  CDC* GetDrawingContext() const { return drawing; }
  std::int32_t GetClipDepth() const { return clipStack.GetCount(); }

 private:
  CDC* screen;
  CDC* drawing;
  bool ownsDrawing;
  Stack<int> clipStack;
};

// The platform's text format bits for DrawText flags.
std::uint32_t ConvertDrawTextFlags(std::uint32_t flags);

}  // namespace QEL
