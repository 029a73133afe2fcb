/*
 * Expands BC1 to BC7 images into uncompressed ones. DecompressImages checks the arguments, settles
 * the target format, sets up the result and then hands each source and destination pair to
 * DecompressImage. That function picks a decoder by format, walks the 4x4 blocks, turns each into
 * 16 float pixels, converts them to the target's conventions and encodes the part that lies inside
 * the target. A failure after the result has been set up releases the whole set, so callers don't
 * receive a partly filled one.
 */
#include "library/image/texture/Decompress.h"

#include <algorithm>

#include "library/image/texture/BlockDecoders.h"
#include "library/image/texture/Convert.h"
#include "library/image/texture/FormatInfo.h"
#include "library/image/texture/ScanLine.h"

namespace QEL {

namespace {

using BlockDecoder = void (*)(const std::uint8_t* block, float pixels[16][4]);

// The BlockDecoder signature has no parameter for signedness, so this and the following wrappers
// fix that argument and let every format share one function pointer type.
void DecodeBC4Unsigned(const std::uint8_t* block, float pixels[16][4]) {
  DecodeBC4Block(block, false, pixels);
}
void DecodeBC4Signed(const std::uint8_t* block, float pixels[16][4]) {
  DecodeBC4Block(block, true, pixels);
}
void DecodeBC5Unsigned(const std::uint8_t* block, float pixels[16][4]) {
  DecodeBC5Block(block, false, pixels);
}
void DecodeBC5Signed(const std::uint8_t* block, float pixels[16][4]) {
  DecodeBC5Block(block, true, pixels);
}
void DecodeBC6HUnsigned(const std::uint8_t* block, float pixels[16][4]) {
  DecodeBC6HBlock(block, false, pixels);
}
void DecodeBC6HSigned(const std::uint8_t* block, float pixels[16][4]) {
  DecodeBC6HBlock(block, true, pixels);
}

// The decoder of a block format and its block size; typeless formats decode as unsigned.
bool FindDecoder(DXGI_FORMAT format, BlockDecoder& decoder, std::size_t& blockBytes) {
  // The sRGB variants share the decoder of their UNORM format; the difference matters only later,
  // when DecompressImage passes the source format to ConvertRow. The outputs are left untouched
  // when the function returns false.
  switch (format) {
    case DXGI_FORMAT_BC1_TYPELESS:
    case DXGI_FORMAT_BC1_UNORM:
    case DXGI_FORMAT_BC1_UNORM_SRGB:
      // BC1 and BC4 pack 16 pixels into 8 bytes, the other block formats into 16. A wrong size
      // here would make DecompressImage step to the wrong block.
      decoder = DecodeBC1Block, blockBytes = 8;
      return true;
    case DXGI_FORMAT_BC2_TYPELESS:
    case DXGI_FORMAT_BC2_UNORM:
    case DXGI_FORMAT_BC2_UNORM_SRGB:
      decoder = DecodeBC2Block, blockBytes = 16;
      return true;
    case DXGI_FORMAT_BC3_TYPELESS:
    case DXGI_FORMAT_BC3_UNORM:
    case DXGI_FORMAT_BC3_UNORM_SRGB:
      decoder = DecodeBC3Block, blockBytes = 16;
      return true;
    case DXGI_FORMAT_BC4_TYPELESS:
    case DXGI_FORMAT_BC4_UNORM:
      decoder = DecodeBC4Unsigned, blockBytes = 8;
      return true;
    case DXGI_FORMAT_BC4_SNORM:
      decoder = DecodeBC4Signed, blockBytes = 8;
      return true;
    case DXGI_FORMAT_BC5_TYPELESS:
    case DXGI_FORMAT_BC5_UNORM:
      decoder = DecodeBC5Unsigned, blockBytes = 16;
      return true;
    case DXGI_FORMAT_BC5_SNORM:
      decoder = DecodeBC5Signed, blockBytes = 16;
      return true;
    case DXGI_FORMAT_BC6H_TYPELESS:
    case DXGI_FORMAT_BC6H_UF16:
      decoder = DecodeBC6HUnsigned, blockBytes = 16;
      return true;
    case DXGI_FORMAT_BC6H_SF16:
      decoder = DecodeBC6HSigned, blockBytes = 16;
      return true;
    case DXGI_FORMAT_BC7_TYPELESS:
    case DXGI_FORMAT_BC7_UNORM:
    case DXGI_FORMAT_BC7_UNORM_SRGB:
      decoder = DecodeBC7Block, blockBytes = 16;
      return true;
    default:
      return false;
  }
}

// The format whose conventions the decoded values follow (typeless as unsigned).
DXGI_FORMAT DecodedSourceFormat(DXGI_FORMAT format) {
  // The typeless choices must agree with FindDecoder, which decodes them as unsigned; sRGB and
  // signed formats pass through unchanged so that their meaning reaches ConvertRow.
  switch (format) {
    case DXGI_FORMAT_BC1_TYPELESS:
      return DXGI_FORMAT_BC1_UNORM;
    case DXGI_FORMAT_BC2_TYPELESS:
      return DXGI_FORMAT_BC2_UNORM;
    case DXGI_FORMAT_BC3_TYPELESS:
      return DXGI_FORMAT_BC3_UNORM;
    case DXGI_FORMAT_BC4_TYPELESS:
      return DXGI_FORMAT_BC4_UNORM;
    case DXGI_FORMAT_BC5_TYPELESS:
      return DXGI_FORMAT_BC5_UNORM;
    case DXGI_FORMAT_BC6H_TYPELESS:
      return DXGI_FORMAT_BC6H_UF16;
    case DXGI_FORMAT_BC7_TYPELESS:
      return DXGI_FORMAT_BC7_UNORM;
    default:
      return format;
  }
}

}  // namespace

// Keeps the channel count, signedness and sRGB marking of the block format where an 8-bit target
// can hold them; BC6H goes to 32-bit float because its values are HDR. DecompressImages treats
// DXGI_FORMAT_UNKNOWN from here as a failure.
DXGI_FORMAT GetDefaultDecompressedFormat(DXGI_FORMAT format) {
  switch (format) {
    case DXGI_FORMAT_BC1_TYPELESS:
    case DXGI_FORMAT_BC1_UNORM:
    case DXGI_FORMAT_BC2_TYPELESS:
    case DXGI_FORMAT_BC2_UNORM:
    case DXGI_FORMAT_BC3_TYPELESS:
    case DXGI_FORMAT_BC3_UNORM:
    case DXGI_FORMAT_BC7_TYPELESS:
    case DXGI_FORMAT_BC7_UNORM:
      return DXGI_FORMAT_R8G8B8A8_UNORM;
    case DXGI_FORMAT_BC1_UNORM_SRGB:
    case DXGI_FORMAT_BC2_UNORM_SRGB:
    case DXGI_FORMAT_BC3_UNORM_SRGB:
    case DXGI_FORMAT_BC7_UNORM_SRGB:
      return DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    case DXGI_FORMAT_BC4_TYPELESS:
    case DXGI_FORMAT_BC4_UNORM:
      return DXGI_FORMAT_R8_UNORM;
    case DXGI_FORMAT_BC4_SNORM:
      return DXGI_FORMAT_R8_SNORM;
    case DXGI_FORMAT_BC5_TYPELESS:
    case DXGI_FORMAT_BC5_UNORM:
      return DXGI_FORMAT_R8G8_UNORM;
    case DXGI_FORMAT_BC5_SNORM:
      return DXGI_FORMAT_R8G8_SNORM;
    case DXGI_FORMAT_BC6H_TYPELESS:
    case DXGI_FORMAT_BC6H_UF16:
    case DXGI_FORMAT_BC6H_SF16:
      return DXGI_FORMAT_R32G32B32A32_FLOAT;
    default:
      return DXGI_FORMAT_UNKNOWN;
  }
}

// Works on caller-supplied memory and doesn't compare the two image sizes; DecompressImages does
// that before calling.
HRESULT DecompressImage(const SubImage& compressed, const SubImage& target) {
  if (!compressed.pixels || !target.pixels) return E_POINTER;
  const std::uint32_t bits = GetFormatBitsPerPixel(target.format);
  if (bits == 0) return E_FAIL;
  // Target positions are computed in whole bytes, and below 8 bits a block column can start inside
  // one: at 1 bit per pixel, x = 4 is bit 4 of byte 0.
  if (bits < 8) return HRESULT_ERROR_NOT_SUPPORTED;
  BlockDecoder decoder = nullptr;
  std::size_t blockBytes = 0;
  if (!FindDecoder(compressed.format, decoder, blockBytes)) return HRESULT_ERROR_NOT_SUPPORTED;
  const DXGI_FORMAT source = DecodedSourceFormat(compressed.format);
  // The packed formats hold two pixels in one element of the stated size.
  const bool pairs = target.format == DXGI_FORMAT_R8G8_B8G8_UNORM ||
                     target.format == DXGI_FORMAT_G8R8_G8B8_UNORM ||
                     target.format == DXGI_FORMAT_YUY2 || target.format == DXGI_FORMAT_Y210 ||
                     target.format == DXGI_FORMAT_Y216;
  // YUY2 is listed with 32 bits for a pair, so one pixel counts 16 and x = 4 starts at byte 8
  // rather than 16.
  const std::size_t pixelBits = pairs ? bits / 2 : bits;
  const std::uint8_t* band = compressed.pixels;
  // One compressed row pitch covers a row of blocks, so the pointer moves one pitch while y moves
  // four pixel rows.
  for (std::size_t y = 0; y < compressed.height; y += 4, band += compressed.rowPitch) {
    const std::uint8_t* block = band;
    // The second condition ends the band when a whole block no longer fits in the row pitch, which
    // keeps the decoder from reading past the row.
    for (std::size_t x = 0;
         x < compressed.width && std::size_t(block - band) + blockBytes <= compressed.rowPitch;
         x += 4, block += blockBytes) {
      // A block always yields 16 pixels, even at the right and bottom edges; the surplus is
      // dropped when the rows are encoded.
      float decoded[16][4];
      decoder(block, decoded);
      FloatPixel pixels[16];
      for (int i = 0; i < 16; ++i)
        pixels[i] = {decoded[i][0], decoded[i][1], decoded[i][2], decoded[i][3]};
      // The block is contiguous, so it's converted as a single row of 16 pixels, once, before
      // being split into rows of four for encoding.
      ConvertRow(pixels, 16, target.format, source, FilterDefault);
      // Clips the block to the target: for height 10, the block at y = 8 writes min(4, 2) = 2
      // rows. Testing y first keeps the unsigned subtraction from wrapping.
      const std::size_t rows = y < target.height ? std::min<std::size_t>(4, target.height - y) : 0;
      const std::size_t columns = x < target.width ? std::min<std::size_t>(4, target.width - x) : 0;
      const std::size_t column = x * pixelBits / 8;
      for (std::size_t row = 0; row < rows; ++row) {
        // The offset is tested first because rowPitch - column is unsigned and would wrap to a
        // huge size; the difference tells EncodeRow how many bytes remain in the row.
        if (column >= target.rowPitch ||
            !EncodeRow(target.pixels + (y + row) * target.rowPitch + column,
                       target.rowPitch - column, target.format, pixels + row * 4, columns, 0.0f))
          return E_FAIL;
      }
    }
  }
  return S_OK;
}

HRESULT DecompressImages(const SubImage* images, std::size_t count, const ImageMetadata& metadata,
                         DXGI_FORMAT target, ImageSet& result) {
  if (!images || count == 0) return E_INVALIDARG;
  if (!IsCompressedFormat(metadata.format)) return E_INVALIDARG;
  // DXGI_FORMAT_UNKNOWN asks for the default. The numeric ranges below leave out the block formats
  // 70 to 84 and 94 to 99, so a compressed target ends in E_INVALIDARG.
  if (target == DXGI_FORMAT_UNKNOWN) {
    target = GetDefaultDecompressedFormat(images[0].format);
    if (target == DXGI_FORMAT_UNKNOWN) return E_FAIL;
  } else if ((target >= 1 && target <= 69) || (target >= 85 && target <= 93) ||
             (target >= 100 && target <= 190)) {
    // Passing true also rejects the partly typeless depth and stencil formats such as 21 and 46.
    if (IsTypelessFormat(target, true) || IsPlanarFormat(target))
      return HRESULT_ERROR_NOT_SUPPORTED;
  } else {
    return E_INVALIDARG;
  }
  // The argument checks above return with result untouched; from here on its former contents are
  // given up, even if a later step fails.
  result.Release();
  HRESULT hr = result.InitializeConverted(metadata, target, count);
  if (FAILED(hr)) return hr;
  for (std::size_t i = 0; i < count; ++i) {
    const SubImage& destination = result.GetImages()[i];
    // Sources and destinations are paired by index, so images must follow the order of the set
    // built from metadata. Sizes are compared here because DecompressImage would silently clip a
    // mismatch.
    if (!IsCompressedFormat(images[i].format) || images[i].width != destination.width ||
        images[i].height != destination.height) {
      result.Release();
      return E_FAIL;
    }
    hr = DecompressImage(images[i], destination);
    if (FAILED(hr)) {
      result.Release();
      return hr;
    }
  }
  return S_OK;
}

}  // namespace QEL
