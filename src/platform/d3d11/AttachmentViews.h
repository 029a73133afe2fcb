#pragma once
// What render-target and depth-stencil views share: their descriptions name the same ranges
// of a 2D texture, under dimension numbers of their own.
#include "platform/d3d11/D3D11.h"
#include "platform/d3d11/Objects.h"

namespace D3D11Layer {

struct AttachmentDimensions {
  int plain;
  int array;
  int multisampled;
  int multisampledArray;
};

constexpr AttachmentDimensions kRenderTargetDimensions = {
    D3D11_RTV_DIMENSION_TEXTURE2D, D3D11_RTV_DIMENSION_TEXTURE2DARRAY, D3D11_RTV_DIMENSION_TEXTURE2DMS,
    D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY};
constexpr AttachmentDimensions kDepthStencilDimensions = {
    D3D11_DSV_DIMENSION_TEXTURE2D, D3D11_DSV_DIMENSION_TEXTURE2DARRAY, D3D11_DSV_DIMENSION_TEXTURE2DMS,
    D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY};

// The description a null one stands for: the whole texture, as Direct3D fills it in.
template <typename Desc>
Desc WholeTextureView(const D3D11_TEXTURE2D_DESC& texture, const AttachmentDimensions& dimensions) {
  using Dimension = decltype(Desc::ViewDimension);
  Desc desc = {};
  desc.Format = texture.Format;
  if (texture.SampleDesc.Count > 1) {
    desc.ViewDimension =
        static_cast<Dimension>(texture.ArraySize > 1 ? dimensions.multisampledArray : dimensions.multisampled);
    desc.Texture2DMSArray = {0, texture.ArraySize};
  } else if (texture.ArraySize > 1) {
    desc.ViewDimension = static_cast<Dimension>(dimensions.array);
    desc.Texture2DArray = {0, 0, texture.ArraySize};
  } else {
    desc.ViewDimension = static_cast<Dimension>(dimensions.plain);
  }
  return desc;
}

// The level and layers a description selects; false for another dimension or a range the
// texture does not have.
template <typename Desc>
bool ReadAttachmentRange(const Desc& desc, const AttachmentDimensions& dimensions, TextureRange& range) {
  const int dimension = desc.ViewDimension;
  if (dimension == dimensions.plain) {
    range.level = desc.Texture2D.MipSlice;
  } else if (dimension == dimensions.array) {
    range.level = desc.Texture2DArray.MipSlice;
    range.firstLayer = desc.Texture2DArray.FirstArraySlice;
    range.layers = desc.Texture2DArray.ArraySize;
    range.arrayed = true;
  } else if (dimension == dimensions.multisampledArray) {
    range.firstLayer = desc.Texture2DMSArray.FirstArraySlice;
    range.layers = desc.Texture2DMSArray.ArraySize;
    range.arrayed = true;
  } else if (dimension != dimensions.multisampled) {
    return false;
  }
  const D3D11_TEXTURE2D_DESC& t = range.texture->Desc();
  return range.level < t.MipLevels && range.firstLayer + range.layers <= t.ArraySize && range.layers != 0;
}

}  // namespace D3D11Layer
