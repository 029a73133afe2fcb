#pragma once
// DDS payloads for the texture tests, as BitmapDDS::ParseFile leaves them: the headers of a
// legacy file with 8-bit RGBA masks, to which a test adds an extended header and bytes.
#include <cstdint>
#include <cstring>

#include "library/image/BitmapDDS.h"

namespace QEL::test {

inline void PutDdsWord(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, 4); }

inline void WriteDdsHeader(BitmapDDS& dds, std::uint32_t width, std::uint32_t height, std::uint32_t mips,
                           std::uint32_t caps2) {
  std::memset(dds.header, 0, sizeof dds.header);
  PutDdsWord(dds.header, 124);
  PutDdsWord(dds.header + 8, height);
  PutDdsWord(dds.header + 12, width);
  PutDdsWord(dds.header + 24, mips);
  PutDdsWord(dds.header + 72, 32);
  PutDdsWord(dds.header + 76, 0x41);
  PutDdsWord(dds.header + 84, 32);
  PutDdsWord(dds.header + 88, 0xff);
  PutDdsWord(dds.header + 92, 0xff00);
  PutDdsWord(dds.header + 96, 0xff0000);
  PutDdsWord(dds.header + 100, 0xff000000);
  PutDdsWord(dds.header + 108, caps2);
}

}  // namespace QEL::test
