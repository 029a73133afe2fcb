/*
 * Finds no entry for any name, ignores the folder and leaves the outputs untouched.
 */
#include "application/ResourcesStandIn.h"

namespace QEL {

ResourcePackage::ResourcePackage(const String&) {}

bool ResourcePackage::FindEntry(const String&, const std::uint8_t**, std::int64_t*) const { return false; }

}  // namespace QEL
