/*
 * Opens images from a stream or from caller-owned rows, gives access to their pixels as 32-bit
 * ARGB words, and saves them through a table of encoders. Opening picks a codec by content. Where
 * that codec can read the size alone, the file's bytes are kept, and HasPixels decodes them on the
 * first call that needs the pixels, so pixel code must pass through it before touching
 * image.pixels. Locks either expose the bitmap's own rows or copy to and from rows the caller
 * supplies. The startup count gates only the two calls that create bitmaps.
 */
#include "platform/gdiplus/Gdiplus.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/gdiplus/Codec.h"
#include "platform/win32/FileCommit.h"
#include "platform/win32/Files.h"
#include "platform/win32/Text.h"

// An image is in one of three states: deferred (file holds the bytes, pixels not made yet),
// decoded, or broken. Width and height are valid in all three.
struct GpImage {
  DecodedImage image;
  // A file whose codec decodes it only when its pixels are first wanted, so that a read
  // lock on the caller's rows takes them straight from the decoder.
  const ImageCodec* deferred = nullptr;
  std::string file;
  // Set when the deferred decoding failed: the image has no pixels.
  bool broken = false;
};
// Images are created here only as GpBitmap, and GdipDisposeImage relies on that when it casts back
// before deleting.
struct GpBitmap : GpImage {
  // The caller's rows of an open write lock on them.
  BitmapData userLock{};
  // Meaningful only while userLock.Scan0 is set; that pointer is the mark of an open write lock.
  GpRect userRect{};
};

const GUID EncoderQuality = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

namespace {

// Startups not yet matched by a shutdown.
std::atomic<int> startups{0};

struct EncoderEntry {
  CLSID clsid;
  const char16_t* name;
  const char16_t* extensions;
  const char16_t* mime;
  const ImageCodec* codec;
};

// The class ids are those the encoders have always had, so stored ids keep matching.
const EncoderEntry kEncoders[] = {
    {{0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}, u"Built-in BMP Codec",
     u"*.BMP;*.DIB;*.RLE", u"image/bmp", &BmpCodec},
    {{0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}, u"Built-in JPEG Codec",
     u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", &JpegCodec},
    {{0x557CF402, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}, u"Built-in GIF Codec", u"*.GIF",
     u"image/gif", &GifCodec},
    {{0x557CF405, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}, u"Built-in TIFF Codec",
     u"*.TIF;*.TIFF", u"image/tiff", &TiffCodec},
    {{0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}, u"Built-in PNG Codec", u"*.PNG",
     u"image/png", &PngCodec},
};
constexpr UINT kEncoderCount = sizeof kEncoders / sizeof kEncoders[0];

// Tried in this order when opening; the first whose Matches accepts the data decides the outcome.
const ImageCodec* const kDecoders[] = {&PngCodec, &JpegCodec, &GifCodec, &TiffCodec, &BmpCodec};

// The count includes the terminating zero, so u"image" gives 6.
std::size_t Units(const char16_t* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n + 1;
}

// Must count the same five strings that GdipGetImageEncoders places for each encoder, or its
// writes would run past the size reported to the caller.
std::size_t EncoderStringBytes(const EncoderEntry& e) {
  return (Units(e.name) + Units(e.extensions) + Units(e.mime) + Units(u"image") + Units(u"")) * sizeof(WCHAR);
}

bool Started() { return startups.load() > 0; }

// Decodes a deferred file into the image's own pixels; false when the image has none.
bool HasPixels(GpImage* image) {
  // Decoding is tried once: deferred is cleared on success and on failure, and later calls just
  // report broken.
  if (image->deferred) {
    // Too little memory for the pixels is an image that cannot be read, as when opening it.
    try {
      image->image.pixels.resize(static_cast<std::size_t>(image->image.width) * image->image.height);
      image->broken = !image->deferred->DecodeInto(reinterpret_cast<const std::uint8_t*>(image->file.data()),
                                                   image->file.size(), image->image.pixels.data(),
                                                   static_cast<std::ptrdiff_t>(image->image.width) * 4);
    } catch (const std::bad_alloc&) {
      image->broken = true;
    }
    // A decoder that fails may already have filled some rows; they must not pass for an image.
    if (image->broken) image->image.pixels.resize(0);
    image->deferred = nullptr;
    // Assigning a new string lets go of the file's buffer, which clear() could keep.
    image->file = std::string();
  }
  return !image->broken;
}

// Strides are in bytes and may be negative, in which case the pointer names the first row and
// later rows lie at lower addresses. The two areas must not overlap.
void CopyRows(const std::uint8_t* from, std::ptrdiff_t fromStride, std::uint8_t* to, std::ptrdiff_t toStride,
              int width, int height) {
  for (int y = 0; y < height; ++y)
    std::memcpy(to + y * toStride, from + y * fromStride, static_cast<std::size_t>(width) * 4);
}

}  // namespace

// Each side is bounded before the multiplication, so the product cannot overflow 64 bits. The
// limit of 2^28 pixels is 1 GiB of ARGB words: 16384 x 16384 just passes. It also keeps width * 4
// within an INT, which the stride calculations below depend on.
bool ImageSizeIsSane(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF && width * height <= (1ll << 28);
}

// Refuses a small file that claims a huge image before memory is spent on it. The division rounds
// down: 1000 x 1000 pixels at 4096 per byte need at least 244 bytes. pixelsPerByte must not be
// zero.
bool DataCanFill(std::int64_t width, std::int64_t height, std::size_t dataBytes, std::int64_t pixelsPerByte) {
  return ImageSizeIsSane(width, height) &&
         static_cast<std::uint64_t>(width * height) / static_cast<std::uint64_t>(pixelsPerByte) <= dataBytes;
}

// The token is merely the count after this call; GdiplusShutdown does not look at it.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
  if (!token || !input) return InvalidParameter;
  *token = static_cast<ULONG_PTR>(++startups);
  return Ok;
}

