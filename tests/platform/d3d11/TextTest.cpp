/*
 * Draws text through Direct2D and DirectWrite onto textures of the D3D11 device and judges the
 * result from the pixels read back. Text2D builds the chain of objects that each test needs,
 * Format makes a text format, and Draw renders one string and reduces the picture to an Ink
 * summary of count, centre and horizontal extent. Further tests cover layout metrics, text on a
 * multisampled surface compared with a single-sampled one, and the errors for wrong call order or
 * target format. The D3D11 context is shared with the text drawing, so its bound state matters
 * between draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Gpu.h"
#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/DWrite.h"

namespace {

// The renderer's creation chain: Direct2D factory, device on the DXGI device, context, state block, DirectWrite.
struct Text2D {
  // Each step needs the object before it: the Direct2D device comes from the factory and the DXGI
  // device, the context from that device, the brush from the context. EXPECT is used because
  // ASSERT returns from the function, which GoogleTest does not support in a constructor.
  Text2D() {
    const D2D1_FACTORY_OPTIONS options = {D2D1_DEBUG_LEVEL_NONE};
    EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory1, &options,
                                reinterpret_cast<void**>(&factory)),
              S_OK);
    Ref<IDXGIDevice> dxgi;
    EXPECT_EQ(Gpu::Get().device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi)), S_OK);
    EXPECT_EQ(factory->CreateDevice(dxgi, &device), S_OK);
    EXPECT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context), S_OK);
    EXPECT_EQ(factory->CreateDrawingStateBlock(nullptr, nullptr, &block), S_OK);
    EXPECT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, reinterpret_cast<IUnknown**>(&write)),
              S_OK);
    const D2D1_COLOR_F white = {1, 1, 1, 1};
    EXPECT_EQ(context->CreateSolidColorBrush(&white, nullptr, &brush), S_OK);
  }
  // Members are destroyed in reverse order, so the brush and the context go before the device and
  // factory that created them.
  Ref<ID2D1Factory1> factory;
  Ref<ID2D1Device> device;
  Ref<ID2D1DeviceContext> context;
  Ref<ID2D1DrawingStateBlock> block;
  Ref<IDWriteFactory> write;
  Ref<ID2D1SolidColorBrush> brush;
};

Ref<IDWriteTextFormat>* Format(Text2D& t, DWRITE_TEXT_ALIGNMENT alignment, DWRITE_PARAGRAPH_ALIGNMENT paragraph,
                               float size = 16) {
  // The caller owns the returned Ref and has to delete it; the tests below put it into a
  // unique_ptr at once.
  auto* format = new Ref<IDWriteTextFormat>;
  EXPECT_EQ(t.write->CreateTextFormat(u"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_MEDIUM, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_NORMAL, size, u"en-US", &*format),
            S_OK);
  EXPECT_EQ((*format)->SetTextAlignment(alignment), S_OK);
  EXPECT_EQ((*format)->SetParagraphAlignment(paragraph), S_OK);
  return format;
}

// The limits start beyond any pixel, so the first one found sets both. Without ink, maxX - minX is
// negative, so the pixel count has to be checked before the extent means anything.
struct Ink {
  int pixels = 0;
  double x = 0, y = 0;  // centroid
  int minX = 1 << 30, maxX = -1;
};

// Draws `text` in a box of the whole target, as one text event of the renderer does it.
Ink Draw(Text2D& t, Target& target, IDWriteTextFormat* format, const std::u16string& text, DXGI_FORMAT) {
  const float black[4] = {0, 0, 0, 0};
  // Clearing to black removes the ink of an earlier call, as one target is used for several cases.
  Gpu::Get().context->ClearRenderTargetView(target.view, black);
  Ref<IDXGISurface> surface;
  EXPECT_EQ(target.texture->QueryInterface(IID_IDXGISurface, reinterpret_cast<void**>(&surface)), S_OK);
  // The pixel format has to agree with the surface, so it is taken from the target. CANNOT_DRAW
  // marks a bitmap that is drawn to but not used as a source, and zero dpi selects the default.
  const D2D1_BITMAP_PROPERTIES1 properties = {{target.format, D2D1_ALPHA_MODE_PREMULTIPLIED}, 0, 0,
                                              static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_TARGET |
                                                                               D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
                                              nullptr};
  Ref<ID2D1Bitmap1> bitmap;
  EXPECT_EQ(t.context->CreateBitmapFromDxgiSurface(surface, &properties, &bitmap), S_OK);
  t.context->SetTarget(bitmap);
  t.context->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_DEFAULT);
  // The transform set after this is undone by RestoreDrawingState with the same block. The target
  // is not part of the saved state and is therefore reset separately at the end.
  t.context->SaveDrawingState(t.block);
  t.context->BeginDraw();
  const D2D1_MATRIX_3X2_F identity = {1, 0, 0, 1, 0, 0};
  t.context->SetTransform(&identity);
  Ref<IDWriteTextLayout> layout;
  EXPECT_EQ(t.write->CreateTextLayout(reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<UINT>(text.size()), format,
                                      static_cast<float>(target.width), static_cast<float>(target.height), &layout),
            S_OK);
  t.context->DrawTextLayout({0, 0}, layout, t.brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
  // DrawTextLayout returns nothing; Direct2D reports a failure of any draw since BeginDraw here.
  EXPECT_EQ(t.context->EndDraw(nullptr, nullptr), S_OK);
  t.context->RestoreDrawingState(t.block);
  t.context->SetTarget(nullptr);
  const auto px = target.Read();
  Ink ink;
  for (UINT y = 0; y < target.height; ++y)
    for (UINT x = 0; x < target.width; ++x) {
      // Byte 1 is green in both RGBA and BGRA order, so one test serves both formats. White on
      // black makes the value the coverage, and pixels below about half are ignored.
      const BYTE v = px[(y * target.width + x) * 4 + 1];
      if (v < 128) continue;
      ++ink.pixels;
      ink.x += x;
      ink.y += y;
      ink.minX = std::min(ink.minX, static_cast<int>(x));
      ink.maxX = std::max(ink.maxX, static_cast<int>(x));
    }
  // Without ink the centre stays at 0, which avoids a division by zero.
  if (ink.pixels) ink.x /= ink.pixels, ink.y /= ink.pixels;
  return ink;
}

TEST(Text, DrawTextLayoutPlacesTheTextByItsAlignment) {
  Text2D t;
  // The tolerances below are fractions too. For the leading case the ink centre must lie at 0.12 *
  // 200 = 24 pixels, give or take 16, and at 0.2 * 64 = 12.8 rows, give or take 9.6.
  struct Case {
    DWRITE_TEXT_ALIGNMENT alignment;
    DWRITE_PARAGRAPH_ALIGNMENT paragraph;
    double x, y;  // expected ink centre as a fraction of the target
  } cases[] = {
      {DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, 0.5, 0.5},
      {DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_NEAR, 0.12, 0.2},
      {DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_PARAGRAPH_ALIGNMENT_FAR, 0.88, 0.8},
  };
  for (DXGI_FORMAT format : {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM}) {
    Target target(200, 64, format);
    for (const Case& c : cases) {
      std::unique_ptr<Ref<IDWriteTextFormat>> f(Format(t, c.alignment, c.paragraph));
      const Ink ink = Draw(t, target, *f, u"Vantor", format);
      ASSERT_GT(ink.pixels, 20) << c.alignment << "/" << c.paragraph;
      EXPECT_NEAR(ink.x / target.width, c.x, 0.08) << c.alignment << "/" << c.paragraph;
      EXPECT_NEAR(ink.y / target.height, c.y, 0.15) << c.alignment << "/" << c.paragraph;
      EXPECT_LT(ink.maxX - ink.minX, 100);  // six glyphs at 16 px, not the whole box
    }
  }
}

TEST(Text, LayoutMetricsWrapAndBreakLines) {
  Text2D t;
  std::unique_ptr<Ref<IDWriteTextFormat>> f(Format(t, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_NEAR));
  // A count of 5 marks the wrapped case, where the breaks depend on glyph widths; the check then
  // asks only for 4 lines or more. The other counts are exact: "\r\n" is one break, not two, and
  // an empty text still has one line.
  struct Case {
    const char16_t* text;
    float maxWidth;
    UINT lines;
  } cases[] = {
      {u"short", 500, 1},
      {u"one\ntwo\r\nthree", 500, 3},
      {u"several words that cannot share one narrow line", 80, 5},
      {u"", 100, 1},
  };
  for (const Case& c : cases) {
    const std::u16string text = c.text;
    Ref<IDWriteTextLayout> layout;
    ASSERT_EQ(t.write->CreateTextLayout(reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<UINT>(text.size()), *f,
                                        c.maxWidth, 400, &layout),
              S_OK);
    DWRITE_TEXT_METRICS m;
    ASSERT_EQ(layout->GetMetrics(&m), S_OK);
    if (c.lines == 5)
      EXPECT_GE(m.lineCount, 4u);
    else
      EXPECT_EQ(m.lineCount, c.lines);
    EXPECT_LE(m.width, std::max(c.maxWidth, 60.0f));
  }
  Ref<IDWriteTextFormat> bad;
  EXPECT_EQ(t.write->CreateTextFormat(u"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_ITALIC,
                                      DWRITE_FONT_STRETCH_NORMAL, -3, u"en-US", &bad),
            E_INVALIDARG);
}

// Text over a multisampled back buffer (8 samples where the device has them): blended into every sample, so that the resolved picture is the
// single-sample one, and the device's own drawing goes on as before afterwards.
TEST(Text, TextOverAMultisampledSurfaceReachesEverySample) {
  Text2D t;
  std::unique_ptr<Ref<IDWriteTextFormat>> f(
      Format(t, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_PARAGRAPH_ALIGNMENT_CENTER, 24));
  const std::u16string text = u"Vantor 807";
  // Unlike Draw, this passes no bitmap properties, so Direct2D takes the format from the surface,
  // and the clear colour is an opaque dark blue that the text has to blend with.
  auto drawText = [&](Target& target) {
    const float blue[4] = {0, 0, 0.5f, 1};
    Gpu::Get().context->ClearRenderTargetView(target.view, blue);
    Ref<IDXGISurface> surface;
    EXPECT_EQ(target.texture->QueryInterface(IID_IDXGISurface, reinterpret_cast<void**>(&surface)), S_OK);
    Ref<ID2D1Bitmap1> bitmap;
    EXPECT_EQ(t.context->CreateBitmapFromDxgiSurface(surface, nullptr, &bitmap), S_OK);
    t.context->SetTarget(bitmap);
    t.context->BeginDraw();
    Ref<IDWriteTextLayout> layout;
    EXPECT_EQ(t.write->CreateTextLayout(reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<UINT>(text.size()), *f,
                                        static_cast<float>(target.width), static_cast<float>(target.height), &layout),
              S_OK);
    t.context->DrawTextLayout({0, 0}, layout, t.brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
    EXPECT_EQ(t.context->EndDraw(nullptr, nullptr), S_OK);
    t.context->SetTarget(nullptr);
  };
  // The device draws before and after the text with the same state, bound once.
  Gpu::Get().context->ClearState();
  Target after(4, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
  after.Bind();
  const char* green = "float4 PS(VOut i) : SV_Target { return float4(0, 1, 0, 1); }";
  DrawFullscreen(green);
  const float clear[4] = {0, 0, 0, 0};
  // Wipes the first green draw, so green found at the end can only come from the second one.
  Gpu::Get().context->ClearRenderTargetView(after.view, clear);

  Target plain(200, 64, DXGI_FORMAT_R8G8B8A8_UNORM);
  UINT count = 8, quality = 0;
  // Tries 8 samples, then 4, and settles on 2 when neither has a quality level.
  while (count > 2 &&
         (FAILED(Gpu::Get().device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, count, &quality)) ||
          quality == 0))
    count /= 2;
  Target samples(200, 64, DXGI_FORMAT_R8G8B8A8_UNORM, count);
  Target resolved(200, 64, DXGI_FORMAT_R8G8B8A8_UNORM);
  drawText(plain);
  drawText(samples);
  // A multisampled texture has to be resolved to one sample per pixel before its contents can be
  // compared. If the text had reached only some samples, the average would be darker than in the
  // plain picture.
  Gpu::Get().context->ResolveSubresource(resolved.texture, 0, samples.texture, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
  const auto expected = plain.Read();
  const auto got = resolved.Read();
  ASSERT_EQ(expected.size(), got.size());
  int ink = 0, worst = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The largest difference over all channels decides, while ink counts only green bytes, which
    // are 0 in the background.
    worst = std::max(worst, std::abs(static_cast<int>(got[i]) - static_cast<int>(expected[i])));
    if (i % 4 == 1 && got[i] > 128) ++ink;
  }
  EXPECT_GT(ink, 60) << "the text is there";
  EXPECT_LE(worst, 1) << "every sample got the same blend";
  EXPECT_EQ(got[2], 128) << "the background keeps its colour";

  DrawFullscreen(green);
  const auto drawn = after.Read();
  EXPECT_EQ(drawn[1], 255) << "the device's own state is restored after the blend";
  EXPECT_EQ(drawn[0], 0);
}

TEST(Text, DrawingOutsideBeginAndEndIsAnError) {
  Text2D t;
  EXPECT_EQ(t.context->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE);
  std::unique_ptr<Ref<IDWriteTextFormat>> f(Format(t, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_NEAR));
  Ref<IDWriteTextLayout> layout;
  ASSERT_EQ(t.write->CreateTextLayout(reinterpret_cast<LPCWSTR>(u"x"), 1, *f, 10, 10, &layout), S_OK);
  t.context->BeginDraw();
  // The missing target is not reported by this call but kept until EndDraw, which is why the error
  // is expected there.
  t.context->DrawTextLayout({0, 0}, layout, t.brush, D2D1_DRAW_TEXT_OPTIONS_NONE);  // no target
  EXPECT_EQ(t.context->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE);
  // A float target is not a Direct2D target format.
  Target floats(4, 4, DXGI_FORMAT_R32G32B32A32_FLOAT);
  Ref<IDXGISurface> surface;
  ASSERT_EQ(floats.texture->QueryInterface(IID_IDXGISurface, reinterpret_cast<void**>(&surface)), S_OK);
  Ref<ID2D1Bitmap1> bitmap;
  EXPECT_EQ(t.context->CreateBitmapFromDxgiSurface(surface, nullptr, &bitmap), D2DERR_UNSUPPORTED_PIXEL_FORMAT);
}

}  // namespace
