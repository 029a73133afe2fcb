#pragma once
// A device of its own and a one-buffer swap chain on a window, with a render-target view of the
// buffer: what a test needs to show a cleared frame in a window.
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Dxgi.h"
#include "support/ComRef.h"

struct WindowSwapChain {
  // Fails the calling test where any step fails; check `view` before use.
  WindowSwapChain(HWND window, DXGI_FORMAT format);

  void Clear(const float color[4]);

  // Released in the reverse order: the view before its buffer, the chain before the device.
  Ref<ID3D11Device> device;
  Ref<ID3D11DeviceContext> context;
  Ref<IDXGIFactory2> factory;
  Ref<IDXGISwapChain1> chain;
  Ref<ID3D11Texture2D> buffer;
  Ref<ID3D11RenderTargetView> view;
};
