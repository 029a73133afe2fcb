#include <gtest/gtest.h>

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

}  // namespace
