#pragma once
// The growable little-endian byte buffer every record is written to and read from, and
// its compressed block: int64 raw size followed by a zlib stream of the content.
#include <cstdint>

namespace QEL {

class MemoryStream {
 public:
  // Buffers stay below 2 GiB: zlib and the record formats take 32-bit lengths.
  static constexpr std::int64_t kMaxCapacity = INT32_MAX;

  MemoryStream() = default;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream();

  // A stream over a buffer from std::malloc, which it takes over; position 0.
  static MemoryStream* CreateOver(std::uint8_t* data, std::int64_t size);
  // Releases a stream handed out by the file layer, buffer and object.
  void Destroy();

  // Appends at position; false, with the content kept, when the buffer cannot grow.
  bool Write(const void* bytes, std::int64_t length);
  // Takes length bytes only when that many remain; otherwise nothing moves.
  bool Read(void* bytes, std::int64_t length);

  bool WriteInt8(std::int8_t value) { return Write(&value, 1); }
  bool WriteUInt8(std::uint8_t value) { return Write(&value, 1); }
  bool WriteInt16(std::int16_t value) { return Write(&value, 2); }
  bool WriteUInt16(std::uint16_t value) { return Write(&value, 2); }
  bool WriteInt32(std::int32_t value) { return Write(&value, 4); }
  bool WriteUInt32(std::uint32_t value) { return Write(&value, 4); }
  bool WriteInt64(std::int64_t value) { return Write(&value, 8); }
  bool WriteUInt64(std::uint64_t value) { return Write(&value, 8); }
  bool WriteFloat32(float value) { return Write(&value, 4); }
  bool WriteFloat64(double value) { return Write(&value, 8); }
  bool WriteBool(bool value) { return WriteUInt8(value ? 1 : 0); }

  bool ReadInt8(std::int8_t& value) { return Read(&value, 1); }
  bool ReadUInt8(std::uint8_t& value) { return Read(&value, 1); }
  bool ReadInt16(std::int16_t& value) { return Read(&value, 2); }
  bool ReadUInt16(std::uint16_t& value) { return Read(&value, 2); }
  bool ReadInt32(std::int32_t& value) { return Read(&value, 4); }
  bool ReadUInt32(std::uint32_t& value) { return Read(&value, 4); }
  bool ReadInt64(std::int64_t& value) { return Read(&value, 8); }
  bool ReadUInt64(std::uint64_t& value) { return Read(&value, 8); }
  bool ReadFloat32(float& value) { return Read(&value, 4); }
  bool ReadFloat64(double& value) { return Read(&value, 8); }
  // Any non-zero byte reads as true.
  bool ReadBool(bool& value);

  // Replaces this content by the compressed block of the source's whole content; this
  // stream is left as it was when zlib fails.
  bool Compress(const MemoryStream& source);
  // Replaces this content by the raw content of the block that fills the source. A source
  // of 8 bytes or less leaves this stream untouched; any other failure leaves it empty.
  bool Decompress(const MemoryStream& source);

  // Frees the buffer: all fields 0.
  void Clear();
  // Clamped to 0..size.
  void SetPosition(std::int64_t newPosition);
  // Moves past count bytes only when that many remain.
  bool Skip(std::int64_t count);

  const std::uint8_t* GetData() const { return data; }
  std::int64_t GetCapacity() const { return capacity; }
  std::int64_t GetSize() const { return size; }
  std::int64_t GetPosition() const { return position; }
  std::int64_t GetRemaining() const { return size - position; }
  bool IsEmpty() const { return size == 0; }

 private:
  void Adopt(std::uint8_t* buffer, std::int64_t bufferSize);

  std::uint8_t* data = nullptr;
  std::int64_t capacity = 0;
  std::int64_t size = 0;
  std::int64_t position = 0;
};

}  // namespace QEL
