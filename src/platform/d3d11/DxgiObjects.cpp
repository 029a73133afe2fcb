/*
 * Implements the DXGI factory, its adapter and swap chains that show an OpenGL texture in a
 * window. A registered provider translates a window handle into a native surface, so it must be
 * set before a swap chain is created. Rendering goes to one back buffer texture; Present resolves
 * it if needed, reads it back to memory and copies it to the window's pixels or sends it to X11.
 * The surface is looked up anew for each creation, resize and present, so changes of the window
 * are picked up.
 */
#include "platform/d3d11/DxgiObjects.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d11/Device.h"
#include "platform/d3d11/DeviceContext.h"
#include "platform/d3d11/NativeSurface.h"
#include "platform/d3d11/Objects.h"
#include "platform/d3d11/X11Present.h"
#include "platform/win32/ComObject.h"
#include "platform/win32/Kernel.h"

namespace D3D11Layer {

namespace {

// Process-wide and atomic, so it can be replaced while another thread presents. While it is null,
// creating, resizing and presenting a swap chain fail.
std::atomic<NativeSurfaceProvider> provider{nullptr};

// Declared early because Adapter and SwapChain return a factory as their parent, and Factory is
// defined after them.
HRESULT QueryFactory(REFIID riid, void** object);

class Adapter final : public Win32Layer::ComObject<IDXGIAdapter> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(static_cast<IDXGIAdapter*>(this), riid, object,
                  {&IID_IUnknown, &IID_IDXGIObject, &IID_IDXGIAdapter});
  }
  HRESULT GetParent(REFIID riid, void** parent) override { return QueryFactory(riid, parent); }
  HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = {};
    const char16_t name[] = u"OpenGL 4.5 (EGL)";
    // Copies the terminator as well: 17 units of two bytes, 34 in all. The rest of the field is
    // already zero.
    std::memcpy(desc->Description, name, sizeof name);
    // One adapter: its identifier only has to be stable and equal for every enumeration in the process.
    desc->AdapterLuid = {0x00010001u, 0};
    return S_OK;
  }
};

