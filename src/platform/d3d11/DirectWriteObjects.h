/*
 * Holds the state of text formats and layouts and the setters that change it. The base class
 * stores the style and answers the getters from it; each accepted alignment change ends in Relay.
 * For a plain format that does nothing, while a layout lays its text out again so that its glyph
 * data follows the style.
 */
#pragma once
// DirectWrite's text format and layout objects; Direct2D reads a layout's glyphs to draw it.
#include <string>

#include "platform/d3d11/DWrite.h"
#include "platform/d3d11/TextEngine.h"
#include "platform/win32/ComObject.h"

namespace D3D11Layer {

template <class Interface>
class TextFormatBase : public Win32Layer::ComObject<Interface> {
 public:
  explicit TextFormatBase(const TextStyle& style) : style(style) {}
  HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT alignment) override {
    // The enumerators run from leading 0 over trailing 1 to centre 2, so these two comparisons
    // cover the whole range.
    if (alignment < DWRITE_TEXT_ALIGNMENT_LEADING || alignment > DWRITE_TEXT_ALIGNMENT_CENTER) return E_INVALIDARG;
    style.alignment = alignment;
    // The new alignment is already stored, and stays so even if laying out again fails.
    return Relay();
  }
  HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT alignment) override {
    // Centre is the highest value here as well, after near and far.
    if (alignment < DWRITE_PARAGRAPH_ALIGNMENT_NEAR || alignment > DWRITE_PARAGRAPH_ALIGNMENT_CENTER) return E_INVALIDARG;
    style.paragraph = alignment;
    return Relay();
  }
  DWRITE_TEXT_ALIGNMENT GetTextAlignment() override { return static_cast<DWRITE_TEXT_ALIGNMENT>(style.alignment); }
  DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment() override {
    return static_cast<DWRITE_PARAGRAPH_ALIGNMENT>(style.paragraph);
  }
  float GetFontSize() override { return style.size; }
  DWRITE_FONT_WEIGHT GetFontWeight() override { return static_cast<DWRITE_FONT_WEIGHT>(style.weight); }
  DWRITE_FONT_STYLE GetFontStyle() override { return style.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL; }

  TextStyle style;

 protected:
  // Called after a style change; overridden where results computed from the style must be
  // refreshed.
  virtual HRESULT Relay() { return S_OK; }
};

class TextFormat final : public TextFormatBase<IDWriteTextFormat> {
 public:
  using TextFormatBase::TextFormatBase;
  HRESULT QueryInterface(REFIID riid, void** object) override;
};

class TextLayout final : public TextFormatBase<IDWriteTextLayout> {
 public:
  TextLayout(const TextStyle& style, std::u16string text, float maxWidth, float maxHeight);
  // Recomputes data from the text, style and box. It must succeed once before data is read, which
  // CreateTextLayout ensures.
  bool Lay() { return data.Lay(text_, style, maxWidth_, maxHeight_); }
  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetMetrics(DWRITE_TEXT_METRICS* metrics) override;

  // Public because Direct2D takes the bounds from it and renders through it.
  TextLayoutData data;

 protected:
  HRESULT Relay() override { return Lay() ? S_OK : E_FAIL; }

 private:
  std::u16string text_;
  float maxWidth_, maxHeight_;
};

}  // namespace D3D11Layer
