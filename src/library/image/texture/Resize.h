#pragma once
// Resizing images and building mip chains with the library's own filters: point, box, linear,
// cubic, triangle and area averaging.
#include <cstddef>

#include "library/image/texture/ImageSet.h"
#include "library/image/texture/TextureFlags.h"

namespace QEL {

// One image to a new single-image 2D set of the same format.
HRESULT ResizeImage(const SubImage& source, std::size_t width, std::size_t height,
                    FilterFlags flags, ImageSet& result);
// The top level of every array item (1D, 2D) or every depth slice (3D) to a one-level set.
HRESULT ResizeImages(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                     std::size_t width, std::size_t height, FilterFlags flags, ImageSet& result);
// levels 0 asks for the full chain down to 1 by 1; 1D and 2D textures only.
HRESULT GenerateMipMaps(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                        FilterFlags flags, std::size_t levels, ImageSet& result);

// The filter kind of flags from source into destination. The default kind is box for an exact
// half in both directions, else linear; the box kind averages areas for any other size.
HRESULT ResizeOwnFilter(const SubImage& source, FilterFlags flags, const SubImage& destination);
// Initialises chain from metadata and copies each item's base image into its level 0.
HRESULT SetupMipChain(const SubImage* const* baseImages, std::size_t itemCount,
                      const ImageMetadata& metadata, ImageSet& chain);

}  // namespace QEL
