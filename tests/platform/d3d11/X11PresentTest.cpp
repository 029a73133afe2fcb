// Presenting to a real X11 window, on the test program's own Xvfb.
#include <gtest/gtest.h>

#include <vector>

#include "Gpu.h"
#include "platform/d3d11/Device.h"
#include "platform/d3d11/NativeSurface.h"
#include "support/VirtualDisplay.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The test sets this and window before installing Provide, which hands out whatever they hold when
// it is called.
Display* display = nullptr;
Window window = 0;
// Only ever compared by value in Provide, so it need not belong to a real window.
HWND const Handle = reinterpret_cast<HWND>(0x5678);

// Declines every handle but Handle. The 32 by 16 size must match both the window the test creates
// and the pixel array PresentFrame uploads.
bool Provide(HWND hwnd, NativeSurface* surface) {
  if (hwnd != Handle) return false;
  surface->kind = NativeSurfaceKind::X11Window;
  surface->width = 32;
  surface->height = 16;
  surface->display = display;
  surface->window = window;
  return true;
}

// Red on the top row, blue below, so a frame shown upside down fails.
void PresentFrame(ID3D11Device* device, ID3D11DeviceContext* context) {
  // A failed ASSERT leaves only this function, so the test still goes on to its second device.
  Ref<IDXGIDevice> dxgi;
  ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi)), S_OK);
  Ref<IDXGIAdapter> adapter;
  ASSERT_EQ(dxgi->GetAdapter(&adapter), S_OK);
  Ref<IDXGIFactory2> factory;
  ASSERT_EQ(adapter->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), S_OK);
  // Zero width and height ask DXGI to take the size from the window, which here is the size
  // Provide reports.
  const DXGI_SWAP_CHAIN_DESC1 desc = {0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 1,
                                      DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_DISCARD, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
  Ref<IDXGISwapChain1> chain;
  ASSERT_EQ(factory->CreateSwapChainForHwnd(device, Handle, &desc, nullptr, nullptr, &chain), S_OK);
  Ref<ID3D11Texture2D> buffer;
  ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
  std::vector<BYTE> pixels(32 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      BYTE* p = &pixels[(y * 32 + x) * 4];
      p[0] = y == 0 ? 255 : 0, p[1] = 0, p[2] = y == 0 ? 0 : 255, p[3] = 255;
    }
  // The null box covers the whole texture, and the row pitch is 32 * 4 = 128 bytes.
  context->UpdateSubresource(buffer, 0, nullptr, pixels.data(), 32 * 4, 0);
  ASSERT_EQ(chain->Present(0, 0), S_OK);
  XSync(display, False);
  XImage* image = XGetImage(display, window, 0, 0, 32, 16, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  // Upside down, the red row would land on row 15 and row 0 would read blue.
  const unsigned long top = XGetPixel(image, 5, 0), below = XGetPixel(image, 5, 8);
  XDestroyImage(image);
  // The mask keeps the 24 colour bits and drops whatever the server leaves above them.
  EXPECT_EQ(top & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(below & 0xFFFFFF, 0x0000FFu);
}

TEST(X11Present, HeadlessAndDisplayDevicesBothShowTheFrameUpright) {
  display = VirtualDisplay::Open();
  if (!display) GTEST_SKIP() << "no Xvfb to run on";
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 32, 16, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  SetNativeSurfaceProvider(Provide);
  {
    SCOPED_TRACE("headless device");
    PresentFrame(Gpu::Get().device, Gpu::Get().context);
  }
  // Must come before D3D11CreateDevice, since the second pass needs a device made with the display
  // known.
  SetNativeDisplay(display);
  {
    Ref<ID3D11Device> device;
    Ref<ID3D11DeviceContext> context;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                                nullptr, &context),
              S_OK);
    // Without this check a silent fallback would just repeat the headless pass.
    ASSERT_TRUE(static_cast<D3D11Layer::Device*>(static_cast<ID3D11Device*>(device))->Core()->OnX11())
        << "the device fell back to a headless context";
    SCOPED_TRACE("device on the display");
    PresentFrame(device, context);
  }
  SetNativeDisplay(nullptr);
  SetNativeSurfaceProvider(nullptr);
  XDestroyWindow(display, window);
}

}  // namespace
