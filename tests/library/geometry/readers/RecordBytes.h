#pragma once
// Byte-level access to written records for the mutation tables of the reader tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/MemoryStream.h"

namespace QEL::RecordBytes {

inline std::vector<std::uint8_t> Of(const MemoryStream& stream) {
  return std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

inline void Put(std::vector<std::uint8_t>& bytes, int offset, std::int32_t value) {
  std::memcpy(&bytes[offset], &value, 4);
}

// Reads the bytes into a fresh object of type T.
template <typename T>
bool ReadInto(const std::vector<std::uint8_t>& bytes, T& object) {
  MemoryStream stream;
  stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  return object.Read(stream);
}

}  // namespace QEL::RecordBytes
