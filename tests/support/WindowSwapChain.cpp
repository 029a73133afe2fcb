/*
 * Builds a Direct3D 11 device, a swap chain on the given window and a render-target view of its
 * buffer, each step using the results of earlier ones.
 */
#include "WindowSwapChain.h"

#include <gtest/gtest.h>

namespace {

// A separate void function because a failed ASSERT returns from it, which a constructor does not
// allow; the members not yet reached stay unset.
void Create(WindowSwapChain& target, HWND window, DXGI_FORMAT format) {
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0};
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 1,
                              D3D11_SDK_VERSION, &target.device, nullptr, &target.context),
            S_OK);
  ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory2, reinterpret_cast<void**>(&target.factory)), S_OK);
  // Width and height of 0 take the size from the window's client area.
  DXGI_SWAP_CHAIN_DESC1 desc = {0, 0, format, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 1,
                                DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_DISCARD, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
  ASSERT_EQ(target.factory->CreateSwapChainForHwnd(target.device, window, &desc, nullptr, nullptr, &target.chain),
            S_OK);
  ASSERT_EQ(target.chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&target.buffer)), S_OK);
  ASSERT_EQ(target.device->CreateRenderTargetView(target.buffer, nullptr, &target.view), S_OK);
}

}  // namespace

WindowSwapChain::WindowSwapChain(HWND window, DXGI_FORMAT format) { Create(*this, window, format); }

// Fills the buffer only; the window shows it once the chain is presented.
void WindowSwapChain::Clear(const float color[4]) { context->ClearRenderTargetView(view, color); }
