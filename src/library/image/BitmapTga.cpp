/*
 * Reads and writes Targa pictures, grey or true colour. Loading checks the header against the
 * bytes left before allocating, then feeds raw or run-length pixels in file order to a small
 * helper that places them in the bitmap. Saving writes uncompressed pixels, bottom row first, into
 * a memory stream and stores the file only if every write succeeded.
 */
#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

constexpr std::int32_t kHeaderSize = 18;
// Bit of the descriptor byte h[17] that marks the top row as stored first.
constexpr std::uint8_t kTopOrigin = 0x20;

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
std::uint8_t LowByte(double channel) {
  double v = channel < 0 ? 0 : channel > 1 ? 1 : channel;
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(v * 255 + 0.5));
}

// Pixels are stored as the file has them: grey bytes stay exact, colour bytes become the
// 0xAARRGGBB words of an RGBA8 bitmap.
struct TgaPixels {
  std::uint8_t* out;
  std::int32_t depth;
  std::int32_t width, height;
  bool topDown;

  // Takes the pixel's index in file order and flips the row unless the file is top-down. In a 4 by
  // 3 bottom-up picture, index 1 is row 0, so y is 2 and the pixel lands at 9. The width must not
  // be zero.
  void Put(std::int64_t index, const std::uint8_t* p) {
    std::int64_t x = index % width, row = index / width;
    std::int64_t y = topDown ? row : height - 1 - row;
    std::int64_t at = y * width + x;
    if (depth == 8) {
      out[at] = p[0];
      return;
    }
    std::uint8_t* q = out + at * 4;
    q[0] = p[0];
    q[1] = p[1];
    q[2] = p[2];
    // Files of 24 bits carry no alpha, so their pixels become opaque.
    q[3] = depth == 32 ? p[3] : 255;
  }
};

}  // namespace

Bitmap* Bitmap::LoadTga(MemoryStream& stream) {
  std::uint8_t h[kHeaderSize];
  if (!stream.Read(h, kHeaderSize)) return nullptr;
  std::int32_t idLength = h[0], mapType = h[1], imageType = h[2];
  std::int32_t width = h[12] | h[13] << 8, height = h[14] | h[15] << 8, depth = h[16];
  // Refuses colour-mapped pictures and files without image data.
  if (mapType != 0 || imageType == 0 || imageType == 1 || imageType == 9) return nullptr;
  if ((depth != 8 && depth != 24 && depth != 32) || width == 0 || height == 0) return nullptr;
  // The image ID follows the header; the pixels start after it.
  if (!stream.Skip(idLength)) return nullptr;
  std::int32_t bytes = depth / 8;
  bool raw = imageType == 2 || imageType == 3;
  std::int64_t count = static_cast<std::int64_t>(width) * height;
  std::int64_t left = stream.GetRemaining();
  // Run-length packets hold up to 128 pixels in 1 + bytes bytes: a header asking for more
  // pixels than that is a damaged file.
  if (raw ? left < count * bytes : left * 128 < count) return nullptr;
  Bitmap* bitmap = CreateNew(depth == 8 ? Grey8 : RGBA8, width, height);
  if (!bitmap) return nullptr;
  TgaPixels pixels{bitmap->pixels, depth, width, height, (h[17] & kTopOrigin) != 0};
  std::uint8_t p[4] = {};
  if (raw) {
    for (std::int64_t i = 0; i < count; ++i) {
      // The result needs no check: the size test above has made sure that all raw pixels are
      // present.
      stream.Read(p, bytes);
      pixels.Put(i, p);
    }
    return bitmap;
  }
  for (std::int64_t i = 0; i < count;) {
    std::uint8_t packet = 0;
    if (!stream.ReadUInt8(packet)) {
      delete bitmap;
      return nullptr;
    }
    // The low seven bits hold the count less one: 0x83 is a run of 4 pixels.
    std::int64_t n = (packet & 0x7F) + 1;
    if (packet & 0x80) {
      if (!stream.Read(p, bytes)) {
        delete bitmap;
        return nullptr;
      }
      // The index runs on across row ends, so a packet may span rows; pixels beyond the last one
      // are dropped.
      for (std::int64_t k = 0; k < n && i < count; ++k) pixels.Put(i++, p);
    } else {
      for (std::int64_t k = 0; k < n && i < count; ++k) {
        if (!stream.Read(p, bytes)) {
          delete bitmap;
          return nullptr;
        }
        pixels.Put(i++, p);
      }
    }
  }
  return bitmap;
}

bool Bitmap::SaveTga(String path, const Bitmap& bitmap) {
  // Sides are 16-bit in the header.
  if (bitmap.width < 1 || bitmap.height < 1 || bitmap.width > 0xFFFF || bitmap.height > 0xFFFF) return false;
  std::int32_t t = bitmap.type;
  bool grey = t == Grey8 || t == GreyFloat;
  // Alpha is written only for the two RGBA types; other colour types take 24 bits.
  std::int32_t depth = grey ? 8 : (t == RGBA8 || t == RGBAFloat) ? 32 : 24;
  MemoryStream out;
  std::uint8_t h[kHeaderSize] = {};
  h[2] = grey ? 3 : 2;
  h[12] = bitmap.width & 0xFF;
  h[13] = (bitmap.width >> 8) & 0xFF;
  h[14] = bitmap.height & 0xFF;
  h[15] = (bitmap.height >> 8) & 0xFF;
  h[16] = static_cast<std::uint8_t>(depth);
  bool ok = out.Write(h, kHeaderSize);
  // The descriptor byte stays zero, which means bottom-up, so the last row goes out first.
  for (std::int32_t y = bitmap.height - 1; y >= 0 && ok; --y)
    for (std::int32_t x = 0; x < bitmap.width && ok; ++x) {
      Color c;
      bitmap.GetPixel(c, {x, y});
      // Blue comes first in the file; at 24 bits only the first three bytes are written, leaving
      // out alpha.
      std::uint8_t p[4] = {LowByte(c.blue), LowByte(c.green), LowByte(c.red), LowByte(c.alpha)};
      ok = grey ? out.WriteUInt8(LowByte(c.red)) : out.Write(p, depth / 8);
    }
  return ok && WriteWholeFile(path, out);
}

}  // namespace QEL
