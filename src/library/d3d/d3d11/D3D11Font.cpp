/*
 * Creates and releases the DirectWrite text format and the Direct2D brush of one text style.
 * Create makes each of them independently, so one can exist without the other, and the destructor
 * releases whichever is there.
 */
#include "library/d3d/d3d11/D3D11Font.h"

#include "library/d3d/d3d11/ComRelease.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "platform/d3d11/D2D1.h"

namespace QEL {

D3D11Font::~D3D11Font() {
  ReleaseCom(brush);
  ReleaseCom(textFormat);
}

void D3D11Font::Create(const D3D11FontStyle& style) {
  IDWriteFactory* factory = engine ? engine->GetDWriteFactory() : nullptr;
  ID2D1DeviceContext* context = engine ? engine->GetD2DContext() : nullptr;
  // Only a missing object is made. A second call therefore retries what failed before, but it does
  // not apply a changed style to a format or brush that already exists.
  if (!textFormat && factory) {
    const String family = style.family;
    HRESULT hr = factory->CreateTextFormat(
        reinterpret_cast<LPCWSTR>(family.GetText()), nullptr, static_cast<DWRITE_FONT_WEIGHT>(style.weight),
        style.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, style.size,
        reinterpret_cast<LPCWSTR>(u"en-US"), &textFormat);
    if (hr < 0 || !textFormat) {
      textFormat = nullptr;
      engine->LogError(u"D3D11Font - CreateTextFormat Failed");
    } else {
      textFormat->SetTextAlignment(static_cast<DWRITE_TEXT_ALIGNMENT>(style.textAlignment));
      textFormat->SetParagraphAlignment(static_cast<DWRITE_PARAGRAPH_ALIGNMENT>(style.paragraphAlignment));
    }
  }
  if (!brush && context) {
    const D2D1_COLOR_F color{static_cast<float>(style.color.red), static_cast<float>(style.color.green),
                             static_cast<float>(style.color.blue), static_cast<float>(style.color.alpha)};
    // The pointer is reset on failure so that GetBrush reports null and the destructor has nothing
    // to release.
    if (context->CreateSolidColorBrush(&color, nullptr, &brush) < 0 || !brush) {
      brush = nullptr;
      engine->LogError(u"D3D11Font - CreateSolidColorBrush Failed");
    }
  }
}

}  // namespace QEL
