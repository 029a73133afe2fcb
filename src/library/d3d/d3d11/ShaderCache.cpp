/*
 * Answers requests for compiled shader code from a list in memory and compiles what is missing.
 * GetShader searches with FindShader, calls CompileShader on a miss and lets AddShader append the
 * result and set dirty; SaveShaderCache later serialises the list and packs it to disk. lockWord
 * guards the list and fileStamp, while saveLock orders whole saves and is taken before lockWord.
 * At start-up LoadShaderCache runs first and DropStaleShaders follows once the shader sources are
 * known, because only then can the loaded stamp be compared.
 */
#include "library/d3d/d3d11/ShaderCache.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "library/core/Array.h"
#include "library/core/File.h"
#include "library/core/Folders.h"
#include "library/core/MemoryStream.h"
#include "library/core/SpinLockGuard.h"
#include "library/core/Timer.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "platform/d3d11/D3DCompiler.h"

namespace QEL {

namespace {

constexpr std::int32_t kMagic = PackedMagic("vntf");
// Follows the slots: an older file without it holds code of unknown sources.
constexpr std::uint32_t kStampMarker = 0x706D7473;  // "stmp"
// No cache holds more variants than this; a capacity above it is a damaged file.
constexpr std::int32_t kMaxSlots = 1 << 20;

// Slots may be null: the file stores a presence byte for each slot, and the loops here test a slot
// before using it.
ArrayPtr<ShaderCacheEntry> entries;
// Atomic because SaveShaderCache and IsShaderCacheDirty touch it without holding lockWord.
std::atomic<bool> dirty{false};
volatile LONG lockWord = 0;
std::mutex saveLock;
// Under saveLock.
bool saveFailureShown = false;
// The fingerprint of the sources the entries in memory were compiled from; 0 for unknown.
std::uint64_t fileStamp = 0;

ShaderCacheNotice* notice = nullptr;
std::thread::id noticeThread;

// Definitions are compared by content, not by pointer, so a caller may pass a temporary one. A
// definition with no defines in it is not the same key as a null one.
bool Matches(const ShaderCacheEntry& entry, const String& file, const String& entryPoint,
             const ShaderDefinition* defines) {
  if (!(entry.file == file) || !(entry.entryPoint == entryPoint)) return false;
  if (!defines) return entry.defines == nullptr;
  return entry.defines && entry.defines->Equals(*defines);
}

bool OnNoticeThread() { return notice && std::this_thread::get_id() == noticeThread; }

// Each write stands to the left of "&& written", so it is still attempted after an earlier one
// failed, and one failure keeps the result false to the end.
bool WriteEntry(MemoryStream& stream, const ShaderCacheEntry& entry) {
  bool written = entry.file.Write(stream);
  written = entry.entryPoint.Write(stream) && written;
  written = stream.WriteUInt8(entry.defines ? 1 : 0) && written;
  if (entry.defines) written = entry.defines->Write(stream) && written;
  written = stream.WriteInt32(entry.codeSize) && written;
  if (entry.codeSize > 0) written = stream.Write(entry.code, entry.codeSize) && written;
  return written;
}

// Null when the stream ends or holds what no entry can.
ShaderCacheEntry* ReadEntry(MemoryStream& stream) {
  auto* entry = new ShaderCacheEntry;
  std::uint8_t hasDefines = 0;
  bool read = entry->file.Read(stream) && entry->entryPoint.Read(stream) && stream.ReadUInt8(hasDefines);
  if (read && hasDefines) {
    entry->defines = new ShaderDefinition;
    read = entry->defines->Read(stream);
  }
  // The size is checked against the bytes left before anything is allocated, so a damaged record
  // cannot ask for more memory than the stream could fill.
  read = read && stream.ReadInt32(entry->codeSize) && entry->codeSize >= 0 && entry->codeSize <= stream.GetRemaining();
  if (read && entry->codeSize > 0) {
    entry->code = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(entry->codeSize)];
    read = entry->code && stream.Read(entry->code, entry->codeSize);
  }
  if (!read) {
    // A half-read entry can be deleted as it stands, because the members not reached yet are still
    // null.
    delete entry;
    return nullptr;
  }
  return entry;
}

// The caller holds lockWord. This deletes the entries themselves, so pointers handed out earlier
// by FindShader, AddShader or GetShader end here.
void ClearLocked() {
  entries.DeleteAll();
  entries.ReleaseStorage();
  fileStamp = 0;
}

// The timings are for whoever debugs the program; an ordinary run stays quiet.
void WriteTime(const char* what, const Timer& timer) {
  if (!IsDebuggerPresent()) return;
  std::string text = std::string(what) + String::FromDouble(timer.GetSeconds() * 1000.0, 1, 2).ToUtf8() + " ms\n";
  OutputDebugStringA(text.c_str());
}

// The caller holds lockWord. A false result can leave some entries in the list, so callers clear
// it or load another file over it.
bool LoadFrom(const String& path) {
  MemoryStream* stream = ReadPackedFile(path, kMagic);
  if (!stream) return false;
  bool read = ReadShaderCache(*stream);
  stream->Destroy();
  return read;
}

}  // namespace

