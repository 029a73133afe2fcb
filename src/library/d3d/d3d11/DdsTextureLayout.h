#pragma once
// Where the texels of every subresource of a DDS payload lie, read from its headers and
// checked against its bytes before the renderer creates or uploads anything. Subresources
// are in Direct3D order (slice by slice, each with all its mips), which is also the order
// of a DDS file's surfaces, so each one starts where the previous one ends.
#include <cstdint>

#include "library/core/Array.h"

namespace QEL {

class BitmapDDS;

struct DdsSubresource {
  std::int64_t offset = 0;
  std::int32_t rowPitch = 0;
  std::int32_t slicePitch = 0;
};

struct DdsTextureLayout {
  static constexpr std::int32_t kMaxMipLevels = 15;
  static constexpr std::int32_t kMaxArraySize = 2048;
  static constexpr std::int32_t kMaxSide = 16384;

  enum Refusal : std::int32_t {
    kAccepted = 0,
    kNoPayload,
    kBadSize,
    kBadMipCount,
    kUnknownFormat,
    kVideoFormat,
    kNotTwoDimensional,
    kVolume,
    kPartialCube,
    kBadArraySize,
    kTruncated,
  };

  // The layout of the payload, or the reason it cannot be uploaded as a whole; on refusal
  // the layout is left empty.
  Refusal Read(const BitmapDDS& payload);

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t mipLevels = 0;
  // Slices of the texture: six per cube.
  std::int32_t arraySize = 0;
  std::int32_t format = 0;
  bool cube = false;
  Array<DdsSubresource> subresources;

 private:
  Refusal ReadHeaders(const BitmapDDS& payload);
};

}  // namespace QEL
