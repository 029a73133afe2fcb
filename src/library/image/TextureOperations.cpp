/*
 * Turns bitmap pixels or DDS payloads into image sets, runs them through the texture library and
 * packs the result as DDS bytes again. Operations that take a mutable set end in Replace, which
 * frees the input whether or not the step worked, and they give null for a null set, so calls can
 * be chained and checked once at the end. The metadata is the caller's separate copy and changes
 * only after a step has succeeded. The functions at the end need no image set: they work out
 * surface sizes and formats from numeric DXGI values alone.
 */
#include "library/image/TextureOperations.h"

#include <cstring>
#include <new>

#include "library/core/JobScheduler.h"
#include "library/core/MemoryStream.h"
#include "library/image/Bitmap.h"
#include "library/image/BitmapDDS.h"
#include "library/image/texture/Convert.h"
#include "library/image/texture/DdsMemory.h"
#include "library/image/texture/Decompress.h"
#include "library/image/texture/FormatInfo.h"
#include "library/image/texture/ImageSet.h"
#include "library/image/texture/Resize.h"
#include "platform/bc7/BC7Compressor.h"

namespace QEL {

namespace {

// Null is accepted, so failure paths can pass a set whose allocation failed.
void Discard(ImageSet* set) {
  if (!set) return;
  set->Release();
  delete set;
}

// Takes the place of the consumed set, or discards both on failure.
ImageSet* Replace(ImageSet* set, ImageSet* made, HRESULT result) {
  // The input goes in both outcomes, so the caller's old pointer is dead after the call and only
  // the returned one may be used.
  Discard(set);
  if (FAILED(result)) {
    Discard(made);
    return nullptr;
  }
  return made;
}

// Reads a little-endian value at any alignment. The top byte is made unsigned before the shift,
// because 0xFF << 24 does not fit a signed int; the bytes 00 00 00 FF give 0xFF000000.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

ImageSet* ImageSetFromBitmap(const Bitmap& bitmap, ImageMetadata& metadata) {
  if ((bitmap.GetType() != RGBA8 && bitmap.GetType() != RGBA8DDS) || !bitmap.GetPixels()) return nullptr;
  auto* set = new (std::nothrow) ImageSet;
  if (!set) return nullptr;
  std::size_t w = static_cast<std::size_t>(bitmap.GetWidth()), h = static_cast<std::size_t>(bitmap.GetHeight());
  if (FAILED(set->Initialize2D(DXGI_FORMAT_B8G8R8A8_UNORM, w, h, 1, 1, LayoutNone)) || set->GetImageCount() < 1) {
    delete set;
    return nullptr;
  }
  const SubImage& image = set->GetImages()[0];
  // One copy of the whole slice works only while the bitmap's rows have the same pitch and order
  // as the image's; padding on either side would call for a copy row by row.
  std::memcpy(image.pixels, bitmap.GetPixels(), image.slicePitch);
  metadata = ImageMetadata{};
  metadata.width = w;
  metadata.height = h;
  metadata.depth = 1;
  metadata.arraySize = 1;
  metadata.mipLevels = 1;
  metadata.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  metadata.dimension = TextureDimension2D;
  return set;
}

// Rebuilds the DDS file in memory, since the library loads whole files: magic, header, the DX10
// header if there is one, then the surfaces. The caller's metadata is written only once the load
// has succeeded.
ImageSet* ImageSetFromDds(const BitmapDDS& payload, ImageMetadata& metadata) {
  if (!payload.data || payload.dataSize <= 0) return nullptr;
  // Both sizes include the four magic bytes, so the DX10 header starts at DdsHeaderBytes and the
  // surfaces at headerBytes.
  const std::size_t headerBytes = payload.hasDX10 ? DdsHeaderDx10Bytes : DdsHeaderBytes;
  const std::size_t size = headerBytes + static_cast<std::size_t>(payload.dataSize);
  auto* file = new (std::nothrow) std::uint8_t[size];
  if (!file) return nullptr;
  const std::uint32_t magic = DdsMagic;
  std::memcpy(file, &magic, 4);
  std::memcpy(file + 4, payload.header, BitmapDDS::kHeaderSize);
  if (payload.hasDX10) std::memcpy(file + DdsHeaderBytes, payload.dx10Header, BitmapDDS::kDX10HeaderSize);
  std::memcpy(file + headerBytes, payload.data, static_cast<std::size_t>(payload.dataSize));
  auto* set = new (std::nothrow) ImageSet;
  ImageMetadata read;
  const bool loaded = set && SUCCEEDED(LoadDdsFromMemory(file, size, DdsLoadNone, &read, *set));
  delete[] file;
  if (!loaded) {
    Discard(set);
    return nullptr;
  }
  metadata = read;
  return set;
}

// Never compresses: a block format as the target becomes its 8-bit RGBA counterpart.
ImageSet* ImageSetConvert(ImageSet* set, ImageMetadata* metadata, DXGI_FORMAT target) {
  if (!set || !metadata) return nullptr;
  if (IsCompressedFormat(target))
    target = IsSrgbFormat(target) ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
  // Compared after the substitution above: asking for a UNORM block format on a set that is
  // already R8G8B8A8_UNORM does no work and returns the same set.
  if (target == metadata->format) return set;
  auto* made = new (std::nothrow) ImageSet;
  if (!made) return Replace(set, nullptr, E_OUTOFMEMORY);
  HRESULT result =
      ConvertImages(set->GetImages(), set->GetImageCount(), *metadata, target, FilterDefault, 0.5f, *made);
  if (SUCCEEDED(result)) metadata->format = made->GetMetadata().format;
  return Replace(set, made, result);
}

ImageSet* ImageSetDecompress(ImageSet* set, ImageMetadata* metadata) {
  if (!set || !metadata) return nullptr;
  if (!IsCompressedFormat(metadata->format)) return set;
  auto* made = new (std::nothrow) ImageSet;
  if (!made) return Replace(set, nullptr, E_OUTOFMEMORY);
  // DXGI_FORMAT_UNKNOWN leaves the output format to the library, which is why the caller's
  // metadata takes the format the result reports.
  HRESULT result = DecompressImages(set->GetImages(), set->GetImageCount(), *metadata, DXGI_FORMAT_UNKNOWN, *made);
  if (SUCCEEDED(result)) metadata->format = made->GetMetadata().format;
  return Replace(set, made, result);
}

ImageSet* ImageSetResize(ImageSet* set, ImageMetadata* metadata, std::int32_t width, std::int32_t height) {
  if (!set || !metadata || width < 2 || height < 2) return nullptr;
  auto* made = new (std::nothrow) ImageSet;
  if (!made) return Replace(set, nullptr, E_OUTOFMEMORY);
  HRESULT result = ResizeImages(set->GetImages(), set->GetImageCount(), *metadata, static_cast<std::size_t>(width),
                                static_cast<std::size_t>(height), FilterCubic, *made);
  // The level count is read back along with the size, since a count kept from the input could
  // index images the new set does not have.
  if (SUCCEEDED(result)) {
    metadata->width = made->GetMetadata().width;
    metadata->height = made->GetMetadata().height;
    metadata->mipLevels = made->GetMetadata().mipLevels;
  }
  return Replace(set, made, result);
}

ImageSet* ImageSetGenerateMipMaps(ImageSet* set, ImageMetadata* metadata) {
  if (!set || !metadata) return nullptr;
  auto* made = new (std::nothrow) ImageSet;
  if (!made) return Replace(set, nullptr, E_OUTOFMEMORY);
  // Zero leaves the number of levels to the library, so the count comes from the result.
  HRESULT result = GenerateMipMaps(set->GetImages(), set->GetImageCount(), *metadata, FilterDefault, 0, *made);
  if (SUCCEEDED(result)) metadata->mipLevels = made->GetMetadata().mipLevels;
  return Replace(set, made, result);
}

// Encodes image by image into a BC7 set laid out beforehand. The encoder reads 8-bit RGBA pixels
// as they lie, so the set must be converted to that layout before the call.
ImageSet* ImageSetCompressBC7(ImageSet* set, ImageMetadata* metadata) {
  if (!set || !metadata) return nullptr;
  // A copy, because the source format and level layout in the caller's metadata are still read
  // below.
  ImageMetadata target = *metadata;
  target.format = DXGI_FORMAT_BC7_UNORM;
  auto* made = new (std::nothrow) ImageSet;
  if (!made) return Replace(set, nullptr, E_OUTOFMEMORY);
  HRESULT result = made->Initialize(target, LayoutBlockAlignedMips);
  // The loop pairs source and destination by index, which needs equal counts.
  if (SUCCEEDED(result) && made->GetImageCount() != set->GetImageCount()) result = E_FAIL;
  bool alpha = FormatWithAlpha(metadata->format);
  bc7_enc_settings settings{};
  for (bool& mode : settings.mode_selection) mode = true;
  for (int& iterations : settings.refineIterations) iterations = 2;
  settings.skip_mode2 = true;
  settings.fastSkipTreshold_mode1 = 12;
  settings.fastSkipTreshold_mode3 = 8;
  // Mode 7 is a BC7 mode that stores alpha, so an opaque source gives it a threshold of zero and
  // is encoded with three channels.
  settings.fastSkipTreshold_mode7 = alpha ? 8 : 0;
  settings.mode45_channel0 = 0;
  settings.refineIterations_channel = 2;
  settings.channels = alpha ? 4 : 3;
  for (std::size_t i = 0; SUCCEEDED(result) && i < set->GetImageCount(); ++i) {
    const SubImage* source = &set->GetImages()[i];
    const SubImage& destination = made->GetImages()[i];
    // Holds the scaled pixels that source may point to, so it has to live until the level is
    // encoded.
    ImageSet resized;
    // A 2 by 2 level, for example, has a 4 by 4 destination, as the encoder works on whole 4 by 4
    // blocks.
    if (source->width != destination.width || source->height != destination.height) {
      // A level rounded up to whole blocks is made from the top level of its own array item.
      std::size_t item = 0;
      // Searches for the array item that image i belongs to. With two items of three levels each,
      // image 4 is level 1 of item 1, so it is scaled from the top of item 1 and not of item 0.
      for (std::size_t k = 0; k < metadata->arraySize; ++k)
        for (std::size_t m = 0; m < metadata->mipLevels; ++m)
          if (metadata->GetImageIndex(m, k, 0) == i) item = k;
      const SubImage* top = set->GetImage(0, item, 0);
      if (!top) {
        result = E_FAIL;
        break;
      }
      result = ResizeImage(*top, destination.width, destination.height, FilterDefault, resized);
      if (FAILED(result)) break;
      source = &resized.GetImages()[0];
    }
    rgba_surface surface{source->pixels, static_cast<std::int32_t>(source->width),
                         static_cast<std::int32_t>(source->height), static_cast<std::int32_t>(source->rowPitch)};
    if (!CompressBlocksBC7(&surface, destination.pixels, &settings)) result = E_FAIL;
  }
  if (SUCCEEDED(result)) {
    // The size is taken from the encoded top level because rounding to blocks may have enlarged
    // it. The level count stays valid, the image counts having been compared.
    metadata->format = DXGI_FORMAT_BC7_UNORM;
    metadata->width = made->GetImages()[0].width;
    metadata->height = made->GetImages()[0].height;
  }
  return Replace(set, made, result);
}

// Reads the set without consuming it; the caller owns both the set and the returned stream.
MemoryStream* ImageSetToDdsStream(const ImageSet* set, const ImageMetadata* metadata) {
  if (!set || !metadata) return nullptr;
  ByteBlob blob;
  if (FAILED(SaveDdsToMemory(set->GetImages(), set->GetImageCount(), *metadata, DdsLoadNone, blob))) return nullptr;
  auto* stream = new (std::nothrow) MemoryStream;
  if (stream && !stream->Write(blob.GetBuffer(), static_cast<std::int64_t>(blob.GetSize()))) {
    delete stream;
    stream = nullptr;
  }
  return stream;
}

Bitmap* ImageSetToBitmap(const ImageSet* set, const ImageMetadata* metadata) {
  MemoryStream* file = ImageSetToDdsStream(set, metadata);
  if (!file) return nullptr;
  file->SetPosition(0);
  // The bitmap's own pixel area is 16 by 16 whatever the set's size; the picture itself is only in
  // the payload.
  Bitmap* bitmap = Bitmap::CreateNew(RGBA8DDS, 16, 16);
  auto* payload = new (std::nothrow) BitmapDDS;
  bool ok = bitmap && payload && payload->ParseFile(*file);
  delete file;
  if (!ok) {
    delete payload;
    delete bitmap;
    return nullptr;
  }
  bitmap->SetDDS(payload);
  return bitmap;
}

// Only pixels the texture library can decode make a bitmap: a file whose surfaces it
// refuses is damaged or of a format nothing in the program could show.
Bitmap* Bitmap::LoadDds(MemoryStream& stream) {
  ImageMetadata metadata;
  auto* set = new (std::nothrow) ImageSet;
  if (!set) return nullptr;
  if (FAILED(LoadDdsFromMemory(stream.GetData(), static_cast<std::size_t>(stream.GetSize()), DdsLoadNone, &metadata,
                               *set))) {
    Discard(set);
    return nullptr;
  }
  // Decompression comes first so that the conversion starts from plain pixels. If it fails, the
  // null passes through ImageSetConvert to the check below.
  set = ImageSetDecompress(set, &metadata);
  set = ImageSetConvert(set, &metadata, DXGI_FORMAT_B8G8R8A8_UNORM);
  Bitmap* bitmap = nullptr;
  if (set && set->GetImageCount() > 0) {
    const SubImage& top = set->GetImages()[0];
    // Bitmap sizes are int32, so larger sides are refused before the casts could change them.
    if (top.width >= 1 && top.height >= 1 && top.width <= INT32_MAX && top.height <= INT32_MAX) {
      bitmap = CreateNew(RGBA8DDS, static_cast<std::int32_t>(top.width), static_cast<std::int32_t>(top.height));
      if (bitmap) std::memcpy(bitmap->GetPixels(), top.pixels, top.slicePitch);
    }
  }
  Discard(set);
  if (!bitmap) return nullptr;
  auto* payload = new (std::nothrow) BitmapDDS;
  // The stream is read a second time, from its start, so that the bitmap keeps the original
  // payload beside the decoded pixels.
  stream.SetPosition(0);
  if (!payload || !payload->ParseFile(stream)) {
    delete payload;
    delete bitmap;
    return nullptr;
  }
  bitmap->SetDDS(payload);
  return bitmap;
}

std::uint32_t DdsBitsPerPixel(std::int32_t f) {
  if (f < 1 || f > 115) return 0;
  if (f <= 4) return 128;
  if (f <= 8) return 96;
  if (f <= 22 || f == 102 || f == 108 || f == 109) return 64;
  if ((f >= 48 && f <= 59) || f == 85 || f == 86 || f == 114 || f == 115) return 16;
  if ((f >= 60 && f <= 65) || (f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99) ||
      (f >= 111 && f <= 113))
    return 8;
  if (f == 66) return 1;
  if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) return 4;
  if (f == 103 || f == 106 || f == 110) return 12;
  if (f == 104 || f == 105) return 24;
  // This also covers the packed formats 68, 69 and 107, where 32 bits hold two pixels;
  // DdsSurfaceInfo handles those before it consults this table.
  return 32;
}

// Works in 64 bits until the final clamp. For block formats rowBytes is the size of one row of
// blocks, not of pixels.
void DdsSurfaceInfo(std::int32_t width, std::int32_t height, std::int32_t f, std::int32_t* numBytes,
                    std::int32_t* rowBytes) {
  std::int64_t w = width, h = height, row, total;
  // Rounds up to whole blocks of four, with at least one for a positive side: 1 gives 1, 5 gives
  // 2.
  auto blocks = [](std::int64_t v) { return v <= 0 ? 0 : ((v + 3) / 4 > 1 ? (v + 3) / 4 : 1); };
  if ((f >= 70 && f <= 72) || (f >= 79 && f <= 81)) {
    // Eight bytes a block: 256 by 256 gives 64 * 8 = 512 bytes a row and 64 rows, 32768 in all.
    row = 8 * blocks(w);
    total = row * blocks(h);
  } else if ((f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99)) {
    row = 16 * blocks(w);
    total = row * blocks(h);
  } else if (f == 68 || f == 69 || f == 107) {
    // Two pixels share four bytes, so an odd width is rounded up: 5 pixels take 3 pairs, 12 bytes.
    row = ((w + 1) / 2) * 4;
    total = row * h;
  } else if (f == 108 || f == 109) {
    row = ((w + 1) / 2) * 8;
    total = row * h;
  } else if (f == 103 || f == 106) {
    // A full brightness plane followed by colour at half its size, rounded up: 5 by 5 has rows of
    // 6 bytes, 30 + 15 = 45 in all.
    row = ((w + 1) / 2) * 2;
    total = row * h + (row * h + 1) / 2;
  } else if (f == 104 || f == 105) {
    row = ((w + 1) / 2) * 4;
    total = row * h + (row * h + 1) / 2;
  } else if (f == 110) {
    row = (w + 3) / 4 * 4;
    total = row * h * 2;
  } else {
    // Bits are rounded up to whole bytes: 10 pixels of one bit take 2. An unknown format has 0
    // bits and so gives size 0.
    row = (w * DdsBitsPerPixel(f) + 7) / 8;
    total = row * h;
  }
  // Sizes no int32 holds saturate, so that a caller's bounds check fails instead of wrapping.
  auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v < 0 ? 0 : v); };
  // Either result may be left out by passing null.
  if (numBytes) *numBytes = clamp(total);
  if (rowBytes) *rowBytes = clamp(row);
}

