/*
 * Draws text, fills, bitmaps and icons through GDI into the drawing context; ExcludeClip alone
 * works on the screen context. Icon pixels are looked up by id and size class, composited in
 * software by CompositePixel, and then written either as one block or pixel by pixel. Font, text
 * colours and clip live in the device context itself, so text is measured and drawn with whatever
 * was set last. Each PushClip that stored a level needs its PopClip, in nested order.
 */
#include "library/gui/QELWinDrawContext.h"

#include <memory>
#include <new>

#include "library/core/Profiler.h"
#include "library/data/CustomDataFont.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "platform/mfc/Dc.h"

namespace QEL {

namespace {

constexpr std::int32_t kDimmedTextKey = 0x1140;
constexpr std::int32_t kIconIdCount = 1024;
constexpr std::int32_t kIconSizes[8] = {12, 14, 16, 18, 20, 24, 28, 32};
// Blue, green, red, alpha and a grey level, one byte each.
constexpr std::int32_t kIconPixelBytes = 5;
// The row stride is that of the largest icon for every size class, so row 2, column 3 lies at 2 *
// 160 + 3 * 5 = 335 even in a 12-pixel icon.
constexpr std::int32_t kIconRowBytes = 32 * kIconPixelBytes;

// The icon's pixels and edge length; null for an id or size class outside the table, or an
// icon the table lacks.
const std::uint8_t* FindIcon(std::int32_t iconId, std::int32_t sizeClass, std::int32_t& size) {
  // The upper bound of the size class is the last index of kIconSizes, so the check has to change
  // together with that table.
  if (iconId < 0 || iconId >= kIconIdCount || sizeClass < 0 || sizeClass > 7) return nullptr;
  size = kIconSizes[sizeClass];
  return GetWindowServices().GetIconPixels(iconId, sizeClass);
}

// The weight runs from 0 to 256; a larger one would wrap the unsigned subtraction. Mix(200, 100,
// 128) gives (25600 + 12800) >> 8 = 150. An alpha byte ends at 255, so the background keeps at
// least 1/256.
std::uint32_t Mix(std::uint32_t value, std::uint32_t background, std::uint32_t weight) {
  return (value * weight + background * (256 - weight)) >> 8;
}

// A quarter brighter, capped to stay within a byte: 200 becomes 250, and from 204 upwards the
// result is 255.
std::uint32_t Raise(std::uint32_t value) {
  const std::uint32_t raised = (value * 5) >> 2;
  return raised > 255 ? 255 : raised;
}

// One icon pixel over one background pixel, both 0x00BBGGRR. The disabled and faint looks
// weigh the grey level by alpha shifted right by their shift.
std::uint32_t CompositePixel(const std::uint8_t* pixel, std::uint32_t background, std::int32_t state,
                             std::int32_t disabledShift, std::int32_t faintShift, std::uint32_t& effectiveAlpha) {
  const std::uint32_t backRed = background & 0xFF;
  const std::uint32_t backGreen = (background >> 8) & 0xFF;
  const std::uint32_t backBlue = (background >> 16) & 0xFF;
  const std::uint32_t alpha = pixel[3];
  std::uint32_t red;
  std::uint32_t green;
  std::uint32_t blue;
  // State 0 is the plain look and 3 the brightened one; 1 is disabled, and any other value takes
  // the faint branch.
  if (state == 0 || state == 3) {
    blue = pixel[0];
    green = pixel[1];
    red = pixel[2];
    // The icon's colour is raised before mixing, so the background showing through is not
    // brightened.
    if (state == 3) {
      blue = Raise(blue);
      green = Raise(green);
      red = Raise(red);
    }
    effectiveAlpha = alpha;
    red = Mix(red, backRed, alpha);
    green = Mix(green, backGreen, alpha);
    blue = Mix(blue, backBlue, alpha);
  } else {
    // With alpha 200, DrawIcon's shifts of 1 and 2 give weights 100 and 50, while
    // DrawIconBlended's 0 and 1 give 200 and 100.
    const std::uint32_t weight = alpha >> (state == 1 ? disabledShift : faintShift);
    const std::uint32_t grey = pixel[4];
    effectiveAlpha = weight;
    red = Mix(grey, backRed, weight);
    green = Mix(grey, backGreen, weight);
    blue = Mix(grey, backBlue, weight);
  }
  return red | green << 8 | blue << 16;
}

// A plain copy of 32-bit pixel rows (blue, green, red, alpha; top row first) to the point.
void CopyPixels(CDC* target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                const void* pixels) {
  // Declared before the source context, so that the context is destroyed first.
  CBitmap bitmap;
  if (!bitmap.CreateBitmap(width, height, 1, 32, pixels)) return;
  CDC source;
  if (!source.CreateCompatibleDC(target)) return;
  CBitmap* previous = source.SelectObject(&bitmap);
  // SRCCOPY overwrites the target, colour for colour; the alpha byte has no influence on what
  // shows.
  target->BitBlt(x, y, width, height, &source, 0, 0, SRCCOPY);
  // GDI does not delete a bitmap that is still selected, so the old one goes back before the
  // destructors run.
  source.SelectObject(previous);
}

}  // namespace

// Left and top need no bits: they are what remains when no alignment flag is set. GDI honours the
// vertical centre and bottom bits for single-line text only, so they have no effect together with
// kTextWrap.
std::uint32_t ConvertDrawTextFlags(std::uint32_t flags) {
  std::uint32_t format = 0;
  if (flags & DrawContext::kTextCentre) format |= DT_CENTER;
  if (flags & DrawContext::kTextRight) format |= DT_RIGHT;
  if (flags & DrawContext::kTextVerticalCentre) format |= DT_VCENTER;
  if (flags & DrawContext::kTextBottom) format |= DT_BOTTOM;
  if (flags & DrawContext::kTextNoPrefix) format |= DT_NOPREFIX;
  format |= (flags & DrawContext::kTextWrap) ? DT_WORDBREAK : DT_SINGLELINE;
  return format;
}

QELWinDrawContext::QELWinDrawContext(CDC* screen, CDC* drawing)
    : screen(screen), drawing(drawing), ownsDrawing(false) {}

// Both members hold the same pointer here, which is why the destructor deletes only one of them.
QELWinDrawContext::QELWinDrawContext(CDC* dc, bool ownsDc) : screen(dc), drawing(dc), ownsDrawing(ownsDc) {}

QELWinDrawContext::~QELWinDrawContext() {
  if (ownsDrawing) delete drawing;
}

DrawContext::TextState QELWinDrawContext::GetTextState() {
  return {drawing->GetBkColor(), drawing->GetTextColor(), drawing->GetBkMode()};
}

void QELWinDrawContext::SetTextState(const TextState& state) {
  drawing->SetTextColor(state.textColor);
  drawing->SetBkColor(state.backgroundColor);
  drawing->SetBkMode(state.backgroundMode);
}

// SaveDC stores the whole state of the context, not just the clip. A font or text colour set after
// the push is therefore undone by the matching PopClip.
void QELWinDrawContext::PushClip(const RectInt& rect) {
  const int level = drawing->SaveDC();
  if (level == 0) return;
  // Without a stored level PopClip could not find this save again, so it is undone at once and the
  // clip stays as it was.
  if (!clipStack.Push(level)) {
    drawing->RestoreDC(level);
    return;
  }
  // Intersecting can only narrow the clip, so a nested rectangle never draws outside the outer
  // one.
  drawing->IntersectClipRect(rect.left, rect.top, rect.right, rect.bottom);
}

void QELWinDrawContext::PopClip() { drawing->RestoreDC(clipStack.Pop()); }

// With separate contexts PopClip does not bring this area back, because it restores the drawing
// context alone.
void QELWinDrawContext::ExcludeClip(const RectInt& rect) {
  HRGN region = ::CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
  if (!region) return;
  // GDI takes a copy of the region, so the handle is still ours to delete afterwards.
  screen->SelectClipRgn(region, RGN_DIFF);
  ::DeleteObject(region);
}

void QELWinDrawContext::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color) {
  drawing->SetPixelV(x, y, color);
}

