#include <gtest/gtest.h>

#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/NativeSurface.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "platform/win32/ui/surface/WindowSurface.h"

namespace {

TEST(WindowSurface, SwapChainsPresentIntoTheBackBufferOfAVirtualWindow) {
  VirtualScreen::Reset();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(u"SurfaceTest");
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 64, 32, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  VirtualScreen::Pump();

  InstallWindowSurfaceProvider();
  NativeSurfaceProvider provider = GetNativeSurfaceProvider();
  ASSERT_NE(provider, nullptr);
  NativeSurface surface;
  ASSERT_TRUE(provider(window, &surface));
  EXPECT_EQ(surface.kind, NativeSurfaceKind::Memory);
  EXPECT_EQ(surface.width, 64u);
  EXPECT_EQ(surface.height, 32u);
  EXPECT_EQ(surface.pitch, 64u * 4);

  // What the renderer writes is the window's picture, shown without a repaint.
  BYTE* pixel = surface.pixels + 5 * surface.pitch + 7 * 4;
  pixel[0] = 0x30;
  pixel[1] = 0x20;
  pixel[2] = 0x10;
  int presents = VirtualScreen::PresentCount(window);
  ASSERT_NE(surface.presented, nullptr);
  surface.presented(window, surface.user);
  EXPECT_EQ(VirtualScreen::PresentCount(window), presents + 1);
  EXPECT_EQ(VirtualScreen::Pixel(window, 7, 5), 0x102030u);

  DestroyWindow(window);
  EXPECT_FALSE(provider(window, &surface));
  SetNativeSurfaceProvider(nullptr);
}

TEST(WindowSurface, SwapChainClearReachesTheWindow) {
  VirtualScreen::Reset();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(u"SurfaceChain");
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  InstallWindowSurfaceProvider();

  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 1,
                              D3D11_SDK_VERSION, &device, nullptr, &context),
            S_OK);
  IDXGIFactory2* factory = nullptr;
  ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory)), S_OK);
  DXGI_SWAP_CHAIN_DESC1 desc = {0, 0, DXGI_FORMAT_B8G8R8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 1,
                                DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_DISCARD, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
  IDXGISwapChain1* chain = nullptr;
  ASSERT_EQ(factory->CreateSwapChainForHwnd(device, window, &desc, nullptr, nullptr, &chain), S_OK);
  ID3D11Texture2D* buffer = nullptr;
  ASSERT_EQ(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
  ID3D11RenderTargetView* view = nullptr;
  ASSERT_EQ(device->CreateRenderTargetView(buffer, nullptr, &view), S_OK);
  const float green[4] = {0, 1, 0, 1};
  context->ClearRenderTargetView(view, green);
  int presents = VirtualScreen::PresentCount(window);
  ASSERT_EQ(chain->Present(0, 0), S_OK);
  EXPECT_EQ(VirtualScreen::PresentCount(window), presents + 1);
  EXPECT_EQ(VirtualScreen::Pixel(window, 0, 0), 0x00FF00u);
  EXPECT_EQ(VirtualScreen::Pixel(window, 39, 19), 0x00FF00u);

  view->Release();
  buffer->Release();
  chain->Release();
  factory->Release();
  context->Release();
  device->Release();
  SetNativeSurfaceProvider(nullptr);
  DestroyWindow(window);
}

}  // namespace
