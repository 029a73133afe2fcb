/*
 * Creates, copies, stores and edits raster images held in one heap buffer. Create gives a bitmap
 * its type, sides and buffer together, and copying and reading go through it, so its limits hold
 * for them too. The pixel methods find a pixel from type and width and translate between its
 * stored form and a Color. Write and Read must keep the same field order: version, type, sides,
 * pixels and, for the DDS types, a flag byte and payload. Mip levels are copied but are not part
 * of that record.
 */
#include "library/image/Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/MemoryStream.h"
#include "library/core/Profiler.h"
#include "library/image/BitmapDDS.h"

namespace QEL {

namespace {

constexpr std::int32_t kCounterGetPixel = 1541;
constexpr std::int32_t kCounterSetPixel = 1542;

// Rounds to the nearest step, so 0.5 gives 127.5 + 0.5 = 128. Channels must lie in 0 to 1: nothing
// clamps, and the cast to a byte keeps just the low eight bits.
std::uint8_t Byte(double channel) { return static_cast<std::uint8_t>(static_cast<std::int64_t>(channel * 255 + 0.5)); }

}  // namespace

Bitmap::Bitmap() = default;

Bitmap::Bitmap(const Bitmap& other) { CopyFrom(other); }

Bitmap::~Bitmap() {
  FreePixels();
  delete dds;
}

// Leaves type, width and height as they were, which is why Write and Contains test the pointer and
// not the sides alone.
void Bitmap::FreePixels() {
  std::free(pixels);
  pixels = nullptr;
}

void Bitmap::SetDDS(BitmapDDS* payload) {
  // Setting the payload already held must not delete it.
  if (payload == dds) return;
  delete dds;
  dds = payload;
}

Bitmap* Bitmap::CreateNew(std::int32_t type, std::int32_t width, std::int32_t height) {
  auto* bitmap = new (std::nothrow) Bitmap;
  if (bitmap && !bitmap->Create(type, width, height)) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

std::int32_t Bitmap::GetBytesPerPixel(std::int32_t type) {
  // Indexed by type; 0 stands for an unknown type, which Create refuses.
  static const std::int32_t sizes[] = {0, 1, 4, 3, 12, 4, 16, 4, 16};
  return type >= 1 && type <= 8 ? sizes[type] : 0;
}

bool Bitmap::Create(std::int32_t newType, std::int32_t newWidth, std::int32_t newHeight) {
  FreePixels();
  if (newWidth < 1 || newHeight < 1) return false;
  std::int32_t bytesPerPixel = GetBytesPerPixel(newType);
  if (bytesPerPixel == 0) return false;
  type = newType;
  width = newWidth;
  height = newHeight;
  // The 64-bit product keeps large sides from wrapping: 65536 by 32768 is 2147483648, one above
  // INT32_MAX, and is refused below.
  std::int64_t count = static_cast<std::int64_t>(newWidth) * newHeight;
  if (count > INT32_MAX) return false;
  std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(bytesPerPixel);
  // These start as opaque black, since alpha is set to 1, while a zeroed RGBA8 buffer starts fully
  // transparent.
  if (newType == RGBAFloat || newType == RGBAFloatDDS) {
    pixels = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!pixels) return false;
    auto* p = reinterpret_cast<float*>(pixels);
    for (std::int64_t i = 0; i < count; ++i) {
      p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = 0.0f;
      p[4 * i + 3] = 1.0f;
    }
  } else {
    // Grey bitmaps are cleared too: a cleared buffer costs little and hides nothing.
    pixels = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  }
  return pixels != nullptr;
}

bool Bitmap::CopyFrom(const Bitmap& source) {
  // Without this test a self-copy would free the very pixels it is about to copy.
  if (&source == this) return true;
  FreePixels();
  SetDDS(nullptr);
  if (!Create(source.type, source.width, source.height)) return false;
  std::memcpy(pixels, source.pixels,
              static_cast<std::size_t>(PixelCount()) * static_cast<std::size_t>(GetBytesPerPixel(type)));
  if (!mipLevels.CopyFrom(source.mipLevels)) return false;
  if (source.dds) {
    dds = source.dds->Clone();
    if (!dds) return false;
  }
  return true;
}

// Null means that memory ran out or the copy failed; no half-copied bitmap is returned, and the
// caller owns the result.
Bitmap* Bitmap::Clone() const {
  auto* copy = new (std::nothrow) Bitmap;
  if (copy && !copy->CopyFrom(*this)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

Bitmap& Bitmap::operator=(const Bitmap& source) {
  if (&source != this) CopyFrom(source);
  return *this;
}

std::int64_t Bitmap::GetMemorySize() const {
  std::int64_t size = PixelCount() * GetBytesPerPixel(type) + static_cast<std::int64_t>(sizeof(Bitmap));
  if (dds) size += dds->GetMemorySize();
  return size;
}

// A bitmap without pixels is written with sides 0, so that its record says that no pixel
// bytes follow and reads back as the same empty bitmap.
bool Bitmap::Write(MemoryStream& stream) const {
  bool hasPixels = pixels && width >= 1 && height >= 1;
  // Each write stands left of the && so that it is still attempted after an earlier one failed,
  // while ok stays false.
  bool ok = stream.WriteInt32(1);
  ok = stream.WriteInt32(type) && ok;
  ok = stream.WriteInt32(hasPixels ? width : 0) && ok;
  ok = stream.WriteInt32(hasPixels ? height : 0) && ok;
  if (hasPixels) ok = stream.Write(pixels, PixelCount() * GetBytesPerPixel(type)) && ok;
  if (type == RGBA8DDS || type == RGBAFloatDDS) {
    ok = stream.WriteUInt8(dds ? 1 : 0) && ok;
    if (dds) ok = dds->Write(stream) && ok;
  }
  return ok;
}

bool Bitmap::Read(MemoryStream& stream) {
  FreePixels();
  std::int32_t version = 0, newType = 0, newWidth = 0, newHeight = 0;
  if (!stream.ReadInt32(version) || !stream.ReadInt32(newType) || !stream.ReadInt32(newWidth) ||
      !stream.ReadInt32(newHeight))
    return false;
  if (newWidth == 0 && newHeight == 0 && newType >= 0 && newType <= 8) {
    type = newType;  // an empty bitmap: no pixel bytes follow
    width = height = 0;
  } else {
    // The pixels must be in the stream before a buffer of their size is allocated.
    if (newWidth < 1 || newHeight < 1) return false;
    const std::int64_t count = static_cast<std::int64_t>(newWidth) * newHeight;
    // A pixel takes at least one byte, so this refuses no valid record, and it bounds count before
    // the multiplication by up to 16 bytes, which could otherwise overflow 64 bits.
    if (count > stream.GetRemaining()) return false;
    const std::int64_t bytes = count * GetBytesPerPixel(newType);
    if (bytes <= 0 || bytes > stream.GetRemaining()) return false;
    if (!Create(newType, newWidth, newHeight)) return false;
    if (!stream.Read(pixels, bytes)) return false;
  }
  if (type == RGBA8DDS || type == RGBAFloatDDS) {
    std::uint8_t hasPayload = 0;
    if (!stream.ReadUInt8(hasPayload)) return false;
    if (hasPayload == 1) {
      auto* payload = new (std::nothrow) BitmapDDS;
      if (!payload) return false;
      // The bitmap owns the payload before it is filled, so a failed read does not leak it.
      SetDDS(payload);
      if (!payload->Read(stream)) return false;
    }
  }
  return true;
}

bool Bitmap::Contains(PointInt p) const {
  return pixels && p.x >= 0 && p.y >= 0 && p.x < width && p.y < height && type >= 1 && type <= 6;
}

Color& Bitmap::GetPixel(Color& out, PointInt p) const {
  ProfilerScope scope(kCounterGetPixel);
  // The caller's value comes back unchanged, so out must be set beforehand if the point may lie
  // outside.
  if (!Contains(p)) return out;
  // With width 10, point (3, 2) is pixel 23, which starts at byte 69 in an RGB8 image.
  std::int64_t index = p.x + static_cast<std::int64_t>(p.y) * width;
  const std::uint8_t* at = pixels + index * GetBytesPerPixel(type);
  switch (type) {
    case Grey8:
      // Grey travels in the red channel alone, here and in the two writers.
      out = {at[0] * kByteScale, 0, 0, 1};
      break;
    case GreyFloat: {
      float v;
      std::memcpy(&v, at, 4);
      out = {v, 0, 0, 1};
      break;
    }
    case RGB8:
      // Byte pixels are stored blue first, float pixels red first.
      out = {at[2] * kByteScale, at[1] * kByteScale, at[0] * kByteScale, 1};
      break;
    case RGBFloat: {
      float v[3];
      std::memcpy(v, at, 12);
      out = {v[0], v[1], v[2], 1};
      break;
    }
    case RGBA8:
      out = {at[2] * kByteScale, at[1] * kByteScale, at[0] * kByteScale, at[3] * kByteScale};
      break;
    case RGBAFloat: {
      float v[4];
      std::memcpy(v, at, 16);
      out = {v[0], v[1], v[2], v[3]};
      break;
    }
    default:
      break;
  }
  return out;
}

void Bitmap::SetPixel(PointInt p, const Color& c) {
  ProfilerScope scope(kCounterSetPixel);
  if (!Contains(p)) return;
  std::int64_t index = p.x + static_cast<std::int64_t>(p.y) * width;
  std::uint8_t* at = pixels + index * GetBytesPerPixel(type);
  switch (type) {
    case Grey8:
      // Truncates where Byte rounds: 0.5 becomes 127 here but 128 in the colour types.
      at[0] = static_cast<std::uint8_t>(static_cast<std::int64_t>(c.red * 255));
      break;
    case GreyFloat: {
      float v = static_cast<float>(c.red);
      std::memcpy(at, &v, 4);
      break;
    }
    case RGB8:
      at[0] = Byte(c.blue);
      at[1] = Byte(c.green);
      at[2] = Byte(c.red);
      break;
    case RGBFloat: {
      float v[3] = {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue)};
      std::memcpy(at, v, 12);
      break;
    }
    case RGBA8:
      at[0] = Byte(c.blue);
      at[1] = Byte(c.green);
      at[2] = Byte(c.red);
      at[3] = Byte(c.alpha);
      break;
    case RGBAFloat: {
      float v[4] = {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                    static_cast<float>(c.alpha)};
      std::memcpy(at, v, 16);
      break;
    }
    default:
      break;
  }
}

void Bitmap::BlendPixel(PointInt p, const Color& c) {
  // An opaque colour needs no mixing. SetPixel also stores the alpha, which the blending below
  // leaves as it was.
  if (c.alpha == 1.0) {
    SetPixel(p, c);
    return;
  }
  ProfilerScope scope(kCounterSetPixel);
  if (!Contains(p)) return;
  std::int64_t index = p.x + static_cast<std::int64_t>(p.y) * width;
  std::uint8_t* at = pixels + index * GetBytesPerPixel(type);
  double a = c.alpha;
  std::int32_t k = static_cast<std::int32_t>(a * 255);
  // The weights k and 255 - k are whole numbers and the shift divides by 256, so results round
  // down: alpha 0.5 gives k = 127, and white over black gives 127 * 255 = 32385, shifted to 126.
  auto blend8 = [k](std::uint8_t d, double channel) {
    std::int32_t s = Byte(channel);
    return static_cast<std::uint8_t>((k * s + (255 - k) * d) >> 8);
  };
  auto blendFloat = [a](float d, double channel) { return static_cast<float>((1 - a) * d + a * channel); };
  switch (type) {
    case Grey8:
      at[0] = blend8(at[0], c.red);
      break;
    case RGB8:
    case RGBA8:
      at[0] = blend8(at[0], c.blue);
      at[1] = blend8(at[1], c.green);
      at[2] = blend8(at[2], c.red);
      break;
    case GreyFloat:
    case RGBFloat:
    case RGBAFloat: {
      float v[3] = {};
      std::int32_t channels = type == GreyFloat ? 1 : 3;
      std::memcpy(v, at, 4 * channels);
      const double source[3] = {c.red, c.green, c.blue};
      for (std::int32_t i = 0; i < channels; ++i) v[i] = blendFloat(v[i], source[i]);
      std::memcpy(at, v, 4 * channels);
      break;
    }
    default:
      break;
  }
}

}  // namespace QEL
