#pragma once
// The resources package, "Vantor.manifest" and "Vantor.resources" beside the program, in
// the shape the package takes over: the source of named entries that bitmaps are read from.
#include <cstdint>

#include "library/core/String.h"
#include "library/image/ResourceSource.h"

namespace QEL {

class ResourcePackage : public ResourceSource {
 public:
  // Reads both files from the folder; a missing or damaged file leaves the package empty.
  explicit ResourcePackage(const String& folder);
  bool FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const override;
};

}  // namespace QEL
