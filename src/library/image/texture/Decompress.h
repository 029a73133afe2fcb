#pragma once
// Block-compressed images (BC1 to BC7) to uncompressed ones, block by block.
#include <cstddef>

#include "library/image/texture/ImageSet.h"

namespace QEL {

// The uncompressed format a block format decodes to by default; 0 for other formats.
DXGI_FORMAT GetDefaultDecompressedFormat(DXGI_FORMAT format);

// target 0 takes the default of the first image's format.
HRESULT DecompressImages(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                         DXGI_FORMAT target, ImageSet& result);
HRESULT DecompressImage(const SubImage& compressed, const SubImage& target);

}  // namespace QEL
