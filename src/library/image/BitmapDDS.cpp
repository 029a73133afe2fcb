/*
 * Keeps the headers and raw data of a DDS texture file. ParseFile fills the object from such a
 * file, checking the headers and working out the alpha mode; Write and Read move it through a
 * separate record with one fixed field order. The data bytes are a private heap copy, so CopyFrom
 * and Clone duplicate them, and dataSize leaves 0 only once a buffer exists.
 */
#include "library/image/BitmapDDS.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/MemoryStream.h"

namespace QEL {

BitmapDDS::~BitmapDDS() { std::free(data); }

bool BitmapDDS::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(1);
  ok = stream.Write(header, kHeaderSize) && ok;
  ok = stream.Write(dx10Header, kDX10HeaderSize) && ok;
  ok = stream.WriteUInt8(hasDX10) && ok;
  ok = stream.WriteInt32(dataSize) && ok;
  ok = stream.WriteInt32(alphaMode) && ok;
  if (data && dataSize > 0) ok = stream.Write(data, dataSize) && ok;
  return ok;
}

bool BitmapDDS::Read(MemoryStream& stream) {
  std::free(data);
  data = nullptr;
  dataSize = 0;
  std::int32_t version = 0, size = 0;
  if (!stream.ReadInt32(version) || !stream.Read(header, kHeaderSize) || !stream.Read(dx10Header, kDX10HeaderSize) ||
      !stream.ReadUInt8(hasDX10) || !stream.ReadInt32(size) || !stream.ReadInt32(alphaMode))
    return false;
  // The size is checked against what the stream still holds before anything is allocated.
  if (size < 0 || size > stream.GetSize() - stream.GetPosition()) return false;
  if (size == 0) return true;
  data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (!data) return false;
  dataSize = size;
  return stream.Read(data, size);
}

bool BitmapDDS::SetData(const std::uint8_t* bytes, std::int32_t size) {
  // The old buffer goes first, so bytes must not point into it; CopyFrom rules that out with its
  // self test.
  std::free(data);
  data = nullptr;
  dataSize = 0;
  // Size 0 is a valid way to clear the data; a null pointer with a positive size, or a negative
  // size, fails.
  if (!bytes || size <= 0) return size == 0;
  data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (!data) return false;
  std::memcpy(data, bytes, static_cast<std::size_t>(size));
  dataSize = size;
  return true;
}

bool BitmapDDS::ParseFile(MemoryStream& file) {
  constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
  constexpr std::uint32_t kFourCCFlag = 0x4;
  // Builds the value in little-endian order, as the file format stores it, whatever the host uses.
  // The top byte is made unsigned first so that the shift cannot reach a sign bit.
  auto u32 = [](const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
  };
  auto fourCC = [](const char* name) {
    return static_cast<std::uint32_t>(name[0] | name[1] << 8 | name[2] << 16 | static_cast<std::uint32_t>(name[3]) << 24);
  };
  std::uint32_t magic = 0;
  // 128 bytes are the 4-byte magic and the 124-byte header.
  if (file.GetSize() < 128 || !file.ReadUInt32(magic) || magic != kMagic || !file.Read(header, kHeaderSize))
    return false;
  if (u32(header) != 124 || u32(header + 72) != 32) return false;
  std::uint32_t flags = u32(header + 76), code = u32(header + 80);
  hasDX10 = 0;
  alphaMode = 0;
  std::memset(dx10Header, 0, kDX10HeaderSize);
  if ((flags & kFourCCFlag) && code == fourCC("DX10")) {
    // The extended header adds 20 bytes, 128 + 20 = 148, and is present only under this code.
    if (file.GetSize() < 148 || !file.Read(dx10Header, kDX10HeaderSize)) return false;
    hasDX10 = 1;
    // The low three bits hold the mode; 5 to 7 fall back to 0.
    std::uint32_t mode = u32(dx10Header + 16) & 7;
    alphaMode = mode >= 1 && mode <= 4 ? static_cast<std::int32_t>(mode) : 0;
  } else if (flags & kFourCCFlag) {
    // DXT2 and DXT4 are by definition the premultiplied forms, which is mode 2 in the extended
    // header as well.
    alphaMode = code == fourCC("DXT2") || code == fourCC("DXT4") ? 2 : 0;
  }
  std::int64_t rest = file.GetRemaining();
  // Texture data must follow the headers, and its length must fit the 32-bit dataSize.
  if (rest <= 0 || rest > INT32_MAX) return false;
  std::free(data);
  data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(rest)));
  dataSize = 0;
  if (!data) return false;
  dataSize = static_cast<std::int32_t>(rest);
  return file.Read(data, rest);
}

bool BitmapDDS::CopyFrom(const BitmapDDS& other) {
  if (&other == this) return true;
  std::memcpy(header, other.header, kHeaderSize);
  std::memcpy(dx10Header, other.dx10Header, kDX10HeaderSize);
  hasDX10 = other.hasDX10;
  alphaMode = other.alphaMode;
  return SetData(other.data, other.dataSize);
}

BitmapDDS* BitmapDDS::Clone() const {
  auto* copy = new (std::nothrow) BitmapDDS;
  if (copy && !copy->CopyFrom(*this)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

BitmapDDS& BitmapDDS::operator=(const BitmapDDS& other) {
  CopyFrom(other);
  return *this;
}

std::int64_t BitmapDDS::GetMemorySize() const { return dataSize + static_cast<std::int64_t>(sizeof(BitmapDDS)); }

}  // namespace QEL
