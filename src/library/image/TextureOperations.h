#pragma once
// The texture operations the program drives the texture library through: image sets made
// from bitmaps, converted, decompressed, resized, given mip maps, compressed to BC7 and
// saved back into a bitmap's DDS payload. Operations that take a set consume it: they
// return a new set (or the same one when nothing changed) and release it on failure; the
// caller's metadata follows the set.
#include <cstdint>

#include "platform/win32/DxgiFormat.h"

namespace QEL {

class Bitmap;
class BitmapDDS;
class ImageSet;
class MemoryStream;
struct ImageMetadata;

ImageSet* ImageSetFromBitmap(const Bitmap& bitmap, ImageMetadata& metadata);
// The surfaces of a DDS payload as the file holds them (compressed ones stay compressed);
// null for a payload the texture library refuses.
ImageSet* ImageSetFromDds(const BitmapDDS& payload, ImageMetadata& metadata);
ImageSet* ImageSetConvert(ImageSet* set, ImageMetadata* metadata, DXGI_FORMAT target);
ImageSet* ImageSetDecompress(ImageSet* set, ImageMetadata* metadata);
// A side below 2 gives null and leaves the set as it was.
ImageSet* ImageSetResize(ImageSet* set, ImageMetadata* metadata, std::int32_t width, std::int32_t height);
ImageSet* ImageSetGenerateMipMaps(ImageSet* set, ImageMetadata* metadata);
ImageSet* ImageSetCompressBC7(ImageSet* set, ImageMetadata* metadata);
MemoryStream* ImageSetToDdsStream(const ImageSet* set, const ImageMetadata* metadata);
Bitmap* ImageSetToBitmap(const ImageSet* set, const ImageMetadata* metadata);

// Surface sizes of a payload, for the renderer that uploads it as it is.
std::uint32_t DdsBitsPerPixel(std::int32_t format);
void DdsSurfaceInfo(std::int32_t width, std::int32_t height, std::int32_t format, std::int32_t* numBytes,
                    std::int32_t* rowBytes);
// The DXGI format of a header's 32-byte pixel format, 0 when it is none of the known ones.
std::int32_t DdsFormatFromPixelFormat(const std::uint8_t* pixelFormat);

}  // namespace QEL
