#pragma once
// A device of its own and a one-buffer swap chain on a window, with a render-target view of the
// buffer: what a test needs to show a cleared frame in a window. Released with the object.
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Dxgi.h"

struct WindowSwapChain {
  // Fails the calling test where any step fails; check `view` before use.
  WindowSwapChain(HWND window, DXGI_FORMAT format);
  ~WindowSwapChain();
  WindowSwapChain(const WindowSwapChain&) = delete;
  WindowSwapChain& operator=(const WindowSwapChain&) = delete;

  void Clear(const float color[4]);

  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  IDXGIFactory2* factory = nullptr;
  IDXGISwapChain1* chain = nullptr;
  ID3D11Texture2D* buffer = nullptr;
  ID3D11RenderTargetView* view = nullptr;
};
