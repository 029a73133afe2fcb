#pragma once
// Small helpers for the Direct3D objects the views hold.
#include <cstdint>

#include "platform/d3d11/D3D11.h"

namespace QEL {

template <class T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// One mip level, one slice, default usage, no processor access.
inline D3D11_TEXTURE2D_DESC Texture2DDesc(std::int32_t width, std::int32_t height, DXGI_FORMAT format, UINT samples,
                                          UINT quality, UINT bind) {
  D3D11_TEXTURE2D_DESC d = {};
  d.Width = static_cast<UINT>(width);
  d.Height = static_cast<UINT>(height);
  d.MipLevels = 1;
  d.ArraySize = 1;
  d.Format = format;
  d.SampleDesc.Count = samples;
  d.SampleDesc.Quality = quality;
  d.Usage = D3D11_USAGE_DEFAULT;
  d.BindFlags = bind;
  return d;
}

}  // namespace QEL
