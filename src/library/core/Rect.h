#pragma once
// The point, size and rectangle records, of doubles and of int32. Records: the fields in
// order, little-endian.
#include <cstdint>

namespace QEL {

class MemoryStream;

struct PointFloat {
  double x = 0.0;
  double y = 0.0;
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

struct SizeFloat {
  double cx = 0.0;
  double cy = 0.0;
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

struct RectFloat {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

struct PointInt {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

struct SizeInt {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

// Right and bottom are exclusive.
struct RectInt {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

}  // namespace QEL
