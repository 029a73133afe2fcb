#pragma once
// Where bitmaps named by a resources-package entry come from. The application's resources
// package is the source; until one is set, no entry is found.
#include <cstdint>

namespace QEL {

class String;

class ResourceSource {
 public:
  virtual ~ResourceSource() = default;
  // The bytes of the entry whose name equals the whole name; false when there is none.
  virtual bool FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const = 0;
};

void SetBitmapResourceSource(const ResourceSource* source);

}  // namespace QEL
