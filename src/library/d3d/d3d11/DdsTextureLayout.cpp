/*
 * Checks the headers of a DDS payload and works out where each mip of each slice lies in its
 * bytes. Read empties the layout, lets ReadHeaders do the work and empties it again on refusal,
 * since entries may already have been added by then. ReadHeaders tests sizes, counts and format
 * first, so the loop over the surfaces runs with bounded numbers, and it fills in the summary
 * fields only after the last surface fits.
 */
#include "library/d3d/d3d11/DdsTextureLayout.h"

#include <algorithm>

#include "library/image/BitmapDDS.h"
#include "library/image/TextureOperations.h"

namespace QEL {
namespace {

std::uint32_t U32(const std::uint8_t* p) {
  // The bytes are little-endian. The top byte is widened to unsigned before its shift, because a
  // value of 128 or more moved by 24 bits would run into the sign bit of int.
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint32_t kCubeFlag = 0x200;
constexpr std::uint32_t kAllFaces = 0xFC00;
constexpr std::uint32_t kVolumeFlag = 0x200000;
constexpr std::uint32_t kDimension2D = 3;
constexpr std::uint32_t kMiscCube = 0x4;

bool IsVideoFormat(std::int32_t format) { return format >= 106 && format <= 109; }

std::int32_t FullChain(std::int32_t width, std::int32_t height) {
  std::int32_t levels = 1;
  // The longer side decides: 256 by 64 gives 9 levels, from 256 down to 1.
  for (std::int32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

}  // namespace

DdsTextureLayout::Refusal DdsTextureLayout::Read(const BitmapDDS& payload) {
  width = height = mipLevels = arraySize = format = 0;
  cube = false;
  subresources.Clear();
  const Refusal refusal = ReadHeaders(payload);
  if (refusal != kAccepted) {
    width = height = mipLevels = arraySize = format = 0;
    cube = false;
    subresources.Clear();
  }
  return refusal;
}

DdsTextureLayout::Refusal DdsTextureLayout::ReadHeaders(const BitmapDDS& payload) {
  if (!payload.data || payload.dataSize <= 0) return kNoPayload;
  const std::uint8_t* h = payload.header;
  const std::int64_t w = U32(h + 12), hi = U32(h + 8);
  if (w < 1 || hi < 1 || w > kMaxSide || hi > kMaxSide) return kBadSize;
  const std::int64_t mips = std::max<std::uint32_t>(U32(h + 24), 1);
  if (mips > kMaxMipLevels || mips > FullChain(static_cast<std::int32_t>(w), static_cast<std::int32_t>(hi)))
    return kBadMipCount;
  std::int64_t slices = 1;
  std::int32_t f = 0;
  bool isCube = false;
  if (payload.hasDX10) {
    const std::uint8_t* x = payload.dx10Header;
    f = static_cast<std::int32_t>(std::min<std::uint32_t>(U32(x), 0x7FFFFFFF));
    if (U32(x + 4) != kDimension2D) return kNotTwoDimensional;
    slices = U32(x + 12);
    if (slices < 1 || slices > kMaxArraySize) return kBadArraySize;
    isCube = (U32(x + 8) & kMiscCube) != 0;
  } else {
    f = DdsFormatFromPixelFormat(h + 72);
    const std::uint32_t caps2 = U32(h + 108);
    if (caps2 & kVolumeFlag) return kVolume;
    if (caps2 & kCubeFlag) {
      if ((caps2 & kAllFaces) != kAllFaces) return kPartialCube;
      isCube = true;
    }
  }
  if (IsVideoFormat(f)) return kVideoFormat;
  if (f <= 0 || DdsBitsPerPixel(f) == 0) return kUnknownFormat;
  // Up to here a cube counts as one slice, and the array limit was tested on that count; 2 cubes
  // now become 12 slices, one per face.
  if (isCube) slices *= 6;
  // Every surface is summed before any is trusted, so that no mip of any slice lies
  // beyond the payload.
  std::int64_t offset = 0;
  for (std::int64_t s = 0; s < slices; ++s) {
    std::int32_t mw = static_cast<std::int32_t>(w), mh = static_cast<std::int32_t>(hi);
    for (std::int64_t m = 0; m < mips; ++m) {
      std::int32_t bytes = 0, row = 0;
      DdsSurfaceInfo(mw, mh, f, &bytes, &row);
      // The offset is 64-bit, so the sum cannot overflow before it is compared with the payload
      // size.
      if (bytes <= 0 || row <= 0 || offset + bytes > payload.dataSize) return kTruncated;
      subresources.Add(DdsSubresource{offset, row, bytes});
      offset += bytes;
      // A side stays at 1 while the other still shrinks: 8 by 2 goes to 4 by 1, 2 by 1 and 1 by 1.
      mw = std::max(mw / 2, 1);
      mh = std::max(mh / 2, 1);
    }
  }
  width = static_cast<std::int32_t>(w);
  height = static_cast<std::int32_t>(hi);
  mipLevels = static_cast<std::int32_t>(mips);
  arraySize = static_cast<std::int32_t>(slices);
  format = f;
  cube = isCube;
  return kAccepted;
}

}  // namespace QEL