// Owns the back buffer and the buffers needed to bring it to the window. It holds a reference on
// the device, which must outlive the textures made from it; the destructor therefore releases the
// device last.
class SwapChain final : public Win32Layer::ComObject<IDXGISwapChain1> {
 public:
  SwapChain(Device* device, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc) : device_(device), window_(window), desc_(desc) {
    device_->AddRef();
  }
  ~SwapChain() override {
    if (buffer_) buffer_->Release();
    if (resolved_) resolved_->Release();
    device_->Release();
  }
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(static_cast<IDXGISwapChain1*>(this), riid, object,
                  {&IID_IUnknown, &IID_IDXGIObject, &IID_IDXGISwapChain1});
  }
  HRESULT GetParent(REFIID riid, void** parent) override { return QueryFactory(riid, parent); }

  // Second step of construction, separate so that a failure can be returned. It must succeed
  // before the chain is handed out.
  HRESULT Create() {
    NativeSurface surface;
    if (!Surface(&surface)) return DXGI_ERROR_INVALID_CALL;
    // A window that reports no size yet gets 8 pixels, since a texture cannot have a zero side.
    if (desc_.Width == 0) desc_.Width = surface.width ? surface.width : 8;
    if (desc_.Height == 0) desc_.Height = surface.height ? surface.height : 8;
    return MakeBuffer();
  }

  // Shows the back buffer in the window. Sync interval and flags are ignored, and the read back
  // makes the call wait until GL has finished the frame.
  HRESULT Present(UINT, UINT) override {
    NativeSurface surface;
    if (!Surface(&surface)) return DXGI_ERROR_INVALID_CALL;
    GlCore* core = device_->Core();
    if (!core->MakeCurrent()) return DXGI_ERROR_INVALID_CALL;
    // A multisampled back buffer resolves into the single-sample copy read back.
    Texture2D* source = static_cast<Texture2D*>(buffer_);
    const UINT w = desc_.Width, h = desc_.Height;
    // The buffer is a member so that its memory is reused from frame to frame.
    pixels_.resize(static_cast<std::size_t>(w) * h * 4);
    if (source->multisampled) {
      // Made on the first present that needs it and kept; ResizeBuffers drops it so that it cannot
      // differ in size or format from the back buffer.
      if (!resolved_) {
        D3D11_TEXTURE2D_DESC d = source->Desc();
        d.SampleDesc = {1, 0};
        d.BindFlags = D3D11_BIND_RENDER_TARGET;
        if (FAILED(device_->CreateTexture2D(&d, nullptr, &resolved_))) return E_OUTOFMEMORY;
      }
      device_->Context()->ResolveSubresource(resolved_, 0, buffer_, 0, desc_.Format);
      source = static_cast<Texture2D*>(resolved_);
    }
    // X11 windows get a copy of the frame also when the device renders on their display: EGL window
    // surfaces of the window layer's child windows showed black or scrambled pictures on the software
    // rasteriser, while the copy shows every frame as rendered.
    glGetTextureImage(source->gl, 0, GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels_.size()), pixels_.data());
    if (surface.kind == NativeSurfaceKind::Memory) {
      if (!surface.pixels) return DXGI_ERROR_INVALID_CALL;
      // Window and back buffer may differ in size, so only the common part is copied. An 800 by
      // 600 buffer on a 640 by 480 surface copies 480 rows of 2560 bytes. Rows advance by the
      // surface's pitch on one side and by the full buffer width on the other.
      const UINT rows = std::min(h, surface.height), columns = std::min(w, surface.width);
      for (UINT y = 0; y < rows; ++y)
        std::memcpy(surface.pixels + static_cast<std::size_t>(y) * surface.pitch, &pixels_[static_cast<std::size_t>(y) * w * 4],
                    static_cast<std::size_t>(columns) * 4);
    } else if (!PresentToX11Window(surface.display, surface.window, pixels_.data(), w, h)) {
      return DXGI_ERROR_INVALID_CALL;
    }
    // Called only after the pixels have arrived, so the window's owner can show a complete frame.
    if (surface.presented) surface.presented(window_, surface.user);
    return S_OK;
  }

  HRESULT GetBuffer(UINT index, REFIID riid, void** surface) override {
    if (!surface) return E_POINTER;
    *surface = nullptr;
    // There is one texture whatever buffer count was asked for, so 0 is the only valid index.
    if (index != 0 || !buffer_) return DXGI_ERROR_INVALID_CALL;
    return buffer_->QueryInterface(riid, surface);
  }

  HRESULT ResizeBuffers(UINT, UINT width, UINT height, DXGI_FORMAT format, UINT) override {
    // D3D refuses while the application still holds the buffer; the renderer releases its views first.
    if (buffer_) {
      // AddRef is used to read the count. The chain's own reference and this temporary one make 2;
      // a view or pointer held elsewhere makes it 3 or more.
      const ULONG held = buffer_->AddRef();
      buffer_->Release();
      if (held > 2) return DXGI_ERROR_INVALID_CALL;
    }
    NativeSurface surface;
    // Checked before anything is released, so a failed lookup leaves the old buffer usable.
    if (!Surface(&surface)) return DXGI_ERROR_INVALID_CALL;
    if (buffer_) buffer_->Release();
    buffer_ = nullptr;
    if (resolved_) {
      resolved_->Release();
      resolved_ = nullptr;
    }
    // The requested size wins, then the window's, then the previous one. A request of 0 with a
    // 1024 wide window gives 1024; if the window reports 0, the old width stays.
    desc_.Width = width ? width : (surface.width ? surface.width : desc_.Width);
    desc_.Height = height ? height : (surface.height ? surface.height : desc_.Height);
    if (format != DXGI_FORMAT_UNKNOWN) desc_.Format = format;
    return MakeBuffer();
  }

  HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = desc_;
    return S_OK;
  }

 private:
  // Fills in the window's current surface; false without a provider, when the provider refuses, or
  // when it reports no kind of surface.
  bool Surface(NativeSurface* surface) {
    NativeSurfaceProvider p = provider.load();
    return p && p(window_, surface) && surface->kind != NativeSurfaceKind::None;
  }

  // Creates the back buffer from desc_, so size and format must be settled first. Binding it as a
  // shader resource as well lets shaders read the finished picture.
  HRESULT MakeBuffer() {
    D3D11_TEXTURE2D_DESC d = {};
    d.Width = desc_.Width;
    d.Height = desc_.Height;
    d.MipLevels = 1;
    d.ArraySize = 1;
    d.Format = desc_.Format;
    d.SampleDesc = desc_.SampleDesc.Count ? desc_.SampleDesc : DXGI_SAMPLE_DESC{1, 0};
    d.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    return device_->CreateTexture2D(&d, nullptr, &buffer_);
  }

  Device* device_;
  HWND window_;
  DXGI_SWAP_CHAIN_DESC1 desc_;
  ID3D11Texture2D* buffer_ = nullptr;
  ID3D11Texture2D* resolved_ = nullptr;
  std::vector<BYTE> pixels_;
};

