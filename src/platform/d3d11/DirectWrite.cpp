/*
 * Creates the DirectWrite factory, text formats and text layouts, and reports a layout's metrics.
 * The factory turns its arguments into a TextStyle, which a format stores and a layout copies. A
 * layout is laid out before it is handed out, so callers never receive one without measured text.
 * GetMetrics then derives the position from the stored size and the current alignment.
 */
#include <cmath>
#include <new>

#include "platform/d3d11/DirectWriteObjects.h"
#include "platform/win32/Text.h"

const IID IID_IDWriteFactory = {0xB859EE5A, 0xD838, 0x4B5B, {0xA2, 0xE8, 0x1A, 0xDC, 0x7D, 0x93, 0xDB, 0x48}};
const IID IID_IDWriteTextFormat = {0x9C906818, 0x31D7, 0x4FD3, {0xA1, 0x51, 0x7C, 0x5E, 0x22, 0x5D, 0xB5, 0x5A}};
const IID IID_IDWriteTextLayout = {0x53737037, 0x6D14, 0x410B, {0x9B, 0xFE, 0x0B, 0x18, 0x2B, 0xB7, 0x09, 0x61}};

namespace D3D11Layer {

namespace {

class Factory final : public Win32Layer::ComObject<IDWriteFactory> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(static_cast<IDWriteFactory*>(this), riid, object, {&IID_IUnknown, &IID_IDWriteFactory});
  }
  HRESULT CreateTextFormat(LPCWSTR family, IDWriteFontCollection*, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                           DWRITE_FONT_STRETCH, float size, LPCWSTR, IDWriteTextFormat** format) override {
    if (!format) return E_INVALIDARG;
    *format = nullptr;
    // Writing the size test as a negated comparison also rejects NaN, which compares false with
    // everything; isfinite removes infinity.
    if (!family || !(size > 0) || !std::isfinite(size) || weight < 1 || weight > 999) return E_INVALIDARG;
    TextStyle s;
    s.family = Utf16ToUtf8(family);
    s.weight = weight;
    // Oblique is treated as italic, so GetFontStyle reports italic for both.
    s.italic = style != DWRITE_FONT_STYLE_NORMAL;
    s.size = size;
    *format = new (std::nothrow) TextFormat(s);
    return *format ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT CreateTextLayout(LPCWSTR text, UINT length, IDWriteTextFormat* format, float maxWidth, float maxHeight,
                           IDWriteTextLayout** layout) override {
    if (!layout) return E_INVALIDARG;
    *layout = nullptr;
    // A layout may itself serve as the format for another one. The two template instances are
    // unrelated classes, so each needs its own cast.
    auto* f = dynamic_cast<TextFormatBase<IDWriteTextFormat>*>(format);
    auto* fl = dynamic_cast<TextFormatBase<IDWriteTextLayout>*>(format);
    if ((!text && length) || (!f && !fl) || maxWidth < 0 || maxHeight < 0) return E_INVALIDARG;
    // Null text is allowed with length 0 and replaced by an empty string, as a string cannot be
    // built from a null pointer. The length decides where the text ends, so no terminator is
    // needed. The style is copied: later changes to the format do not reach this layout.
    auto* made = new (std::nothrow) TextLayout(f ? f->style : fl->style, std::u16string(text ? text : u"", length),
                                               maxWidth, maxHeight);
    if (!made) return E_OUTOFMEMORY;
    // Layout can fail, which a constructor could not report as an HRESULT; the unfinished object
    // is released here.
    if (!made->Lay()) {
      made->Release();
      return E_FAIL;
    }
    *layout = made;
    return S_OK;
  }
};

}  // namespace

HRESULT TextFormat::QueryInterface(REFIID riid, void** object) {
  return Answer(static_cast<IDWriteTextFormat*>(this), riid, object, {&IID_IUnknown, &IID_IDWriteTextFormat});
}

TextLayout::TextLayout(const TextStyle& style, std::u16string text, float maxWidth, float maxHeight)
    : TextFormatBase(style), text_(std::move(text)), maxWidth_(maxWidth), maxHeight_(maxHeight) {}

HRESULT TextLayout::QueryInterface(REFIID riid, void** object) {
  // A layout also answers as a text format, since its interface extends that one.
  return Answer(static_cast<IDWriteTextLayout*>(this), riid, object,
                {&IID_IUnknown, &IID_IDWriteTextFormat, &IID_IDWriteTextLayout});
}

// Places the text block inside the layout box. A 120 wide text in a 200 wide box starts at 0 when
// leading, 40 when centred and 80 when trailing; text wider than the box gives a negative offset.
// The vertical axis works alike.
HRESULT TextLayout::GetMetrics(DWRITE_TEXT_METRICS* metrics) {
  if (!metrics) return E_INVALIDARG;
  float left = 0;
  if (style.alignment == DWRITE_TEXT_ALIGNMENT_CENTER) left = (maxWidth_ - data.width) / 2;
  else if (style.alignment == DWRITE_TEXT_ALIGNMENT_TRAILING) left = maxWidth_ - data.width;
  float top = 0;
  if (style.paragraph == DWRITE_PARAGRAPH_ALIGNMENT_CENTER) top = (maxHeight_ - data.height) / 2;
  else if (style.paragraph == DWRITE_PARAGRAPH_ALIGNMENT_FAR) top = maxHeight_ - data.height;
  *metrics = {left, top, data.width, data.width, data.height, maxWidth_, maxHeight_, 0, data.lines};
  return S_OK;
}

}  // namespace D3D11Layer

using namespace D3D11Layer;

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE, REFIID riid, IUnknown** factory) {
  if (!factory) return E_INVALIDARG;
  *factory = nullptr;
  auto* made = new (std::nothrow) Factory;
  if (!made) return E_OUTOFMEMORY;
  // The reference from creation is dropped after the query, so the caller ends up with the only
  // one, or the factory is destroyed.
  const HRESULT hr = made->QueryInterface(riid, reinterpret_cast<void**>(factory));
  made->Release();
  return hr;
}