std::int32_t DdsFormatFromPixelFormat(const std::uint8_t* p) {
  if (!p) return 0;
  // The structure's own size fills the first four bytes and is not checked.
  std::uint32_t flags = U32(p + 4), fourCC = U32(p + 8), bits = U32(p + 12);
  std::uint32_t r = U32(p + 16), g = U32(p + 20), b = U32(p + 24), a = U32(p + 28);
  auto masks = [&](std::uint32_t mr, std::uint32_t mg, std::uint32_t mb, std::uint32_t ma) {
    return r == mr && g == mg && b == mb && a == ma;
  };
  // The flag groups are tried in this order and the first that matches decides, so a header that
  // sets this flag is judged by its masks even if it also carries a four-character code.
  if (flags & 0x40) {
    if (bits == 32) {
      if (masks(0xff, 0xff00, 0xff0000, 0xff000000)) return 28;
      if (masks(0xff0000, 0xff00, 0xff, 0xff000000)) return 87;
      if (masks(0xff0000, 0xff00, 0xff, 0)) return 88;
      // Format 24 keeps red in the lowest ten bits, but common DDS writers swap the red and blue
      // masks for it, so the swapped form is the one recognised.
      if (masks(0x3ff00000, 0xffc00, 0x3ff, 0xc0000000)) return 24;
      if (masks(0xffff, 0xffff0000, 0, 0)) return 35;
      if (masks(0xffffffff, 0, 0, 0)) return 41;
    } else if (bits == 16) {
      if (masks(0x7c00, 0x3e0, 0x1f, 0x8000)) return 86;
      if (masks(0xf800, 0x7e0, 0x1f, 0)) return 85;
      if (masks(0xf00, 0xf0, 0xf, 0xf000)) return 115;
    }
    return 0;
  }
  if (flags & 0x20000) {
    if (bits == 8 && masks(0xff, 0, 0, 0)) return 61;
    if (bits == 16 && masks(0xffff, 0, 0, 0)) return 56;
    if (bits == 16 && masks(0xff, 0, 0, 0xff00)) return 49;
    return 0;
  }
  if (flags & 0x2) return bits == 8 ? 65 : 0;
  if (flags & 0x80000) {
    if (bits == 16 && masks(0xff, 0xff00, 0, 0)) return 51;
    if (bits == 32 && masks(0xff, 0xff00, 0xff0000, 0xff000000)) return 31;
    if (bits == 32 && masks(0xffff, 0xffff0000, 0, 0)) return 37;
    return 0;
  }
  if (flags & 0x4) {
    // Packs the letters in the byte order U32 reads, so "DXT1" becomes 0x31545844.
    auto code = [](const char* n) {
      return static_cast<std::uint32_t>(n[0] | n[1] << 8 | n[2] << 16 | static_cast<std::uint32_t>(n[3]) << 24);
    };
    // DXT2 and DXT4 differ from DXT3 and DXT5 only in premultiplied alpha, a difference the
    // returned number cannot carry.
    struct Entry {
      const char* name;
      std::int32_t format;
    } named[] = {{"DXT1", 71}, {"DXT2", 74}, {"DXT3", 74}, {"DXT4", 77}, {"DXT5", 77}, {"ATI1", 80},
                 {"BC4U", 80}, {"BC4S", 81}, {"ATI2", 83}, {"BC5U", 83}, {"BC5S", 84}, {"RGBG", 68},
                 {"GRGB", 69}, {"YUY2", 107}};
    for (const Entry& e : named)
      if (fourCC == code(e.name)) return e.format;
    // Some files store a plain Direct3D 9 format number in place of letters: 116 stands for four
    // 32-bit floats, format 2.
    struct Numbered {
      std::uint32_t number;
      std::int32_t format;
    } numbered[] = {{36, 11}, {110, 13}, {111, 54}, {112, 34}, {113, 10}, {114, 41}, {115, 16}, {116, 2}};
    for (const Numbered& e : numbered)
      if (fourCC == e.number) return e.format;
  }
  return 0;
}

}  // namespace QEL
