#pragma once
// The DDS texture file a Bitmap of type RGBA8DDS or RGBAFloatDDS came from: its headers
// byte for byte and every surface byte after them, for the renderer to upload as is.
#include <cstdint>

namespace QEL {

class MemoryStream;

class BitmapDDS {
 public:
  static constexpr std::int32_t kHeaderSize = 124;
  static constexpr std::int32_t kDX10HeaderSize = 20;

  BitmapDDS() = default;
  BitmapDDS(const BitmapDDS&) = delete;
  virtual ~BitmapDDS();

  virtual bool Write(MemoryStream& stream) const;
  virtual bool Read(MemoryStream& stream);
  virtual bool CopyFrom(const BitmapDDS& other);
  virtual BitmapDDS* Clone() const;
  virtual BitmapDDS& operator=(const BitmapDDS& other);
  virtual std::int64_t GetMemorySize() const;

  // Takes a copy of the bytes; false when they cannot be allocated.
  bool SetData(const std::uint8_t* bytes, std::int32_t size);
  // Fills the payload from a whole DDS file read from the stream's position.
  bool ParseFile(MemoryStream& file);

  std::uint8_t header[kHeaderSize] = {};
  std::uint8_t dx10Header[kDX10HeaderSize] = {};
  std::uint8_t hasDX10 = 0;
  std::uint8_t* data = nullptr;
  std::int32_t dataSize = 0;
  std::int32_t alphaMode = 0;
};

}  // namespace QEL
