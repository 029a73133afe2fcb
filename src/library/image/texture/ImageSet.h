#pragma once
// A texture in memory: its description, its 2D images and the one pixel block that holds them.
#include <cstddef>
#include <cstdint>

#include "library/image/texture/TextureFlags.h"
#include "platform/win32/DxgiFormat.h"

namespace QEL {

constexpr std::uint32_t TextureMiscCube = 0x4;
constexpr std::uint32_t TextureMisc2AlphaModeMask = 0x7;
constexpr std::int32_t TextureDimension1D = 2;
constexpr std::int32_t TextureDimension2D = 3;
constexpr std::int32_t TextureDimension3D = 4;
constexpr std::size_t NoImageIndex = ~std::size_t(0);

struct ImageMetadata {
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t depth = 0;
  std::size_t arraySize = 0;  // cube faces count 6 each
  std::size_t mipLevels = 0;
  std::uint32_t miscFlags = 0;
  std::uint32_t miscFlags2 = 0;  // bits 0 to 2: the DDS alpha mode
  DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
  std::int32_t dimension = 0;

  bool IsCubemap() const { return (miscFlags & TextureMiscCube) != 0; }
  // NoImageIndex when the image does not exist.
  std::size_t GetImageIndex(std::size_t mip, std::size_t item, std::size_t slice) const;
  // False when the layout does not fit 64 bits; a dimension other than 1D, 2D or 3D counts 0.
  bool CountImages(LayoutFlags flags, std::size_t& imageCount, std::size_t& pixelBytes) const;
  // The DDS file header (magic included) for this description; without a destination only
  // headerSize is given. Defined with the DDS reader and writer.
  HRESULT EncodeDdsHeader(DdsLoadFlags flags, void* destination, std::size_t capacity,
                          std::size_t& headerSize) const;
};

struct SubImage {
  std::size_t width = 0;
  std::size_t height = 0;
  DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
  std::size_t rowPitch = 0;
  std::size_t slicePitch = 0;
  std::uint8_t* pixels = nullptr;  // into the owner's pixel block
};

// The checks ImageSet::Initialize makes of a description; gives the mip count with 0 replaced
// by the full chain.
HRESULT CheckImageMetadata(const ImageMetadata& metadata, std::size_t& mipLevels);

// Lays the images of a texture out over a pixel block in set order; false when the block or
// the table is too small.
bool SetupSubImages(std::uint8_t* pixels, std::size_t pixelBytes, const ImageMetadata& metadata,
                    LayoutFlags flags, SubImage* images, std::size_t imageCount);

class ImageSet {
 public:
  ImageSet() = default;
  ImageSet(const ImageSet&) = delete;
  ImageSet& operator=(const ImageSet&) = delete;
  ~ImageSet();

  HRESULT Initialize(const ImageMetadata& metadata, LayoutFlags flags);
  HRESULT Initialize2D(DXGI_FORMAT format, std::size_t width, std::size_t height,
                       std::size_t arraySize, std::size_t mipLevels, LayoutFlags flags);
  // The layout of metadata in another format, for a conversion of imageCount images: released
  // again, with the failure, where the set does not come out with that many images.
  HRESULT InitializeConverted(const ImageMetadata& metadata, DXGI_FORMAT format, std::size_t imageCount);
  void Release();

  const SubImage* GetImage(std::size_t mip, std::size_t item, std::size_t slice) const;
  const SubImage* GetImages() const { return images_; }
  std::size_t GetImageCount() const { return imageCount_; }
  const ImageMetadata& GetMetadata() const { return metadata_; }
  std::uint8_t* GetPixels() const { return pixels_; }
  std::size_t GetPixelBytes() const { return pixelBytes_; }

 private:
  std::size_t imageCount_ = 0;
  std::size_t pixelBytes_ = 0;
  ImageMetadata metadata_;
  SubImage* images_ = nullptr;
  std::uint8_t* pixels_ = nullptr;
};

// An owned 16-byte-aligned buffer.
class ByteBlob {
 public:
  ByteBlob() = default;
  ByteBlob(const ByteBlob&) = delete;
  ByteBlob& operator=(const ByteBlob&) = delete;
  ~ByteBlob();

  HRESULT Allocate(std::size_t size);
  void Release();

  std::uint8_t* GetBuffer() const { return buffer_; }
  std::size_t GetSize() const { return size_; }

 private:
  std::uint8_t* buffer_ = nullptr;
  std::size_t size_ = 0;
};

// 16-byte-aligned blocks that report failure as null.
std::uint8_t* AllocateAligned(std::size_t bytes);
void FreeAligned(void* block);

}  // namespace QEL
