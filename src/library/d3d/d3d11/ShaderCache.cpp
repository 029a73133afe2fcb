#include "library/d3d/d3d11/ShaderCache.h"

namespace QEL {

namespace {

std::int32_t entryCount = 0;

}  // namespace

bool LoadShaderCache() { return false; }

std::int32_t GetShaderCacheCount() { return entryCount; }

void ClearShaderCache() { entryCount = 0; }

}  // namespace QEL