ShaderCacheEntry::~ShaderCacheEntry() {
  delete defines;
  delete[] code;
}

// Call this on the thread that may show the compile notice, since the calling thread is the one
// recorded. The notice is not owned and has to outlive its use here.
void SetShaderCacheNotice(ShaderCacheNotice* installed) {
  notice = installed;
  noticeThread = std::this_thread::get_id();
}

// The result is used after the lock is gone. That works while other threads add entries, because
// the list holds pointers and growing it does not move an entry.
ShaderCacheEntry* FindShader(const String& file, const String& entryPoint, const ShaderDefinition* defines) {
  SpinLockGuard::Acquire(&lockWord);
  SpinLockGuard guard(&lockWord);
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
    ShaderCacheEntry* entry = entries[i];
    if (entry && Matches(*entry, file, entryPoint, defines)) return entry;
  }
  return nullptr;
}

ShaderCacheEntry* AddShader(const String& file, const String& entryPoint, const ShaderDefinition* defines,
                            ID3DBlob* code) {
  // The entry is filled in before the lock is taken, so lookups on other threads wait only for the
  // append.
  auto* entry = new ShaderCacheEntry;
  entry->file = file;
  entry->entryPoint = entryPoint;
  if (defines) entry->defines = new ShaderDefinition(*defines);
  if (code) {
    const std::size_t size = code->GetBufferSize();
    entry->codeSize = static_cast<std::int32_t>(size);
    // A blob of size 0 still gets a one-byte buffer, so an entry made here has null code only when
    // no blob was passed.
    entry->code = new std::uint8_t[size ? size : 1];
    std::memcpy(entry->code, code->GetBufferPointer(), size);
    code->Release();
  }
  SpinLockGuard::Acquire(&lockWord);
  SpinLockGuard guard(&lockWord);
  entries.Add(entry);
  dirty = true;
  return entry;
}

// The profile is not part of the key: an entry point of a file has to be requested with the same
// profile each time, or code for another profile is returned. No lock is held while compiling, so
// two threads that miss the same variant can both append it, and later lookups take the earlier
// slot.
ShaderCacheEntry* GetShader(const String& file, const char* entryPoint, const char* profile,
                            const ShaderDefinition* defines, bool showWindow) {
  const String entryName = String::FromUtf8(entryPoint);
  if (ShaderCacheEntry* found = FindShader(file, entryName, defines)) return found;
  const bool notify = showWindow && OnNoticeThread();
  if (notify) notice->BeginCompile();
  D3D_SHADER_MACRO* macros = defines ? defines->ToMacros() : nullptr;
  ID3DBlob* code = nullptr;
  const std::int32_t result = CompileShader(file, entryPoint, profile, macros, &code);
  ShaderDefinition::FreeMacros(macros);
  // Comes before the result is examined, so that a failed compile closes the notice as well.
  if (notify) notice->EndCompile();
  if (result < 0 || !code) {
    if (code) code->Release();
    return nullptr;
  }
  return AddShader(file, entryName, defines, code);
}

// The caller keeps the list from changing, as SaveShaderCache does with lockWord; otherwise the
// count written first might not match the slots that follow.
bool WriteShaderCache(MemoryStream& stream) {
  bool written = stream.WriteInt32(kShaderCacheVersion);
  written = stream.WriteInt32(entries.GetCapacity()) && written;
  written = stream.WriteInt32(entries.GetCount()) && written;
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
    const ShaderCacheEntry* entry = entries[i];
    written = stream.WriteUInt8(entry ? 1 : 0) && written;
    if (entry) written = WriteEntry(stream, *entry) && written;
  }
  written = stream.WriteUInt32(kStampMarker) && written;
  // Computed from the present sources, not copied from fileStamp, so it describes the entries only
  // after DropStaleShaders has removed those compiled from others.
  written = stream.WriteUInt64(ComputeShaderSourceStamp()) && written;
  return written;
}