std::uint32_t QELWinDrawContext::GetPixel(std::int32_t x, std::int32_t y) { return drawing->GetPixel(x, y); }

void QELWinDrawContext::FillRectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                      std::uint32_t color) {
  ProfilerScope scope(kCounterFill);
  if (width <= 0 || height <= 0) return;
  drawing->FillSolidRect(x, y, width, height, color);
}

void QELWinDrawContext::DrawBitmap(const PointInt& topLeft, const Bitmap* bitmap) {
  ProfilerScope scope(kCounterBitmaps);
  if (!bitmap || !bitmap->GetPixels() || bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1) return;
  // Owns the converted copy until the function ends; source may point to it while CopyPixels
  // reads.
  std::unique_ptr<Bitmap> converted;
  const Bitmap* source = bitmap;
  switch (bitmap->GetType()) {
    case RGBA8:
      break;
    case RGB8:
    case RGBFloat:
    case RGBAFloat:
      converted.reset(bitmap->ConvertToRGBA8());
      if (!converted || !converted->GetPixels()) return;
      source = converted.get();
      break;
    default:
      return;
  }
  CopyPixels(drawing, topLeft.x, topLeft.y, source->GetWidth(), source->GetHeight(), source->GetPixels());
}

// Composites against the one background colour passed in and never reads the target, so the icon's
// whole square is overwritten, its transparent pixels with that colour.
void QELWinDrawContext::DrawIcon(std::int32_t x, std::int32_t y, std::int32_t iconId, std::int32_t sizeClass,
                                 std::int32_t state, std::uint32_t background) {
  ProfilerScope scope(kCounterIcons);
  std::int32_t size = 0;
  const std::uint8_t* pixels = FindIcon(iconId, sizeClass, size);
  if (!pixels) return;
  std::unique_ptr<std::uint32_t[]> words(new (std::nothrow) std::uint32_t[size * size]());
  if (!words) return;
  for (std::int32_t row = 0; row < size; ++row) {
    for (std::int32_t column = 0; column < size; ++column) {
      std::uint32_t alpha = 0;
      // The composited colour has red in the low byte and the bitmap word has blue there:
      // 0x00302010 with alpha 0x80 is stored as 0x80102030.
      const std::uint32_t color =
          CompositePixel(pixels + row * kIconRowBytes + column * kIconPixelBytes, background, state, 1, 2, alpha);
      // Blue in the low byte, as the bitmap's rows hold it.
      words[row * size + column] =
          ((color >> 16) & 0xFF) | (color & 0xFF00) | (color & 0xFF) << 16 | alpha << 24;
    }
  }
  CopyPixels(drawing, x, y, size, size, words.get());
}

