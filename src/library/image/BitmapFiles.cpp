/*
 * Loads bitmaps from disk files or from a resource source and saves them to disk, choosing the
 * codec by the extension of the name alone. A load turns the extension into a type, brings the
 * bytes into a memory stream and passes both to Decode, which picks the DDS loader, one of three
 * own decoders or GDI+; a save branches on the type in a similar way. Resource loads depend on the
 * pointer kept by SetBitmapResourceSource and give null while it is unset. The GDI+ routes need
 * GDI+ to be started in the process first.
 */
#include <cstring>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "library/image/Bitmap.h"
#include "library/image/ResourceSource.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Memory.h"

namespace QEL {

namespace {

struct Extension {
  const char16_t* text;
  ImageFileType type;
};

// Entries are in lower case and without a dot, the form GetImageFileType compares. Two spellings
// may share a type, as jpg and jpeg do.
const Extension kExtensions[] = {
    {u"avi", ImageFileAvi},  {u"bmp", ImageFileBmp},  {u"dds", ImageFileDds}, {u"exr", ImageFileExr},
    {u"gif", ImageFileGif},  {u"hdr", ImageFileHdr},  {u"jpg", ImageFileJpeg}, {u"jpeg", ImageFileJpeg},
    {u"png", ImageFilePng},  {u"ter", ImageFileTer},  {u"tif", ImageFileTiff}, {u"tiff", ImageFileTiff},
    {u"tga", ImageFileTga},
};

// Indexed by the type's own value, so the order here has to follow the enumeration, from
// ImageFileAvi at 0 to ImageFileTga.
const char16_t* const kProduced[] = {u"avi", u"bmp", u"dds", u"exr", u"gif", u"hdr",
                                     u"jpeg", u"png", u"ter", u"tiff", u"tga"};

// Over-range channels are clamped before they become bytes: an HDR value of 1.2 saved as
// PNG is white, not the dark grey its low eight bits would give.
std::uint32_t ClampedByte(double channel) {
  double v = channel < 0 ? 0 : channel > 1 ? 1 : channel;
  // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 128, and 1 gives 255.5, cut
  // to 255.
  return static_cast<std::uint32_t>(v * 255 + 0.5) & 0xFF;
}

// Decoders of the file types the system reads itself; null for the codec layer's types.
Bitmap* (*OwnDecoder(ImageFileType type))(MemoryStream&) {
  switch (type) {
    case ImageFileHdr: return Bitmap::LoadRadiance;
    case ImageFileTer: return Bitmap::LoadTerragen;
    case ImageFileTga: return Bitmap::LoadTga;
    default: return nullptr;
  }
}

// Borrowed, not owned: nothing here deletes it, so the source has to outlive the last resource
// load.
const ResourceSource* resources = nullptr;

Bitmap* Decode(ImageFileType type, MemoryStream& stream) {
  if (type == ImageFileDds) return Bitmap::LoadDds(stream);
  if (auto decode = OwnDecoder(type)) return decode(stream);
  // GDI+ recognises the format from the bytes, so a PNG file named .bmp still loads this way.
  return Bitmap::LoadWithGdiplus(stream);
}

}  // namespace

void SetBitmapResourceSource(const ResourceSource* source) { resources = source; }

ImageFileType GetImageFileType(String extension) {
  String lower;
  for (std::int32_t i = 0; i < extension.GetLength(); ++i) {
    char16_t c = extension[i];
    lower.AppendChar(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
  }
  for (const Extension& e : kExtensions)
    if (lower == String(e.text)) return e.type;
  return ImageFileUnknown;
}

String GetImageFileExtension(ImageFileType type) {
  return type >= ImageFileAvi && type <= ImageFileTga ? String(kProduced[type]) : String();
}

Bitmap* Bitmap::LoadFromFile(String path) {
  ImageFileType type = GetImageFileType(String::GetPathExtension(path));
  if (type == ImageFileUnknown) return nullptr;
  MemoryStream* stream = ReadWholeFile(path);
  if (!stream) return nullptr;
  Bitmap* bitmap = Decode(type, *stream);
  stream->Destroy();
  return bitmap;
}

Bitmap* Bitmap::LoadFromResources(String name) {
  ImageFileType type = GetImageFileType(String::GetPathExtension(name));
  const std::uint8_t* bytes = nullptr;
  std::int64_t size = 0;
  if (type == ImageFileUnknown || !resources || !resources->FindEntry(name, &bytes, &size) || !bytes || size <= 0)
    return nullptr;
  // The package keeps its bytes; the decoders read a copy.
  MemoryStream stream;
  if (!stream.Write(bytes, size)) return nullptr;
  // Decoders that read from the current position have to start at the first byte; the GDI+ route
  // takes the whole buffer whatever the position.
  stream.SetPosition(0);
  return Decode(type, stream);
}

bool Bitmap::SaveToFile(String path, const Bitmap& bitmap) {
  ImageFileType type = GetImageFileType(String::GetPathExtension(path));
  switch (type) {
    case ImageFileDds:
    case ImageFileTer:
    case ImageFileUnknown:
      return false;
    case ImageFileHdr:
      return SaveRadiance(path, bitmap);
    case ImageFileTga:
      return SaveTga(path, bitmap);
    default:
      // AVI and EXR arrive here as well and are refused there, having no MIME type.
      return SaveWithGdiplus(path, bitmap, type);
  }
}

Bitmap* Bitmap::LoadWithGdiplus(const MemoryStream& stream) {
  std::int64_t size = stream.GetSize();
  if (size <= 0) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(size));
  if (!block) return nullptr;
  void* bytes = GlobalLock(block);
  std::memcpy(bytes, stream.GetData(), static_cast<std::size_t>(size));
  GlobalUnlock(block);
  IStream* com = nullptr;
  Bitmap* result = nullptr;
  // FALSE leaves the block with this function, so it is freed by hand at the end. GDI+ may read
  // from the stream as long as the image lives, hence the order: dispose the image, release the
  // stream, free the block.
  if (CreateStreamOnHGlobal(block, FALSE, &com) == S_OK) {
    GpBitmap* image = nullptr;
    if (GdipCreateBitmapFromStream(com, &image) == Ok) {
      REAL w = 0, h = 0;
      GdipGetImageDimension(reinterpret_cast<GpImage*>(image), &w, &h);
      auto width = static_cast<std::int32_t>(w), height = static_cast<std::int32_t>(h);
      if (width >= 1 && height >= 1) result = CreateNew(RGBA8, width, height);
      if (result) {
        // ARGB words are the RGBA8 words: the layer fills the bitmap's own rows, and an
        // image whose pixels cannot be read gives no bitmap.
        BitmapData rows{};
        // The user buffer flag makes GDI+ write into Scan0 instead of a buffer of its own, so
        // address and stride must be set before the lock.
        rows.Stride = width * 4;
        rows.Scan0 = result->pixels;
        if (GdipBitmapLockBits(image, nullptr, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                               &rows) == Ok) {
          GdipBitmapUnlockBits(image, &rows);
        } else {
          delete result;
          result = nullptr;
        }
      }
      GdipDisposeImage(reinterpret_cast<GpImage*>(image));
    }
    com->Release();
  }
  GlobalFree(block);
  return result;
}

bool Bitmap::SaveWithGdiplus(String path, const Bitmap& bitmap, ImageFileType type) {
  const char16_t* mime = type == ImageFileBmp    ? u"image/bmp"
                         : type == ImageFileGif  ? u"image/gif"
                         : type == ImageFileJpeg ? u"image/jpeg"
                         : type == ImageFilePng  ? u"image/png"
                         : type == ImageFileTiff ? u"image/tiff"
                                                 : nullptr;
  if (!mime || bitmap.width < 1 || bitmap.height < 1) return false;
  GpBitmap* image = nullptr;
  // RGBA8 words already are the clamped 0xAARRGGBB values the codecs take.
  bool direct = bitmap.type == RGBA8;
  // With a pixel pointer GDI+ works on the bitmap's own memory without a copy, so the bitmap must
  // stay alive until the image is disposed. With null it allocates its own, which the loop below
  // fills.
  if (GdipCreateBitmapFromScan0(bitmap.width, bitmap.height, bitmap.width * 4, PixelFormat32bppARGB,
                                direct ? bitmap.pixels : nullptr, &image) != Ok)
    return false;
  bool ok = true;
  for (std::int32_t y = 0; y < bitmap.height && ok && !direct; ++y)
    for (std::int32_t x = 0; x < bitmap.width && ok; ++x) {
      Color c;
      bitmap.GetPixel(c, {x, y});
      ARGB argb = ClampedByte(c.alpha) << 24 | ClampedByte(c.red) << 16 | ClampedByte(c.green) << 8 |
                  ClampedByte(c.blue);
      ok = GdipBitmapSetPixel(image, x, y, argb) == Ok;
    }
  CLSID clsid{};
  UINT count = 0, bytes = 0;
  bool found = false;
  if (ok && GdipGetImageEncodersSize(&count, &bytes) == Ok && bytes > 0) {
    // The byte count covers the strings stored behind the array too, so count times the structure
    // size would be too small. MimeType points into this block, which is why the Clsid is copied
    // out before the free.
    auto* encoders = static_cast<ImageCodecInfo*>(GdipAlloc(bytes));
    if (encoders && GdipGetImageEncoders(count, bytes, encoders) == Ok) {
      for (UINT i = 0; i < count && !found; ++i) {
        const WCHAR* m = encoders[i].MimeType;
        std::size_t k = 0;
        while (m[k] && mime[k] && m[k] == mime[k]) ++k;
        if (m[k] == 0 && mime[k] == 0) {
          clsid = encoders[i].Clsid;
          found = true;
        }
      }
    }
    GdipFree(encoders);
  }
  ok = ok && found;
  if (ok) {
    LONG quality = kJpegQuality;
    EncoderParameters parameters{1, {{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality}}};
    ok = GdipSaveImageToFile(reinterpret_cast<GpImage*>(image), path.GetText(), &clsid,
                             type == ImageFileJpeg ? &parameters : nullptr) == Ok;
  }
  GdipDisposeImage(reinterpret_cast<GpImage*>(image));
  return ok;
}

}  // namespace QEL
