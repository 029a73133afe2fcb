#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/Device.h"
#include "platform/d3d11/DirectWriteObjects.h"
#include "platform/d3d11/Objects.h"
#include "platform/win32/ComObject.h"

const IID IID_ID2D1Factory1 = {0xBB12D362, 0xDAEE, 0x4B9A, {0xAA, 0x1D, 0x14, 0xBA, 0x40, 0x1C, 0xFA, 0x1F}};

namespace D3D11Layer {

namespace {

const IID IID_ID2D1Resource = {0x2CD90691, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};

constexpr D2D1_MATRIX_3X2_F Identity = {1, 0, 0, 1, 0, 0};

template <class Interface>
class Object : public Win32Layer::ComObject<Interface> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return this->Answer(static_cast<Interface*>(this), riid, object, {&IID_IUnknown, &IID_ID2D1Resource});
  }
};

class SolidBrush final : public Object<ID2D1SolidColorBrush> {
 public:
  explicit SolidBrush(const D2D1_COLOR_F& colour) : colour_(colour) {}
  void SetColor(const D2D1_COLOR_F* colour) override {
    if (colour) colour_ = *colour;
  }
  D2D1_COLOR_F GetColor() override { return colour_; }

 private:
  D2D1_COLOR_F colour_;
};

class Bitmap final : public Object<ID2D1Bitmap1> {
 public:
  explicit Bitmap(Texture2D* texture) : texture(texture) { texture->AddRef(); }
  ~Bitmap() override { texture->Release(); }
  Texture2D* texture;
};

class StateBlock final : public Object<ID2D1DrawingStateBlock> {
 public:
  D2D1_MATRIX_3X2_F transform = Identity;
  D2D1_TEXT_ANTIALIAS_MODE antialias = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
};