// Mixes with what is already drawn, so it suits uneven backgrounds, at the price of one read and
// one write for each pixel.
void QELWinDrawContext::DrawIconBlended(std::int32_t x, std::int32_t y, std::int32_t iconId, std::int32_t sizeClass,
                                        std::int32_t state) {
  ProfilerScope scope(kCounterIcons);
  std::int32_t size = 0;
  const std::uint8_t* pixels = FindIcon(iconId, sizeClass, size);
  if (!pixels) return;
  for (std::int32_t row = 0; row < size; ++row) {
    for (std::int32_t column = 0; column < size; ++column) {
      std::uint32_t alpha = 0;
      const std::uint32_t below = drawing->GetPixel(x + column, y + row);
      // GetPixel answers this for points outside the clip or the surface; mixing with it would
      // treat the error value as white.
      if (below == CLR_INVALID) continue;
      drawing->SetPixelV(x + column, y + row,
                         CompositePixel(pixels + row * kIconRowBytes + column * kIconPixelBytes, below, state, 0,
                                        1, alpha));
    }
  }
}

void QELWinDrawContext::SetBackgroundColor(std::uint32_t color) { drawing->SetBkColor(color); }

void QELWinDrawContext::SetTextColor(std::uint32_t color) { drawing->SetTextColor(color); }

// Modes other than 0 and 1 leave the current one in place.
void QELWinDrawContext::SetBackgroundMode(std::int32_t mode) {
  if (mode == 0) drawing->SetBkMode(OPAQUE);
  if (mode == 1) drawing->SetBkMode(TRANSPARENT);
}

// The font stays selected until the next SetFont or a PopClip that restores an earlier one. The
// context does not own it, so it has to live as long as it is selected.
void QELWinDrawContext::SetFont(const CustomDataFont* font) {
  if (!font || !font->GetHandle()) return;
  drawing->SelectObject(static_cast<HGDIOBJ>(font->GetHandle()));
}

void QELWinDrawContext::SetFont(std::int32_t fontId) { SetFont(GetWindowServices().GetFont(fontId)); }

void QELWinDrawContext::DrawText(const RectInt& rect, std::uint32_t flags, String text) {
  ProfilerScope scope(kCounterText);
  const bool dimmed = (flags & kTextDimmed) != 0;
  TextState saved;
  // The state is saved before the two setters change it, and put back after drawing so that
  // dimming ends with this call.
  if (dimmed) {
    saved = GetTextState();
    SetBackgroundMode(1);
    SetTextColor(GetSchemeColorRef(kDimmedTextKey));
  }
  RECT bounds{rect.left, rect.top, rect.right, rect.bottom};
  drawing->DrawText(text.GetText(), text.GetLength(), &bounds, ConvertDrawTextFlags(flags));
  if (dimmed) SetTextState(saved);
}

// Measured with the selected font, so SetFont has to come first.
SizeInt QELWinDrawContext::GetTextExtent(String text) {
  const CSize extent = drawing->GetTextExtent(text.GetText(), text.GetLength());
  return {extent.cx, extent.cy};
}

std::int32_t QELWinDrawContext::GetTextHeight() {
  TEXTMETRICW metrics{};
  return drawing->GetTextMetrics(&metrics) ? metrics.tmHeight : 0;
}

// Takes a glyph index of the selected font, not a character code.
DrawContext::GlyphWidths QELWinDrawContext::GetGlyphWidths(std::uint32_t glyphIndex) {
  ABC widths{};
  if (!drawing->GetCharABCWidthsI(glyphIndex, 1, nullptr, &widths)) return {};
  return {widths.abcA, widths.abcB, widths.abcC};
}

// Each array that is passed needs room for count entries. Null or empty text leaves both
// untouched.
void QELWinDrawContext::GetCharacterPlacement(const char16_t* text, std::int32_t count, std::int32_t* widths,
                                              std::int32_t* caretPositions) {
  if (!text || count < 1) return;
  GCP_RESULTSW results{};
  results.lStructSize = sizeof(results);
  results.lpDx = widths;
  results.lpCaretPos = caretPositions;
  results.nGlyphs = static_cast<UINT>(count);
  drawing->GetCharacterPlacement(text, count, 0, &results, 0);
}

}  // namespace QEL
