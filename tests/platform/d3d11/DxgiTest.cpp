/*
 * Checks adapter lookup, device creation, swap chains and the thread rule of the device. The swap
 * chains present into plain memory: Provide describes the global window to the platform layer as a
 * NativeSurface, and the tests then read window.pixels. The window and the installed provider are
 * shared state, so a test installs Provide before creating a chain and removes it at the end. The
 * size must be set before the chain is created or resized, because Provide reads it when called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Gpu.h"
#include "platform/d3d11/NativeSurface.h"

namespace {

// Stands in for a real window. Provide sizes pixels from width and height at 4 bytes a pixel, so a
// test changes only the two dimensions.
struct FakeWindow {
  UINT width = 16, height = 8;
  std::vector<BYTE> pixels;
  int presents = 0;
};
FakeWindow window;
// An arbitrary value used as an identity; here it is compared and passed on but not dereferenced.
HWND const Handle = reinterpret_cast<HWND>(0x1234);

bool Provide(HWND hwnd, NativeSurface* surface) {
  if (hwnd != Handle) return false;
  // Resizing can move the storage, so a pixel pointer from an earlier call may no longer hold
  // after the window grows. At 16 by 8 this is 512 bytes with a pitch of 64.
  window.pixels.resize(static_cast<std::size_t>(window.width) * window.height * 4);
  surface->kind = NativeSurfaceKind::Memory;
  surface->width = window.width;
  surface->height = window.height;
  surface->pixels = window.pixels.data();
  surface->pitch = window.width * 4;
  // The lambda captures nothing and reaches the count through the global window.
  surface->presented = [](HWND, void*) { ++window.presents; };
  return true;
}

TEST(Dxgi, AdaptersFactoryAndDeviceChain) {
  Ref<IDXGIFactory2> factory;
  ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), S_OK);
  Ref<IDXGIAdapter> first, second, past;
  ASSERT_EQ(factory->EnumAdapters(0, &first), S_OK);
  // A single adapter is expected, and the index past it must give the code that ends an
  // enumeration loop, with the output left null.
  EXPECT_EQ(factory->EnumAdapters(1, &past), DXGI_ERROR_NOT_FOUND);
  EXPECT_EQ(past.p, nullptr);
  DXGI_ADAPTER_DESC a, b;
  ASSERT_EQ(first->GetDesc(&a), S_OK);

  Ref<IDXGIDevice> dxgi;
  ASSERT_EQ(Gpu::Get().device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi)), S_OK);
  ASSERT_EQ(dxgi->GetAdapter(&second), S_OK);
  ASSERT_EQ(second->GetDesc(&b), S_OK);
  // The adapter reached through the device must be the enumerated one. The LUID is compared
  // because the two interface pointers need not be equal.
  EXPECT_EQ(a.AdapterLuid.LowPart, b.AdapterLuid.LowPart);
  EXPECT_EQ(a.AdapterLuid.HighPart, b.AdapterLuid.HighPart);
  Ref<IDXGIFactory2> parent;
  EXPECT_EQ(second->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(&parent)), S_OK);

  // A device made on the enumerated adapter, driver type UNKNOWN as the headset path does it.
  Ref<ID3D11Device> device;
  Ref<ID3D11DeviceContext> context;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
  EXPECT_EQ(D3D11CreateDevice(first, D3D_DRIVER_TYPE_UNKNOWN, nullptr, D3D11_CREATE_DEVICE_DEBUG, levels, 1,
                              D3D11_SDK_VERSION, &device, nullptr, &context),
            S_OK);
  Ref<ID3D11Debug> debug;
  ASSERT_EQ(device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(&debug)), S_OK);
  EXPECT_EQ(debug->ReportLiveDeviceObjects(D3D11_RLDO_DETAIL), S_OK);
  Ref<ID3D11Device> wrongDriver;
  // An explicit adapter is valid only with driver type UNKNOWN, so the same call with HARDWARE
  // must be refused.
  EXPECT_EQ(D3D11CreateDevice(first, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 1, D3D11_SDK_VERSION, &wrongDriver,
                              nullptr, nullptr),
            E_INVALIDARG);
}

TEST(Dxgi, SwapChainPresentsToTheWindowSurface) {
  Ref<IDXGIFactory2> factory;
  ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), S_OK);
  DXGI_SWAP_CHAIN_DESC1 desc = {0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 1,
                                DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_DISCARD, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
  Ref<IDXGISwapChain1> refused;
  // Without a provider nothing can supply a surface for the handle, so creation has to fail.
  SetNativeSurfaceProvider(nullptr);
  EXPECT_EQ(factory->CreateSwapChainForHwnd(Gpu::Get().device, Handle, &desc, nullptr, nullptr, &refused),
            DXGI_ERROR_INVALID_CALL);

  SetNativeSurfaceProvider(Provide);
  Ref<IDXGISwapChain1> chain;
  ASSERT_EQ(factory->CreateSwapChainForHwnd(Gpu::Get().device, Handle, &desc, nullptr, nullptr, &chain), S_OK);
  DXGI_SWAP_CHAIN_DESC1 made;
  chain->GetDesc1(&made);
  EXPECT_EQ(made.Width, 16u);  // width and height 0 take the window's
  EXPECT_EQ(made.Height, 8u);
  // The buffer and its view are locals, so the application no longer holds them when ResizeBuffers
  // is called further down.
  auto clearAndPresent = [&](const float colour[4]) {
    Ref<ID3D11Texture2D> buffer;
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    Ref<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(Gpu::Get().device->CreateRenderTargetView(buffer, nullptr, &rtv), S_OK);
    Gpu::Get().context->ClearRenderTargetView(rtv, colour);
    ASSERT_EQ(chain->Present(0, 0), S_OK);
  };
  const float orange[4] = {1, 0.5f, 0, 1};
  clearAndPresent(orange);
  // The count is never reset, so this expects that no earlier test has presented to the window;
  // the 16 by 8 size above likewise relies on the initial values.
  EXPECT_EQ(window.presents, 1);
  // The back buffer is RGBA but the window's bytes run B, G, R. Orange (1, 0.5, 0) therefore
  // arrives as 0, about 128, 255.
  EXPECT_EQ(window.pixels[0], 0);  // B
  EXPECT_NEAR(window.pixels[1], 128, 1);
  EXPECT_EQ(window.pixels[2], 255);  // R

  window.width = 32;
  window.height = 4;
  // Zeros and UNKNOWN keep the buffer count and format and take the size from the window, now 32
  // by 4.
  ASSERT_EQ(chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), S_OK);
  chain->GetDesc1(&made);
  EXPECT_EQ(made.Width, 32u);
  const float blue[4] = {0, 0, 1, 1};
  clearAndPresent(blue);
  // The blue byte of the last pixel: (3 * 32 + 31) * 4 = 508 of 512 bytes, so the clear reached
  // the far corner at the new pitch.
  EXPECT_EQ(window.pixels[(3 * 32 + 31) * 4], 255);

  // Stays in scope to the end of the test, which is what makes the last resize fail.
  Ref<IDXGISurface> surface;
  ASSERT_EQ(chain->GetBuffer(0, IID_IDXGISurface, reinterpret_cast<void**>(&surface)), S_OK);
  DXGI_SURFACE_DESC sd;
  ASSERT_EQ(surface->GetDesc(&sd), S_OK);
  EXPECT_EQ(sd.Width, 32u);
  // While the application holds the buffer, it cannot be resized.
  EXPECT_EQ(chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
  SetNativeSurfaceProvider(nullptr);
}

}  // namespace

namespace {

// A window's swap chain with the viewport's MSAA choice presents the resolved frame.
TEST(Dxgi, MultisampledSwapChainPresentsResolved) {
  Ref<IDXGIFactory2> factory;
  ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), S_OK);
  SetNativeSurfaceProvider(Provide);
  window.width = 8;
  window.height = 8;
  const DXGI_SWAP_CHAIN_DESC1 desc = {0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {4, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 1,
                                      DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_DISCARD, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
  Ref<IDXGISwapChain1> chain;
  ASSERT_EQ(factory->CreateSwapChainForHwnd(Gpu::Get().device, Handle, &desc, nullptr, nullptr, &chain), S_OK);
  {
    Ref<ID3D11Texture2D> buffer;
    ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    D3D11_TEXTURE2D_DESC d;
    buffer->GetDesc(&d);
    // The application sees the multisampled texture itself; reduction to one value a pixel is left
    // to Present.
    EXPECT_EQ(d.SampleDesc.Count, 4u);
    Ref<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(Gpu::Get().device->CreateRenderTargetView(buffer, nullptr, &rtv), S_OK);
    const float green[4] = {0, 1, 0, 1};
    Gpu::Get().context->ClearRenderTargetView(rtv, green);
  }
  ASSERT_EQ(chain->Present(0, 0), S_OK);
  // The last pixel starts at (7 * 8 + 7) * 4 = 252, so these are its green and red bytes.
  EXPECT_EQ(window.pixels[(7 * 8 + 7) * 4 + 1], 255);
  EXPECT_EQ(window.pixels[(7 * 8 + 7) * 4 + 2], 0);
  SetNativeSurfaceProvider(nullptr);
}

}  // namespace

namespace {

// A device belongs to the thread that uses it; another thread's calls fail cleanly and leave it working.
TEST(Dxgi, AnotherThreadCannotUseTheDevice) {
  // Fetched before the thread starts, so the device is already in use by this thread.
  ID3D11Device* device = Gpu::Get().device;
  const D3D11_BUFFER_DESC d = {16, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
  // Starts as success, so E_FAIL can only come from the call in the other thread.
  HRESULT fromOther = S_OK;
  ID3D11Buffer* made = nullptr;
  // Joining at once orders the writes to fromOther and made before the checks that read them.
  std::thread([&] { fromOther = device->CreateBuffer(&d, nullptr, &made); }).join();
  EXPECT_EQ(fromOther, E_FAIL);
  EXPECT_EQ(made, nullptr);
  Ref<ID3D11Buffer> buffer;
  // The same description succeeds here, which pins the failure above on the thread and not on the
  // arguments.
  EXPECT_EQ(device->CreateBuffer(&d, nullptr, &buffer), S_OK);
}

}  // namespace
