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
  // Entries in package order, for readers that take a family of them by name; false past the end
  // (index counts every slot, empty ones answer an empty name). A source without an order has none.
  virtual bool GetEntry(std::int32_t, String*, const std::uint8_t**, std::int64_t*) const { return false; }
};

void SetBitmapResourceSource(const ResourceSource* source);

}  // namespace QEL