void GdiplusShutdown(ULONG_PTR) {
  if (startups.load() > 0) --startups;
}

GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  if (!stream || !bitmap) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  *bitmap = nullptr;
  LARGE_INTEGER zero{};
  ULONGLONG size = 0;
  // Seeking to the end yields the size, and the second seek rewinds so that the read starts at the
  // first byte.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &size)) || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
    return InvalidParameter;
  // The upper bound keeps the size within the ULONG that Read takes. An empty stream counts as an
  // unknown format, not as a failed read.
  if (size == 0 || size > 0x7FFFFFFFull) return size == 0 ? UnknownImageFormat : OutOfMemory;
  // The codecs keep their buffers in standard containers: a file too large for the memory
  // left is a failure to read it, not the end of the program.
  GpBitmap* result = nullptr;
  try {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ULONG read = 0;
    // The whole file has to arrive in this one call; a short read is an error and is not
    // continued.
    if (stream->Read(bytes.data(), static_cast<ULONG>(size), &read) != S_OK || read != size) return Win32Error;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (const ImageCodec* codec : kDecoders) {
      if (!codec->Matches(data, bytes.size())) continue;
      result = new GpBitmap;
      // With ReadSize only the header is judged here, so damage further on shows up at the first
      // pixel access instead of at opening.
      if (codec->ReadSize) {
        if (!codec->ReadSize(data, bytes.size(), result->image.width, result->image.height)) {
          delete result;
          return UnknownImageFormat;
        }
        result->deferred = codec;
        // The codec loop must end here, since bytes has been moved from and data may no longer
        // point at the file.
        result->file = std::move(bytes);
        *bitmap = result;
        return Ok;
      }
      if (!codec->Decode(data, bytes.size(), result->image)) {
        delete result;
        return UnknownImageFormat;
      }
      *bitmap = result;
      return Ok;
    }
  } catch (const std::bad_alloc&) {
    // result is still null when the file buffer or the bitmap itself could not be allocated;
    // deleting null does nothing.
    delete result;
    return OutOfMemory;
  }
  return UnknownImageFormat;
}

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
  if (!bitmap || format != PixelFormat32bppARGB || !ImageSizeIsSane(width, height)) return InvalidParameter;
  if (!Started()) return GdiplusNotInitialized;
  auto* result = new (std::nothrow) GpBitmap;
  if (!result) return OutOfMemory;
  result->image.width = width;
  result->image.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // Wrapping needs rows without gaps and aligned words: a width of 100 with stride 400 is wrapped,
  // while stride 408 or a negative one is copied. After a copy, changes to the bitmap do not reach
  // the caller's rows.
  if (scan0 && stride == width * 4 && reinterpret_cast<std::uintptr_t>(scan0) % alignof(std::uint32_t) == 0) {
    // As in GDI+, the bitmap works on the caller's rows, which the caller keeps.
    result->image.pixels.Wrap(reinterpret_cast<std::uint32_t*>(scan0), count);
  } else {
    // Zero is fully transparent, the state of a bitmap created without scan0.
    result->image.pixels.assign(count, 0);
    if (scan0)
      CopyRows(scan0, stride, reinterpret_cast<std::uint8_t*>(result->image.pixels.data()), std::ptrdiff_t(width) * 4,
               width, height);
  }
  *bitmap = result;
  return Ok;
}

