/*
 * Loads a Terragen terrain as a grey float bitmap of heights. After the signature it walks through
 * tagged chunks, collecting the sides, until the elevation chunk ends the walk; the sides must
 * therefore come before it. The 16-bit elevations are then scaled into floats.
 */
#include <cstring>

#include "library/core/MemoryStream.h"
#include "library/image/Bitmap.h"

namespace QEL {

Bitmap* Bitmap::LoadTerragen(MemoryStream& stream) {
  char signature[16];
  if (!stream.Read(signature, 16) || std::memcmp(signature, "TERRAGENTERRAIN ", 16) != 0) return nullptr;
  std::int32_t width = 0, height = 0;
  while (true) {
    char tag[4];
    if (!stream.Read(tag, 4)) return nullptr;
    auto is = [&tag](const char* name) { return std::memcmp(tag, name, 4) == 0; };
    // A side is a signed 16-bit value followed by two bytes of padding. Negative values pass here
    // and are refused after the loop.
    auto readSide = [&stream](std::int32_t& out) {
      std::int16_t value = 0;
      if (!stream.ReadInt16(value) || !stream.Skip(2)) return false;
      out = value;
      return true;
    };
    if (is("XPTS")) {
      if (!readSide(width)) return nullptr;
    } else if (is("YPTS")) {
      if (!readSide(height)) return nullptr;
    } else if (is("SIZE")) {
      std::int32_t size = 0;
      if (!readSide(size)) return nullptr;
      // SIZE stores one less than the side of a square terrain: 256 means 257 by 257 points.
      width = height = size + 1;
    } else if (is("SCAL")) {
      if (!stream.Skip(12)) return nullptr;
    } else if (is("CRAD") || is("CRVM")) {
      if (!stream.Skip(4)) return nullptr;
    } else if (is("EOF ")) {
      return nullptr;
    } else if (is("ALTW")) {
      break;
    }
  }
  std::int16_t scale = 0, base = 0;
  if (!stream.ReadInt16(scale) || !stream.ReadInt16(base) || width <= 0 || height <= 0) return nullptr;
  std::int64_t count = static_cast<std::int64_t>(width) * height;
  if (stream.GetRemaining() < count * 2) return nullptr;  // elevations cut short
  Bitmap* bitmap = CreateNew(GreyFloat, width, height);
  if (!bitmap) return nullptr;
  auto* out = reinterpret_cast<float*>(bitmap->pixels);
  for (std::int64_t i = 0; i < count; ++i) {
    std::int16_t elevation = 0;
    stream.ReadInt16(elevation);
    // The product of two 16-bit values fits in 32 bits. With scale 16384 and base 100, elevation
    // 2000 becomes 2000 / 4 + 100 = 600.
    out[i] = static_cast<float>(elevation * scale) * (1.0f / 65536.0f) + base;
  }
  return bitmap;
}

}  // namespace QEL
