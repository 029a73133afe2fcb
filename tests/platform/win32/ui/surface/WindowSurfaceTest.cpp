/*
 * Follows a picture from the renderer to a window on the virtual screen, first by writing into the
 * surface by hand, then through a real swap chain. InstallWindowSurfaceProvider sets the provider
 * that turns a window into a memory surface. That provider is shared by the whole process, so each
 * test installs it before use and sets it back to null at the end.
 */
#include <gtest/gtest.h>

#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/NativeSurface.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "platform/win32/ui/surface/WindowSurface.h"
#include "support/WindowSwapChain.h"

namespace {

// A visible popup of a class of its own on a fresh virtual screen.
HWND MakeWindow(const char16_t* className, int width, int height) {
  // Each test passes a class name of its own, because the registration below must succeed and a
  // name already taken is refused.
  VirtualScreen::Reset();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = reinterpret_cast<LPCWSTR>(className);
  EXPECT_NE(RegisterClassExW(&windowClass), 0);
  return CreateWindowExW(0, windowClass.lpszClassName, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                         nullptr, nullptr, nullptr);
}

TEST(WindowSurface, SwapChainsPresentIntoTheBackBufferOfAVirtualWindow) {
  HWND window = MakeWindow(u"SurfaceTest", 64, 32);
  ASSERT_NE(window, nullptr);
  // Handles what creation left pending before the surface is examined.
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
  // Bytes are stored blue, green, red, so 30, 20, 10 read back as 0x102030.
  pixel[0] = 0x30;
  pixel[1] = 0x20;
  pixel[2] = 0x10;
  int presents = VirtualScreen::PresentCount(window);
  ASSERT_NE(surface.presented, nullptr);
  surface.presented(window, surface.user);
  EXPECT_EQ(VirtualScreen::PresentCount(window), presents + 1);
  EXPECT_EQ(VirtualScreen::Pixel(window, 7, 5), 0x102030u);

  DestroyWindow(window);
  // The provider must refuse a window that no longer exists.
  EXPECT_FALSE(provider(window, &surface));
  SetNativeSurfaceProvider(nullptr);
}

TEST(WindowSurface, SwapChainClearReachesTheWindow) {
  HWND window = MakeWindow(u"SurfaceChain", 40, 20);
  ASSERT_NE(window, nullptr);
  InstallWindowSurfaceProvider();
  {
    // The inner scope releases the swap chain while its window and the provider still exist.
    WindowSwapChain target(window, DXGI_FORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(target.view, nullptr);
    const float green[4] = {0, 1, 0, 1};
    target.Clear(green);
    int presents = VirtualScreen::PresentCount(window);
    ASSERT_EQ(target.chain->Present(0, 0), S_OK);
    EXPECT_EQ(VirtualScreen::PresentCount(window), presents + 1);
    // Opposite corners show that the clear covered the whole 40 by 20 area.
    EXPECT_EQ(VirtualScreen::Pixel(window, 0, 0), 0x00FF00u);
    EXPECT_EQ(VirtualScreen::Pixel(window, 39, 19), 0x00FF00u);
  }
  SetNativeSurfaceProvider(nullptr);
  DestroyWindow(window);
}

}  // namespace