class Factory final : public Win32Layer::ComObject<IDXGIFactory2> {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Answer(static_cast<IDXGIFactory2*>(this), riid, object,
                  {&IID_IUnknown, &IID_IDXGIObject, &IID_IDXGIFactory1, &IID_IDXGIFactory2});
  }
  // The factory is the top of the hierarchy and has no parent to return.
  HRESULT GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) override {
    if (!adapter) return E_INVALIDARG;
    *adapter = nullptr;
    // The single adapter has index 0; this result ends the caller's enumeration loop.
    if (index > 0) return DXGI_ERROR_NOT_FOUND;
    *adapter = NewDxgiAdapter();
    return *adapter ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT CreateSwapChainForHwnd(IUnknown* deviceUnknown, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                 const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                 IDXGISwapChain1** swapChain) override {
    if (!swapChain) return DXGI_ERROR_INVALID_CALL;
    *swapChain = nullptr;
    if (!deviceUnknown || !window || !desc || desc->BufferCount < 1 || desc->Stereo) return DXGI_ERROR_INVALID_CALL;
    ID3D11Device* d3d = nullptr;
    // Any interface of the device will do, as it is asked for ID3D11Device here. The cast below
    // relies on that device being this layer's own Device class.
    if (FAILED(deviceUnknown->QueryInterface(IID_ID3D11Device, reinterpret_cast<void**>(&d3d))))
      return DXGI_ERROR_INVALID_CALL;
    auto* device = static_cast<Device*>(d3d);
    auto* chain = new SwapChain(device, window, *desc);
    // The chain has taken its own reference by now, so the one from QueryInterface can go.
    d3d->Release();
    const HRESULT hr = chain->Create();
    if (FAILED(hr)) {
      // Drops the only reference, which frees the chain and its hold on the device.
      chain->Release();
      return hr;
    }
    *swapChain = chain;
    return S_OK;
  }
};

// Makes a new factory for each call. The factory has no state, so separate instances behave alike;
// if riid is not offered, the Release destroys it again.
HRESULT QueryFactory(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  auto* factory = new Factory;
  const HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

}  // namespace

IDXGIAdapter* NewDxgiAdapter() { return new (std::nothrow) Adapter; }

}  // namespace D3D11Layer

using namespace D3D11Layer;

HRESULT CreateDXGIFactory1(REFIID riid, void** factory) { return QueryFactory(riid, factory); }

// Takes effect at the next surface lookup, also for swap chains that already exist; null makes
// those lookups fail.
void SetNativeSurfaceProvider(NativeSurfaceProvider p) { provider.store(p); }
NativeSurfaceProvider GetNativeSurfaceProvider() { return provider.load(); }
