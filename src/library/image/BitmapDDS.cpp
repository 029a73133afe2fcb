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
  std::free(data);
  data = nullptr;
  dataSize = 0;
  if (!bytes || size <= 0) return size == 0;
  data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (!data) return false;
  std::memcpy(data, bytes, static_cast<std::size_t>(size));
  dataSize = size;
  return true;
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
