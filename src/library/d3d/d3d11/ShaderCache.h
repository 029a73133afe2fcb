#pragma once
// The program-wide cache of compiled shader code, keyed by effect file, entry point and defines, and
// its file "Vantor.shaders" in the application-data folder (a copy beside the program is the
// fallback). Every engine and thread looks up, compiles and adds through it; the shader-cache thread
// saves it while it has changed.
#include <cstdint>

#include "library/core/String.h"

struct ID3DBlob;

namespace QEL {

class MemoryStream;
class ShaderDefinition;

struct ShaderCacheEntry {
  ShaderCacheEntry() = default;
  ShaderCacheEntry(const ShaderCacheEntry&) = delete;
  ShaderCacheEntry& operator=(const ShaderCacheEntry&) = delete;
  ~ShaderCacheEntry();

  String file;
  String entryPoint;
  // Null when compiled without defines.
  ShaderDefinition* defines = nullptr;
  std::uint8_t* code = nullptr;
  std::int32_t codeSize = 0;
};

// What the cache shows the user: the compile notice and the focus, on the thread that installed it
// only (a compile on the render thread opens no window), and a failed save, from the saving thread.
class ShaderCacheNotice {
 public:
  virtual ~ShaderCacheNotice() = default;
  virtual void BeginCompile() = 0;
  virtual void EndCompile() = 0;
  virtual void SaveFailed(const String& text) = 0;
};

void SetShaderCacheNotice(ShaderCacheNotice* notice);

constexpr std::int32_t kShaderCacheVersion = 807;
constexpr const char16_t* kShaderCacheFileName = u"Vantor.shaders";

// The first entry in slot order with this file and entry point (exact) whose defines equal these;
// with null defines only entries compiled without defines match.
ShaderCacheEntry* FindShader(const String& file, const String& entryPoint, const ShaderDefinition* defines);
// Appends a copy of the strings, the defines and the code, and releases the blob.
ShaderCacheEntry* AddShader(const String& file, const String& entryPoint, const ShaderDefinition* defines,
                            ID3DBlob* code);
// Found or compiled; null when the compile failed (nothing is added, so the next request tries again).
ShaderCacheEntry* GetShader(const String& file, const char* entryPoint, const char* profile,
                            const ShaderDefinition* defines, bool showWindow);

// Writes the file when the cache changed since the last save; a failed save is retried by the next
// one. Always true.
bool SaveShaderCache();
// Start-up, before the package is known: the application-data file, else the one beside the program;
// a foreign version leaves the cache empty. Always true.
bool LoadShaderCache();
// Once the effects' package is set: code compiled from other sources than the present ones (or the
// renderer layer's other code format) is dropped, unless the copy beside the program fits them.
void DropStaleShaders();
bool ClearShaderCache();
std::int32_t GetShaderCacheCount();
bool IsShaderCacheDirty();

// The payload of the file: version, capacity, count, the slots, then the fingerprint of the sources.
bool WriteShaderCache(MemoryStream& stream);
// False for a short or inconsistent stream or another version; entries read before a failure stay.
bool ReadShaderCache(MemoryStream& stream);

}  // namespace QEL
