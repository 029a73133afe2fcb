#include "library/d3d/d3d11/ThreadShaderCache.h"

#include "platform/win32/Kernel.h"

namespace QEL {

ThreadShaderCache::~ThreadShaderCache() { delete record; }

void ThreadShaderCache::SetRecord(ShaderCacheCommandRecord* started) {
  delete record;
  record = started;
}

bool ThreadShaderCache::Stop(std::uint32_t timeoutMilliseconds) {
  if (!record) return true;
  bool answered = true;
  if (record->status.load() != ShaderCacheCommandRecord::kStatusStopped) {
    record->command.store(ShaderCacheCommandRecord::kCommandStop);
    const ULONGLONG start = GetTickCount64();
    while (record->command.load() != ShaderCacheCommandRecord::kCommandNone) {
      if (GetTickCount64() - start >= timeoutMilliseconds) {
        answered = false;
        break;
      }
      Sleep(1);
    }
  }
  if (answered) delete record;
  record = nullptr;
  return answered;
}

}  // namespace QEL
