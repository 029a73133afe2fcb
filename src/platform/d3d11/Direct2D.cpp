// Draws text layouts into the RGBA8 textures of the D3D11 layer through a small set of Direct2D
// objects. D2D1CreateFactory yields a factory, the factory a device, the device a context, and the
// context wraps a texture in a bitmap that becomes its target. Between BeginDraw and EndDraw,
// DrawTextLayout has the layout render its glyphs on the CPU, either over pixels read back from a
// single-sample texture or into a layer kept beside a multisampled one. That layer reaches the
// texture only in EndDraw. Drawing calls return nothing, so the context keeps their failure until
// EndDraw reports it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <cmath>
#include <new>
#include <vector>

#include "platform/d3d11/D2D1.h"
#include "platform/d3d11/DeviceContext.h"
#include "platform/d3d11/Device.h"
#include "platform/d3d11/DirectWriteObjects.h"
#include "platform/d3d11/Objects.h"
#include "platform/win32/ComObject.h"

// Callers pass interface identifiers by value, so these bytes must equal the ones the calling code
// was built with.
const IID IID_ID2D1Factory1 = {0xBB12D362, 0xDAEE, 0x4B9A, {0xAA, 0x1D, 0x14, 0xBA, 0x40, 0x1C, 0xFA, 0x1F}};

namespace D3D11Layer {

namespace {

const IID IID_ID2D1Resource = {0x2CD90691, 0x12E2, 0x11DC, {0x9F, 0xED, 0x00, 0x11, 0x43, 0xA0, 0x55, 0xF9}};

constexpr D2D1_MATRIX_3X2_F Identity = {1, 0, 0, 1, 0, 0};

// Shared base whose QueryInterface offers IUnknown and ID2D1Resource; Factory is not a resource
// and overrides it with its own list.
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
    // The method has no result to report an error with, so a null colour leaves the old one in
    // place.
    if (colour) colour_ = *colour;
  }
  D2D1_COLOR_F GetColor() override { return colour_; }

 private:
  D2D1_COLOR_F colour_;
};

// Text over a multisampled surface cannot be read back and blended on the CPU: it goes into a
// single-sample layer of premultiplied pixels, which EndDraw blends over every sample in one draw.
class SampleLayer {
 public:
  SampleLayer(GlCore* core, UINT width, UINT height) : core_(core), width_(width), height_(height) {
    // The layer keeps its own reference on the GL core, because the destructor still needs the
    // core to delete the GL objects.
    core_->AddRef();
    // All zero is transparent in premultiplied form, so pixels that no glyph touches leave the
    // target unchanged when blended.
    pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
  }
  ~SampleLayer() {
    // GL names can only be deleted with their context current. Names that are still 0 were never
    // created, since Prepare runs on the first Flush that has something to blend.
    if (core_->MakeCurrent()) {
      if (program_) glDeleteProgram(program_);
      if (texture_) glDeleteTextures(1, &texture_);
      if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
      if (vao_) glDeleteVertexArrays(1, &vao_);
    }
    core_->Release();
  }
  SampleLayer(const SampleLayer&) = delete;
  SampleLayer& operator=(const SampleLayer&) = delete;

  // The region's pixels, `Pitch()` bytes a row, marked as drawn into.
  BYTE* Region(int left, int top, int right, int bottom) {
    // Grows the dirty rectangle to the union of all regions since the last flush. Regions
    // (10,10)-(20,20) and (50,5)-(60,15) give (10,5)-(60,20). The caller must pass a region
    // already clipped to the layer, as nothing is checked here.
    dirtyLeft_ = std::min(dirtyLeft_, left);
    dirtyTop_ = std::min(dirtyTop_, top);
    dirtyRight_ = std::max(dirtyRight_, right);
    dirtyBottom_ = std::max(dirtyBottom_, bottom);
    // With a layer 100 pixels wide, left 10 and top 2 start at byte (2 * 100 + 10) * 4 = 840.
    return pixels_.data() + (static_cast<std::size_t>(top) * width_ + static_cast<std::size_t>(left)) * 4;
  }
  UINT Pitch() const { return width_ * 4; }

