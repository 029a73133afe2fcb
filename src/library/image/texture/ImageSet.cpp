/*
 * Describes, lays out and owns textures held as one 16-byte-aligned pixel block plus a table of 2D
 * images that point into it. ImageSet::Initialize runs the steps in order: CheckImageMetadata
 * settles the mip count, CountImages sizes block and table, both are allocated, and SetupSubImages
 * fills the table. CountImages, SetupSubImages and GetImageIndex walk the levels separately and
 * have to agree on order: one whole mip chain after another for arrays, all slices of a level
 * before the next level for volumes. Image pointers last until the set is released or initialized
 * again.
 */
#include "library/image/texture/ImageSet.h"

#include <new>

#include "library/image/texture/FormatInfo.h"

namespace QEL {

namespace {

std::size_t Halve(std::size_t size) { return size > 1 ? size / 2 : 1; }

// Adds 3 and clears the low two bits, so 5 becomes 8 while 8 stays 8.
std::size_t RoundUp4(std::size_t size) { return (size + 3) & ~std::size_t(3); }

// The builtin reports overflow as true and stores the wrapped product anyway, so a caller must
// drop the result when this returns false.
bool MultiplyFits(std::size_t a, std::size_t b, std::size_t& result) {
  return !__builtin_mul_overflow(a, b, &result);
}

bool AddFits(std::size_t a, std::size_t b, std::size_t& result) {
  return !__builtin_add_overflow(a, b, &result);
}

}  // namespace

// A request for 0 bytes becomes 1, so that null means failure alone. The block has to go back
// through FreeAligned, because memory from the aligned operator new needs the matching aligned
// delete.
std::uint8_t* AllocateAligned(std::size_t bytes) {
  return static_cast<std::uint8_t*>(
      ::operator new(bytes == 0 ? 1 : bytes, std::align_val_t(16), std::nothrow));
}

void FreeAligned(void* block) {
  if (block) ::operator delete(block, std::align_val_t(16));
}

std::size_t ImageMetadata::GetImageIndex(std::size_t mip, std::size_t item,
                                         std::size_t slice) const {
  if (mip >= mipLevels) return NoImageIndex;
  switch (dimension) {
    case TextureDimension1D:
    case TextureDimension2D:
      if (slice != 0 || item >= arraySize) return NoImageIndex;
      return mip + item * mipLevels;
    case TextureDimension3D: {
      if (item != 0) return NoImageIndex;
      std::size_t index = 0;
      // Depth halves with each level, so the slices of all earlier levels are summed. With depth 4
      // the levels hold 4, 2 and 1 slices, and slice 1 of mip 1 gets index 4 + 1 = 5.
      std::size_t levelDepth = depth;
      for (std::size_t level = 0; level < mip; ++level) {
        index += levelDepth;
        levelDepth = Halve(levelDepth);
      }
      if (slice >= levelDepth) return NoImageIndex;
      return index + slice;
    }
    default:
      return NoImageIndex;
  }
}

bool ImageMetadata::CountImages(LayoutFlags flags, std::size_t& imageCount,
                                std::size_t& pixelBytes) const {
  imageCount = 0;
  pixelBytes = 0;
  // The sums stay in locals until the end, so both outputs are still 0 when an overflow returns
  // false midway.
  std::size_t count = 0;
  std::size_t bytes = 0;
  switch (dimension) {
    case TextureDimension1D:
    case TextureDimension2D: {
      // Every array item has the same chain, so one chain is summed and multiplied.
      std::size_t w = width;
      std::size_t h = height;
      std::size_t chainBytes = 0;
      for (std::size_t level = 0; level < mipLevels; ++level) {
        // Rounding starts from the already rounded size of the level above, not from the base
        // size: a width of 10 gives 12, then 6 rounded to 8, then 4. SetupSubImages repeats these
        // steps, and changing only one of the two would make block size and placement disagree.
        if (flags & LayoutBlockAlignedMips) {
          w = RoundUp4(w);
          h = RoundUp4(h);
        }
        std::size_t rowPitch = 0;
        std::size_t slicePitch = 0;
        if (!GetRowAndSlicePitch(format, w, h, rowPitch, slicePitch, flags) ||
            !AddFits(chainBytes, slicePitch, chainBytes))
          return false;
        w = Halve(w);
        h = Halve(h);
      }
      if (!MultiplyFits(arraySize, mipLevels, count) || !MultiplyFits(arraySize, chainBytes, bytes))
        return false;
      break;
    }
    case TextureDimension3D: {
      std::size_t w = width;
      std::size_t h = height;
      std::size_t d = depth;
      for (std::size_t level = 0; level < mipLevels; ++level) {
        std::size_t rowPitch = 0;
        std::size_t slicePitch = 0;
        std::size_t levelBytes = 0;
        if (!GetRowAndSlicePitch(format, w, h, rowPitch, slicePitch, flags) ||
            !MultiplyFits(slicePitch, d, levelBytes) || !AddFits(bytes, levelBytes, bytes) ||
            !AddFits(count, d, count))
          return false;
        w = Halve(w);
        h = Halve(h);
        d = Halve(d);
      }
      break;
    }
    default:
      return true;
  }
  imageCount = count;
  pixelBytes = bytes;
  return true;
}

bool SetupSubImages(std::uint8_t* pixels, std::size_t pixelBytes, const ImageMetadata& metadata,
                    LayoutFlags flags, SubImage* images, std::size_t imageCount) {
  if (!pixels || !images || imageCount == 0) return false;
  std::size_t offset = 0;
  std::size_t index = 0;
  // Puts the next image at the running offset and moves on. Each slice is checked against the
  // space left before the offset advances, so the offset cannot pass pixelBytes and the
  // subtraction cannot wrap. Entries placed before a failure stay filled.
  auto place = [&](std::size_t w, std::size_t h) {
    std::size_t rowPitch = 0;
    std::size_t slicePitch = 0;
    if (index >= imageCount ||
        !GetRowAndSlicePitch(metadata.format, w, h, rowPitch, slicePitch, flags) ||
        slicePitch > pixelBytes - offset)
      return false;
    SubImage& image = images[index++];
    image.width = w;
    image.height = h;
    image.format = metadata.format;
    image.rowPitch = rowPitch;
    image.slicePitch = slicePitch;
    image.pixels = pixels + offset;
    offset += slicePitch;
    return true;
  };
  switch (metadata.dimension) {
    case TextureDimension1D:
    case TextureDimension2D:
      for (std::size_t item = 0; item < metadata.arraySize; ++item) {
        std::size_t w = metadata.width;
        std::size_t h = metadata.height;
        for (std::size_t level = 0; level < metadata.mipLevels; ++level) {
          if (flags & LayoutBlockAlignedMips) {
            w = RoundUp4(w);
            h = RoundUp4(h);
          }
          if (!place(w, h)) return false;
          w = Halve(w);
          h = Halve(h);
        }
      }
      return true;
    case TextureDimension3D: {
      std::size_t w = metadata.width;
      std::size_t h = metadata.height;
      std::size_t d = metadata.depth;
      for (std::size_t level = 0; level < metadata.mipLevels; ++level) {
        for (std::size_t slice = 0; slice < d; ++slice)
          if (!place(w, h)) return false;
        w = Halve(w);
        h = Halve(h);
        d = Halve(d);
      }
      return true;
    }
    default:
      return false;
  }
}

// The mip count is written only after the format checks pass, so a caller must not read it when
// the format is refused.
HRESULT CheckImageMetadata(const ImageMetadata& metadata, std::size_t& mipLevels) {
  if (!IsValidFormat(metadata.format)) return E_INVALIDARG;
  if (IsPalettizedFormat(metadata.format)) return HRESULT_ERROR_NOT_SUPPORTED;
  mipLevels = metadata.mipLevels;
  switch (metadata.dimension) {
    case TextureDimension1D:
      if (metadata.width == 0 || metadata.height != 1 || metadata.depth != 1 ||
          metadata.arraySize == 0 || !ValidateMipLevels(metadata.width, 1, mipLevels))
        return E_INVALIDARG;
      return S_OK;
    // The array size counts faces, so a cubemap needs a multiple of 6: 12 means two cubes and 8 is
    // refused.
    case TextureDimension2D:
      if (metadata.width == 0 || metadata.height == 0 || metadata.depth != 1 ||
          metadata.arraySize == 0 || (metadata.IsCubemap() && metadata.arraySize % 6 != 0) ||
          !ValidateMipLevels(metadata.width, metadata.height, mipLevels))
        return E_INVALIDARG;
      return S_OK;
    case TextureDimension3D:
      if (metadata.width == 0 || metadata.height == 0 || metadata.depth == 0 ||
          metadata.arraySize != 1 ||
          !ValidateMipLevels3D(metadata.width, metadata.height, metadata.depth, mipLevels))
        return E_INVALIDARG;
      return S_OK;
    default:
      return HRESULT_ERROR_NOT_SUPPORTED;
  }
}

ImageSet::~ImageSet() { Release(); }

// The count check catches a description that expands differently from the caller's images: one 4
// by 4 item with mipLevels 0 is laid out as 3 images, so an imageCount of 1 fails.
HRESULT ImageSet::InitializeConverted(const ImageMetadata& metadata, DXGI_FORMAT format, std::size_t imageCount) {
  ImageMetadata converted = metadata;
  converted.format = format;
  const HRESULT hr = Initialize(converted, LayoutNone);
  if (FAILED(hr)) return hr;
  if (imageCount_ != imageCount) {
    Release();
    return E_FAIL;
  }
  if (!images_) {
    Release();
    return E_POINTER;
  }
  return S_OK;
}

HRESULT ImageSet::Initialize(const ImageMetadata& requested, LayoutFlags flags) {
  // The request may be this set's own description, which Release clears.
  const ImageMetadata metadata = requested;
  Release();
  std::size_t mipLevels = 0;
  const HRESULT hr = CheckImageMetadata(metadata, mipLevels);
  if (FAILED(hr)) return hr;
  metadata_ = metadata;
  // The resolved count must be stored before CountImages, which loops over mipLevels and would
  // find no images for a request of 0.
  metadata_.mipLevels = mipLevels;
  std::size_t imageCount = 0;
  std::size_t pixelBytes = 0;
  if (!metadata_.CountImages(flags, imageCount, pixelBytes) || imageCount == 0) {
    Release();
    return E_INVALIDARG;
  }
  // Both allocations are tried before either is checked. Release accepts a null in either place,
  // so one failure still frees the other block.
  images_ = new (std::nothrow) SubImage[imageCount]();
  pixels_ = AllocateAligned(pixelBytes);
  if (!images_ || !pixels_) {
    Release();
    return E_OUTOFMEMORY;
  }
  imageCount_ = imageCount;
  pixelBytes_ = pixelBytes;
  if (!SetupSubImages(pixels_, pixelBytes_, metadata_, flags, images_, imageCount_)) {
    Release();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT ImageSet::Initialize2D(DXGI_FORMAT format, std::size_t width, std::size_t height,
                               std::size_t arraySize, std::size_t mipLevels, LayoutFlags flags) {
  // The old contents go first, so the set is empty even when the arguments are refused below.
  Release();
  if (!IsValidFormat(format) || width == 0 || height == 0 || arraySize == 0) return E_INVALIDARG;
  if (IsPalettizedFormat(format)) return HRESULT_ERROR_NOT_SUPPORTED;
  if (!ValidateMipLevels(width, height, mipLevels)) return E_INVALIDARG;
  ImageMetadata metadata;
  metadata.width = width;
  metadata.height = height;
  metadata.depth = 1;
  metadata.arraySize = arraySize;
  metadata.mipLevels = mipLevels;
  metadata.format = format;
  metadata.dimension = TextureDimension2D;
  return Initialize(metadata, flags);
}

// Everything returns to its default state, which makes a second call harmless and lets GetImage
// answer null afterwards.
void ImageSet::Release() {
  delete[] images_;
  images_ = nullptr;
  FreeAligned(pixels_);
  pixels_ = nullptr;
  imageCount_ = 0;
  pixelBytes_ = 0;
  metadata_ = ImageMetadata();
}

const SubImage* ImageSet::GetImage(std::size_t mip, std::size_t item, std::size_t slice) const {
  if (!images_ || mip >= metadata_.mipLevels || metadata_.dimension < TextureDimension1D)
    return nullptr;
  // NoImageIndex is the largest size_t, so the comparison with imageCount_ turns it into null as
  // well.
  const std::size_t index = metadata_.GetImageIndex(mip, item, slice);
  if (index >= imageCount_) return nullptr;
  return &images_[index];
}

ByteBlob::~ByteBlob() { Release(); }

// The old buffer is freed before the size is looked at, and size_ is set only on success, so a
// failed call leaves an empty blob.
HRESULT ByteBlob::Allocate(std::size_t size) {
  Release();
  if (size == 0) return E_INVALIDARG;
  buffer_ = AllocateAligned(size);
  if (!buffer_) return E_OUTOFMEMORY;
  size_ = size;
  return S_OK;
}

void ByteBlob::Release() {
  FreeAligned(buffer_);
  buffer_ = nullptr;
  size_ = 0;
}

}  // namespace QEL