bool ReadShaderCache(MemoryStream& stream) {
  ClearLocked();
  std::int32_t version = 0, capacity = 0, count = 0;
  if (!stream.ReadInt32(version) || version != kShaderCacheVersion) return false;
  if (!stream.ReadInt32(capacity) || !stream.ReadInt32(count) || count < 0 || count > capacity) return false;
  if (capacity > kMaxSlots) return false;
  // With capacity 0 the count can only be 0 too. The stamp behind it is not read, so fileStamp
  // stays 0, for unknown sources.
  if (capacity <= 0) return true;
  // One presence byte a slot at least: a count the stream cannot hold is refused before any room is made.
  if (count > stream.GetRemaining()) return false;
  if (!entries.Reserve(capacity)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t present = 0;
    if (!stream.ReadUInt8(present)) return false;
    ShaderCacheEntry* entry = nullptr;
    if (present) {
      entry = ReadEntry(stream);
      if (!entry) return false;
    }
    entries.Add(entry);
  }
  std::uint32_t marker = 0;
  std::uint64_t stamp = 0;
  // A file without the fingerprint reads, but counts as compiled from unknown sources.
  fileStamp = stream.ReadUInt32(marker) && marker == kStampMarker && stream.ReadUInt64(stamp) ? stamp : 0;
  return true;
}

bool SaveShaderCache() {
  // The flag is cleared before the picture is taken: a shader added during the save sets it again
  // and is written next time. Clearing it afterwards could lose that shader.
  if (!dirty.exchange(false)) return true;
  // One save at a time, so that an older picture of the cache never replaces a newer one;
  // lookups wait only while the picture is taken, never for the compression or the disk.
  std::lock_guard<std::mutex> saving(saveLock);
  Timer timer;
  timer.Start();
  MemoryStream stream;
  bool built = false;
  {
    SpinLockGuard::Acquire(&lockWord);
    SpinLockGuard guard(&lockWord);
    built = WriteShaderCache(stream);
  }
  if (built && WritePackedFile(GetAppDataFolder() + kShaderCacheFileName, &stream, kMagic)) {
    saveFailureShown = false;
  } else {
    // Tried again at the next save; the user hears of it once a run of failures.
    dirty = true;
    if (!saveFailureShown) {
      saveFailureShown = true;
      if (notice) notice->SaveFailed(u"The shader file could not be created");
      else OutputDebugStringA("The shader file could not be created\n");
    }
  }
  timer.Stop();
  WriteTime("Shader cache save time: ", timer);
  return true;
}

bool LoadShaderCache() {
  Timer timer;
  timer.Start();
  {
    SpinLockGuard::Acquire(&lockWord);
    SpinLockGuard guard(&lockWord);
    if (!LoadFrom(GetAppDataFolder() + kShaderCacheFileName)) {
      const String fallback = GetProgramFolder() + kShaderCacheFileName;
      // The clear also removes entries that a failed read left behind.
      if (!FileExists(fallback) || !LoadFrom(fallback)) ClearLocked();
    }
    // Memory now mirrors a file or is empty, so there is nothing to save until a shader is added.
    dirty = false;
  }
  timer.Stop();
  WriteTime("Shader cache load time: ", timer);
  return true;
}

bool ClearShaderCache() {
  SpinLockGuard::Acquire(&lockWord);
  SpinLockGuard guard(&lockWord);
  ClearLocked();
  // Clearing does not count as a change: the file on disk stays as it is until a shader is added
  // and saved.
  dirty = false;
  return true;
}

std::int32_t GetShaderCacheCount() {
  SpinLockGuard::Acquire(&lockWord);
  SpinLockGuard guard(&lockWord);
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < entries.GetCount(); ++i) count += entries[i] ? 1 : 0;
  return count;
}

bool IsShaderCacheDirty() { return dirty; }

// Run this before shaders are requested, as it may delete entries whose pointers are in use.
void DropStaleShaders() {
  const std::uint64_t current = ComputeShaderSourceStamp();
  SpinLockGuard::Acquire(&lockWord);
  SpinLockGuard guard(&lockWord);
  if (fileStamp != current) {
    // The copy beside the program comes with the program's own package.
    const String fallback = GetProgramFolder() + kShaderCacheFileName;
    if (!FileExists(fallback) || !LoadFrom(fallback) || fileStamp != current) ClearLocked();
  }
  // Whatever is left matches the present sources, and entries added from now on are compiled from
  // them.
  fileStamp = current;
}

}  // namespace QEL
