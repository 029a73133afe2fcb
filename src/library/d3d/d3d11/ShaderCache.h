#pragma once
// The compiled-shader cache, "Vantor.shaders": loaded at start-up from the application-data
// folder or, failing that, from the program folder, and emptied last at shut-down. Until
// the renderer compiles effects it holds no entries.
#include <cstdint>

namespace QEL {

// True when a cache file was read; the program runs on without one.
bool LoadShaderCache();
std::int32_t GetShaderCacheCount();
// Deletes every entry.
void ClearShaderCache();

}  // namespace QEL