class Context final : public Object<ID2D1DeviceContext> {
 public:
  ~Context() override {
    if (target_) target_->Release();
  }
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F* colour, const D2D1_BRUSH_PROPERTIES*,
                                ID2D1SolidColorBrush** brush) override {
    if (!colour || !brush) return E_INVALIDARG;
    *brush = new (std::nothrow) SolidBrush(*colour);
    return *brush ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT CreateBitmapFromDxgiSurface(IDXGISurface* surface, const D2D1_BITMAP_PROPERTIES1* properties,
                                      ID2D1Bitmap1** bitmap) override {
    if (!bitmap) return E_INVALIDARG;
    *bitmap = nullptr;
    auto* texture = dynamic_cast<Texture2D*>(surface);
    if (!texture) return E_INVALIDARG;
    const UINT internal = texture->format->internalFormat;
    if ((internal != GL_RGBA8 && internal != GL_SRGB8_ALPHA8) || texture->multisampled ||
        (properties && properties->pixelFormat.format != DXGI_FORMAT_UNKNOWN &&
         properties->pixelFormat.format != texture->Desc().Format))
      return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    *bitmap = new (std::nothrow) Bitmap(texture);
    return *bitmap ? S_OK : E_OUTOFMEMORY;
  }
  void SetTarget(ID2D1Image* target) override {
    auto* bitmap = dynamic_cast<Bitmap*>(target);
    if (bitmap) bitmap->AddRef();
    if (target_) target_->Release();
    target_ = bitmap;
  }
  void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) override { antialias_ = mode; }
  void SetTransform(const D2D1_MATRIX_3X2_F* transform) override {
    if (transform) transform_ = *transform;
  }
  void GetTransform(D2D1_MATRIX_3X2_F* transform) override {
    if (transform) *transform = transform_;
  }
  void BeginDraw() override {
    drawing_ = true;
    failure_ = S_OK;
  }
  HRESULT EndDraw(ULONGLONG* tag1, ULONGLONG* tag2) override {
    if (tag1) *tag1 = 0;
    if (tag2) *tag2 = 0;
    if (!drawing_) return D2DERR_WRONG_STATE;
    drawing_ = false;
    return failure_;
  }
  void DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                      D2D1_DRAW_TEXT_OPTIONS) override {
    auto* text = dynamic_cast<TextLayout*>(layout);
    auto* solid = dynamic_cast<SolidBrush*>(brush);
    if (!drawing_ || !target_ || !text || !solid) {
      failure_ = D2DERR_WRONG_STATE;
      return;
    }
    // Translation and scale of the transform place the origin; glyphs are drawn upright.
    const float x = origin.x * transform_._11 + origin.y * transform_._21 + transform_._31;
    const float y = origin.x * transform_._12 + origin.y * transform_._22 + transform_._32;
    Texture2D* texture = target_->texture;
    const TextLayoutData::Box box = text->data.Bounds();
    const int width = static_cast<int>(texture->Desc().Width), height = static_cast<int>(texture->Desc().Height);
    const int left = std::clamp(static_cast<int>(std::floor(x)) + box.left, 0, width);
    const int top = std::clamp(static_cast<int>(std::floor(y)) + box.top, 0, height);
    const int right = std::clamp(static_cast<int>(std::ceil(x)) + box.right, 0, width);
    const int bottom = std::clamp(static_cast<int>(std::ceil(y)) + box.bottom, 0, height);
    if (right <= left || bottom <= top) return;
    const int w = right - left, h = bottom - top;
    std::vector<BYTE> pixels(static_cast<std::size_t>(w) * h * 4);
    if (!texture->state.core->MakeCurrent()) {
      failure_ = E_FAIL;
      return;
    }
    glGetTextureSubImage(texture->gl, 0, left, top, 0, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(pixels.size()), pixels.data());
    const D2D1_COLOR_F c = solid->GetColor();
    const float colour[4] = {c.r, c.g, c.b, c.a};
    text->data.Render(pixels.data(), static_cast<UINT>(w) * 4, left, top, w, h, x, y, colour, false,
                      antialias_ == D2D1_TEXT_ANTIALIAS_MODE_ALIASED);
    glTextureSubImage2D(texture->gl, 0, left, top, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  void SaveDrawingState(ID2D1DrawingStateBlock* block) override {
    if (auto* b = dynamic_cast<StateBlock*>(block)) {
      b->transform = transform_;
      b->antialias = antialias_;
    }
  }
  void RestoreDrawingState(ID2D1DrawingStateBlock* block) override {
    if (auto* b = dynamic_cast<StateBlock*>(block)) {
      transform_ = b->transform;
      antialias_ = b->antialias;
    }
  }

 private:
  Bitmap* target_ = nullptr;
  D2D1_MATRIX_3X2_F transform_ = Identity;
  D2D1_TEXT_ANTIALIAS_MODE antialias_ = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
  bool drawing_ = false;
  HRESULT failure_ = S_OK;
};

class Device2D final : public Object<ID2D1Device> {
 public:
  explicit Device2D(IDXGIDevice* device) : device_(device) { device_->AddRef(); }
  ~Device2D() override { device_->Release(); }
  HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS, ID2D1DeviceContext** context) override {
    if (!context) return E_INVALIDARG;
    *context = new (std::nothrow) Context;
    return *context ? S_OK : E_OUTOFMEMORY;
  }

 private:
  IDXGIDevice* device_;
};

class Factory final : public Object<ID2D1Factory1> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(static_cast<ID2D1Factory1*>(this), riid, object, {&IID_IUnknown, &IID_ID2D1Factory1});
  }
  HRESULT CreateDevice(IDXGIDevice* device, ID2D1Device** d2dDevice) override {
    if (!d2dDevice) return E_INVALIDARG;
    *d2dDevice = nullptr;
    if (!dynamic_cast<Device*>(device)) return E_INVALIDARG;
    *d2dDevice = new (std::nothrow) Device2D(device);
    return *d2dDevice ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION1*, IDWriteRenderingParams*,
                                  ID2D1DrawingStateBlock** block) override {
    if (!block) return E_INVALIDARG;
    *block = new (std::nothrow) StateBlock;
    return *block ? S_OK : E_OUTOFMEMORY;
  }
};

}  // namespace

}  // namespace D3D11Layer

using namespace D3D11Layer;

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE, REFIID riid, const D2D1_FACTORY_OPTIONS*, void** factory) {
  if (!factory) return E_INVALIDARG;
  *factory = nullptr;
  auto* made = new (std::nothrow) Factory;
  if (!made) return E_OUTOFMEMORY;
  const HRESULT hr = made->QueryInterface(riid, factory);
  made->Release();
  return hr;
}
