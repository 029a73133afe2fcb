#include "library/image/texture/ChannelLayout.h"

namespace QEL {

namespace {

using K = ChannelKind;
using R = ChannelRounding;

constexpr ChannelLayout kLayouts[] = {
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 16, 4, 32, K::Float, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32_FLOAT, 12, 3, 32, K::Float, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32_FLOAT, 8, 2, 32, K::Float, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32_FLOAT, 4, 1, 32, K::Float, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_D32_FLOAT, 4, 1, 32, K::Float, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32A32_UINT, 16, 4, 32, K::Uint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32_UINT, 12, 3, 32, K::Uint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32_UINT, 8, 2, 32, K::Uint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32_UINT, 4, 1, 32, K::Uint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32A32_SINT, 16, 4, 32, K::Sint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32B32_SINT, 12, 3, 32, K::Sint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32G32_SINT, 8, 2, 32, K::Sint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R32_SINT, 4, 1, 32, K::Sint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, 8, 4, 16, K::Float, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_FLOAT, 4, 2, 16, K::Float, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_FLOAT, 2, 1, 16, K::Float, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_UNORM, 8, 4, 16, K::Unorm, R::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_UNORM, 4, 2, 16, K::Unorm, R::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_UNORM, 2, 1, 16, K::Unorm, R::HalfUp, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_D16_UNORM, 2, 1, 16, K::Unorm, R::HalfUp, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_UINT, 8, 4, 16, K::Uint, R::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_UINT, 4, 2, 16, K::Uint, R::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_UINT, 2, 1, 16, K::Uint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_SNORM, 8, 4, 16, K::Snorm, R::NearestEven, true, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_SNORM, 4, 2, 16, K::Snorm, R::NearestEven, true, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_SNORM, 2, 1, 16, K::Snorm, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16B16A16_SINT, 8, 4, 16, K::Sint, R::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16G16_SINT, 4, 2, 16, K::Sint, R::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R16_SINT, 2, 1, 16, K::Sint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 8, K::Unorm, R::Biased, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, 4, 4, 8, K::Unorm, R::Biased, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8_UNORM, 2, 2, 8, K::Unorm, R::HalfUp, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8_UNORM, 1, 1, 8, K::Unorm, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_A8_UNORM, 1, 1, 8, K::Unorm, R::Truncate, false, {3, 0, 0, 0}},
    {DXGI_FORMAT_R8G8B8A8_UINT, 4, 4, 8, K::Uint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8_UINT, 2, 2, 8, K::Uint, R::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8_UINT, 1, 1, 8, K::Uint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8B8A8_SNORM, 4, 4, 8, K::Snorm, R::ScaledShift, true, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8_SNORM, 2, 2, 8, K::Snorm, R::NearestEven, true, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8_SNORM, 1, 1, 8, K::Snorm, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8B8A8_SINT, 4, 4, 8, K::Sint, R::ScaledShift, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8G8_SINT, 2, 2, 8, K::Sint, R::NearestEven, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_R8_SINT, 1, 1, 8, K::Sint, R::Truncate, false, {0, 1, 2, 3}},
    {DXGI_FORMAT_B8G8R8A8_UNORM, 4, 4, 8, K::Unorm, R::Biased, false, {2, 1, 0, 3}},
    {DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, 4, 4, 8, K::Unorm, R::Biased, false, {2, 1, 0, 3}},
    {DXGI_FORMAT_B8G8R8X8_UNORM, 4, 3, 8, K::Unorm, R::Biased, false, {2, 1, 0, 3}},
    {DXGI_FORMAT_B8G8R8X8_UNORM_SRGB, 4, 3, 8, K::Unorm, R::Biased, false, {2, 1, 0, 3}},
};

}  // namespace

const ChannelLayout* FindChannelLayout(DXGI_FORMAT format) {
  for (const ChannelLayout& layout : kLayouts)
    if (layout.format == format) return &layout;
  return nullptr;
}

}  // namespace QEL