// Needs no pixels, so it does not trigger decoding, and it still answers for a broken image.
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height) {
  if (!image || !width || !height) return InvalidParameter;
  *width = static_cast<REAL>(image->image.width);
  *height = static_cast<REAL>(image->image.height);
  return Ok;
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) {
  if (!bitmap || !color || x < 0 || y < 0 || x >= bitmap->image.width || y >= bitmap->image.height)
    return InvalidParameter;
  // The first access to a deferred image decodes the whole file here.
  if (!HasPixels(bitmap)) return GenericError;
  *color = bitmap->image.pixels[static_cast<std::size_t>(y) * bitmap->image.width + x];
  return Ok;
}

GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, INT x, INT y, ARGB color) {
  if (!bitmap || x < 0 || y < 0 || x >= bitmap->image.width || y >= bitmap->image.height) return InvalidParameter;
  if (!HasPixels(bitmap)) return GenericError;
  bitmap->image.pixels[static_cast<std::size_t>(y) * bitmap->image.width + x] = color;
  return Ok;
}

// Without ImageLockModeUserInputBuf the caller gets a pointer into the bitmap; with it, pixels are
// copied to the caller's rows now, copied back by GdipBitmapUnlockBits, or both, depending on the
// flags.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (!bitmap || !data || format != PixelFormat32bppARGB || !(flags & (ImageLockModeRead | ImageLockModeWrite)))
    return InvalidParameter;
  GpRect whole{0, 0, bitmap->image.width, bitmap->image.height};
  const GpRect& r = rect ? *rect : whole;
  // Subtracting the size avoids the overflow that X + Width could cause. On a bitmap 100 wide, X =
  // 90 with Width = 10 passes (90 > 90 is false) and Width = 11 fails (90 > 89).
  if (r.X < 0 || r.Y < 0 || r.Width < 1 || r.Height < 1 || r.X > bitmap->image.width - r.Width ||
      r.Y > bitmap->image.height - r.Height)
    return InvalidParameter;
  if (flags & ImageLockModeUserInputBuf) {
    // Widened before negation, because the lowest INT has no positive counterpart in INT.
    const std::ptrdiff_t span = data->Stride < 0 ? -std::ptrdiff_t(data->Stride) : data->Stride;
    if (!data->Scan0 || span < std::ptrdiff_t(r.Width) * 4) return InvalidParameter;
    // There is one userLock slot, so a second write lock would lose the first one's rows. Read
    // locks are not recorded and may overlap it.
    if (flags & ImageLockModeWrite && bitmap->userLock.Scan0) return WrongState;
    auto* rows = static_cast<std::uint8_t*>(data->Scan0);
    const bool whole = r.X == 0 && r.Y == 0 && r.Width == bitmap->image.width && r.Height == bitmap->image.height;
    if (flags & ImageLockModeRead) {
      // Only a read of the whole image can skip the bitmap's own pixels: a codec decodes full
      // images, and a write lock needs those pixels as the target of its unlock. Each such read
      // decodes the file again.
      if (bitmap->deferred && whole && !(flags & ImageLockModeWrite)) {
        // Decoded straight into the caller's rows; the image stays deferred.
        if (!bitmap->deferred->DecodeInto(reinterpret_cast<const std::uint8_t*>(bitmap->file.data()),
                                          bitmap->file.size(), reinterpret_cast<std::uint32_t*>(rows), data->Stride))
          return GenericError;
      } else {
        if (!HasPixels(bitmap)) return GenericError;
        const auto* from = reinterpret_cast<const std::uint8_t*>(
            bitmap->image.pixels.data() + static_cast<std::size_t>(r.Y) * bitmap->image.width + r.X);
        CopyRows(from, std::ptrdiff_t(bitmap->image.width) * 4, rows, data->Stride, r.Width, r.Height);
      }
    } else if (!HasPixels(bitmap)) {
      // A write-only lock leaves the caller's rows unfilled, but the bitmap must have pixels by
      // now, since the unlock copies into them and may cover only part of them.
      return GenericError;
    }
    data->Width = static_cast<UINT>(r.Width);
    data->Height = static_cast<UINT>(r.Height);
    data->PixelFormat = format;
    data->Reserved = 0;
    if (flags & ImageLockModeWrite) {
      bitmap->userLock = *data;
      bitmap->userRect = r;
    }
    return Ok;
  }
  if (!HasPixels(bitmap)) return GenericError;
  // The pixels are kept as rows of ARGB words already: the lock hands out the rows themselves.
  data->Width = static_cast<UINT>(r.Width);
  data->Height = static_cast<UINT>(r.Height);
  // The stride is that of the full bitmap even for a partial rectangle: 10 columns of a bitmap 100
  // wide still have rows 400 bytes apart.
  data->Stride = bitmap->image.width * 4;
  data->PixelFormat = format;
  // Writes through this pointer change the bitmap at once, so the unlock has nothing to copy.
  data->Scan0 = bitmap->image.pixels.data() + static_cast<std::size_t>(r.Y) * bitmap->image.width + r.X;
  data->Reserved = 0;
  return Ok;
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data) {
  if (!bitmap || !data) return InvalidParameter;
  // Matched by Scan0; an unlock for any other pointer has nothing to write back and succeeds. The
  // copy uses the stride and rectangle saved at lock time, not what data holds now.
  if (bitmap->userLock.Scan0 && data->Scan0 == bitmap->userLock.Scan0) {
    const GpRect& r = bitmap->userRect;
    auto* to = reinterpret_cast<std::uint8_t*>(bitmap->image.pixels.data() +
                                               static_cast<std::size_t>(r.Y) * bitmap->image.width + r.X);
    CopyRows(static_cast<const std::uint8_t*>(bitmap->userLock.Scan0), bitmap->userLock.Stride, to,
             std::ptrdiff_t(bitmap->image.width) * 4, r.Width, r.Height);
    // Frees the slot for the next write lock and keeps a repeated unlock from copying again.
    bitmap->userLock = BitmapData{};
  }
  return Ok;
}

GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size) {
  if (!count || !size) return InvalidParameter;
  std::size_t bytes = kEncoderCount * sizeof(ImageCodecInfo);
  for (const EncoderEntry& e : kEncoders) bytes += EncoderStringBytes(e);
  *count = kEncoderCount;
  *size = static_cast<UINT>(bytes);
  return Ok;
}

// The strings follow the records inside the caller's buffer, as GDI+ lays them out.
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
  UINT needCount = 0, needSize = 0;
  GdipGetImageEncodersSize(&needCount, &needSize);
  // The count must match exactly, while the buffer may be larger than needed.
  if (!encoders || count != needCount || size < needSize) return InsufficientBuffer;
  auto* strings = reinterpret_cast<WCHAR*>(encoders + kEncoderCount);
  // Copies one string with its terminator to the next free place and returns where it starts. The
  // returned pointers point into the caller's buffer and last only as long as it does.
  auto place = [&strings](const char16_t* text) {
    const WCHAR* start = strings;
    std::size_t n = Units(text);
    std::memcpy(strings, text, n * sizeof(WCHAR));
    strings += n;
    return start;
  };
  for (UINT i = 0; i < kEncoderCount; ++i) {
    const EncoderEntry& e = kEncoders[i];
    ImageCodecInfo& info = encoders[i];
    // Leaves the signature counts zero and the signature pointers null.
    std::memset(&info, 0, sizeof info);
    info.Clsid = e.clsid;
    info.FormatID = e.clsid;
    info.CodecName = place(e.name);
    info.DllName = place(u"");
    info.FormatDescription = place(u"image");
    info.FilenameExtension = place(e.extensions);
    info.MimeType = place(e.mime);
    info.Flags = 0x10007;  // encoder, decoder, supports bitmaps, built in
    info.Version = 1;
  }
  return Ok;
}

GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* path, const CLSID* encoder,
                             const EncoderParameters* parameters) {
  if (!image || !path || !encoder) return InvalidParameter;
  const ImageCodec* codec = nullptr;
  for (const EncoderEntry& e : kEncoders)
    if (e.clsid == *encoder) codec = e.codec;
  if (!codec) return FileNotFound;
  // Negative means no quality was given; the JPEG encoder then uses 90. If the parameter occurs
  // more than once, the last one wins.
  int quality = -1;
  if (parameters) {
    for (UINT i = 0; i < parameters->Count; ++i) {
      const EncoderParameter& p = parameters->Parameter[i];
      if (p.Guid == EncoderQuality && p.Type == EncoderParameterValueTypeLong && p.NumberOfValues >= 1 && p.Value)
        quality = static_cast<int>(*static_cast<const LONG*>(p.Value));
    }
  }
  std::vector<std::uint8_t> bytes;
  // HasPixels has to run first, because the encoder reads image.pixels, which a deferred image has
  // not filled. Encoding ends before any file is touched, so a failure leaves the target as it
  // was.
  if (!HasPixels(image) || !codec->Encode(image->image, quality, bytes)) return GenericError;

  const std::string target = Utf16ToUtf8(path);
  return ReplaceFileDurably(target, target + ".saving", bytes.data(), bytes.size()) ? Ok : Win32Error;
}

GpStatus GdipDisposeImage(GpImage* image) {
  if (!image) return InvalidParameter;
  // GpImage has no virtual destructor, so the delete must go through the type that was created.
  delete static_cast<GpBitmap*>(image);
  return Ok;
}

// A request for zero bytes still gets a block of its own, so null means only that memory ran out.
void* GdipAlloc(std::size_t size) { return std::malloc(size ? size : 1); }
void GdipFree(void* memory) { std::free(memory); }