  // Blends what was drawn over `target` and empties the layer; false when GL cannot do it.
  bool Flush(Texture2D* target) {
    // Nothing was drawn: the bounds still hold their inverted start values, so no GL work is
    // needed and that counts as success.
    if (dirtyRight_ <= dirtyLeft_ || dirtyBottom_ <= dirtyTop_) return true;
    if (!core_->MakeCurrent() || !Prepare()) return false;
    const int w = dirtyRight_ - dirtyLeft_, h = dirtyBottom_ - dirtyTop_;
    // The source rows are a full layer width apart although only w pixels of each are uploaded.
    // The value goes back to 0 afterwards because DrawTextLayout uploads tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(width_));
    glTextureSubImage2D(texture_, 0, dirtyLeft_, dirtyTop_, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels_.data() + (static_cast<std::size_t>(dirtyTop_) * width_ + dirtyLeft_) * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, target->gl, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    // The viewport spans the whole layer so that fragment coordinates equal layer coordinates; the
    // scissor then limits the draw to the dirty rectangle.
    glViewportIndexedf(0, 0, 0, static_cast<float>(width_), static_cast<float>(height_));
    glEnable(GL_SCISSOR_TEST);
    glScissorIndexed(0, dirtyLeft_, dirtyTop_, w, h);
    // Any of these tests, or a wireframe or discard state left by earlier drawing, could drop
    // parts of the text.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_RASTERIZER_DISCARD);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnablei(GL_BLEND, 0);
    glBlendEquationSeparatei(0, GL_FUNC_ADD, GL_FUNC_ADD);
    // The source colour is already multiplied by its alpha, hence the factor of one.
    // Half-transparent white is stored as 0.5 in all four channels: over black it gives 0.5, over
    // white 0.5 + 0.5 * (1 - 0.5) = 0.75 for straight colour but 0.5 + 1 * 0.5 = 1 here.
    glBlendFuncSeparatei(0, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The stored bytes are blended as they are, as the single-sample path writes them.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // A program set with glUseProgram takes precedence over a bound pipeline; unbinding both ways
    // leaves no stale stage in play.
    glBindProgramPipeline(0);
    glUseProgram(program_);
    glBindTextureUnit(0, texture_);
    glBindVertexArray(vao_);
    // Three vertices without any buffer make one triangle that covers the viewport. A
    // single-sample layer drawn this way reaches every sample of each covered pixel.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glUseProgram(0);
    glEnable(GL_FRAMEBUFFER_SRGB);
    // Only the dirty rectangle can hold non-zero pixels, so clearing it empties the layer. This
    // must come before the bounds are reset, since the loop reads them.
    for (int y = dirtyTop_; y < dirtyBottom_; ++y)
      std::fill_n(pixels_.data() + (static_cast<std::size_t>(y) * width_ + dirtyLeft_) * 4, w * 4, BYTE{0});
    dirtyLeft_ = dirtyTop_ = std::numeric_limits<int>::max();
    dirtyRight_ = dirtyBottom_ = std::numeric_limits<int>::min();
    // The draw changed GL state directly, so the device context must not rely on what it set
    // earlier.
    if (core_->device) core_->device->Context()->InvalidateState();
    return true;
  }

 private:
  // Builds the program, texture, framebuffer and vertex array on first use. A non-zero program_
  // means that all of them exist; a failed link sets it back to 0, so the next flush tries again.
  // Needs the GL context current.
  bool Prepare() {
    if (program_) return true;
    static const char* const vertex =
        "#version 450\n"
        "void main() { vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2); gl_Position = vec4(p * 2.0 - 1.0, 0, 1); }\n";
    static const char* const fragment =
        "#version 450\n"
        "layout(binding = 0) uniform sampler2D layer;\n"
        "layout(location = 0) out vec4 colour;\n"
        "void main() { colour = texelFetch(layer, ivec2(gl_FragCoord.xy), 0); }\n";
    GLuint stages[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    glShaderSource(stages[0], 1, &vertex, nullptr);
    glShaderSource(stages[1], 1, &fragment, nullptr);
    program_ = glCreateProgram();
    for (GLuint stage : stages) {
      glCompileShader(stage);
      glAttachShader(program_, stage);
    }
    glLinkProgram(program_);
    // The stages are attached, so GL keeps them until the program itself goes.
    for (GLuint stage : stages) glDeleteShader(stage);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
      glDeleteProgram(program_);
      program_ = 0;
      return false;
    }
    glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
    glTextureStorage2D(texture_, 1, GL_RGBA8, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    glCreateFramebuffers(1, &framebuffer_);
    // The core profile refuses to draw without a bound vertex array, even when the shader reads no
    // attributes.
    glCreateVertexArrays(1, &vao_);
    return true;
  }

  GlCore* core_;
  UINT width_, height_;
  std::vector<BYTE> pixels_;
  // Inverted bounds stand for an empty rectangle: the first min and max against them yield exactly
  // the first region.
  int dirtyLeft_ = std::numeric_limits<int>::max(), dirtyTop_ = std::numeric_limits<int>::max();
  int dirtyRight_ = std::numeric_limits<int>::min(), dirtyBottom_ = std::numeric_limits<int>::min();
  GLuint program_ = 0, texture_ = 0, framebuffer_ = 0, vao_ = 0;
};

// Ties a texture to a drawing target and holds a reference on it. A multisampled texture also gets
// a layer of the same size, and the presence of that layer is what selects the drawing path.
class Bitmap final : public Object<ID2D1Bitmap1> {
 public:
  explicit Bitmap(Texture2D* texture) : texture(texture) {
    texture->AddRef();
    if (texture->multisampled) layer = std::make_unique<SampleLayer>(texture->state.core, texture->Desc().Width,
                                                                      texture->Desc().Height);
  }
  ~Bitmap() override {
    layer.reset();
    texture->Release();
  }
  Texture2D* texture;
  std::unique_ptr<SampleLayer> layer;
};

// Holds what SaveDrawingState copies. Restoring a block that was never saved into sets the
// identity transform and the default text mode, the same values a new context starts with.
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
    // Only this layer's own textures can be drawn to; a null or foreign surface fails the cast.
    auto* texture = dynamic_cast<Texture2D*>(surface);
    if (!texture) return E_INVALIDARG;
    const UINT internal = texture->format->internalFormat;
    // DrawTextLayout reads and writes four bytes a pixel in RGBA order, so other storage is
    // refused. A format named in the properties must match the texture's, while
    // DXGI_FORMAT_UNKNOWN accepts whatever it has.
    if ((internal != GL_RGBA8 && internal != GL_SRGB8_ALPHA8) ||
        (properties && properties->pixelFormat.format != DXGI_FORMAT_UNKNOWN &&
         properties->pixelFormat.format != texture->Desc().Format))
      return D2DERR_UNSUPPORTED_PIXEL_FORMAT;
    *bitmap = new (std::nothrow) Bitmap(texture);
    return *bitmap ? S_OK : E_OUTOFMEMORY;
  }
  void SetTarget(ID2D1Image* target) override {
    auto* bitmap = dynamic_cast<Bitmap*>(target);
    // The new reference is taken before the old one is dropped, so setting the current target
    // again cannot destroy it. Null, or an image that is not a Bitmap, clears the target.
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
    // A failed flush is reported only if no earlier drawing call failed, so that the earlier error
    // is not overwritten.
    if (target_ && target_->layer && !target_->layer->Flush(target_->texture) && SUCCEEDED(failure_)) failure_ = E_FAIL;
    return failure_;
  }
  // Renders a layout with its origin moved by the transform, clipped to the target. Without
  // BeginDraw, a target, or a layout and brush of this layer's own types, it records an error
  // instead of drawing.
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
    // Rounding down on the near sides and up on the far sides keeps partly covered pixels in the
    // region. For x = 10.5 and a box from -1 to 40 it runs from 9 to 51. Text wholly outside the
    // target collapses to an empty region and is skipped.
    const int left = std::clamp(static_cast<int>(std::floor(x)) + box.left, 0, width);
    const int top = std::clamp(static_cast<int>(std::floor(y)) + box.top, 0, height);
    const int right = std::clamp(static_cast<int>(std::ceil(x)) + box.right, 0, width);
    const int bottom = std::clamp(static_cast<int>(std::ceil(y)) + box.bottom, 0, height);
    if (right <= left || bottom <= top) return;
    const int w = right - left, h = bottom - top;
    const D2D1_COLOR_F c = solid->GetColor();
    const float colour[4] = {c.r, c.g, c.b, c.a};
    const bool aliased = antialias_ == D2D1_TEXT_ANTIALIAS_MODE_ALIASED;
    if (target_->layer) {
      SampleLayer& layer = *target_->layer;
      // Region must be called for each draw, as it also marks what Flush will upload. Row spacing
      // is that of the whole layer, not of the region.
      text->data.Render(layer.Region(left, top, right, bottom), layer.Pitch(), left, top, w, h, x, y, colour, false,
                        aliased);
      return;
    }
    std::vector<BYTE> pixels(static_cast<std::size_t>(w) * h * 4);
    if (!texture->state.core->MakeCurrent()) {
      failure_ = E_FAIL;
      return;
    }
    // Blending needs what is already in the texture, so the region is read, drawn over and written
    // back. The buffer covers just the region; left and top tell the renderer where it lies.
    glGetTextureSubImage(texture->gl, 0, left, top, 0, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                         static_cast<GLsizei>(pixels.size()), pixels.data());
    text->data.Render(pixels.data(), static_cast<UINT>(w) * 4, left, top, w, h, x, y, colour, false, aliased);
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
  // The new context is independent of this object: it takes neither the options nor the DXGI
  // device, and gets its GL core from the target texture.
  HRESULT CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS, ID2D1DeviceContext** context) override {
    if (!context) return E_INVALIDARG;
    *context = new (std::nothrow) Context;
    return *context ? S_OK : E_OUTOFMEMORY;
  }

 private:
  // Used for nothing but the reference, which keeps the DXGI device alive as long as this object.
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
    // Accepts only the D3D11 layer's own device class; null fails the cast too.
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
  // QueryInterface adds the caller's reference and Release drops the one from creation. If the
  // interface is not offered, that Release destroys the factory and the caller's pointer stays
  // null.
  const HRESULT hr = made->QueryInterface(riid, factory);
  made->Release();
  return hr;
}
