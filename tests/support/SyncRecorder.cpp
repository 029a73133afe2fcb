/*
 * Defines an fsync for the process that notes what the descriptor refers to and then makes the
 * system call itself. Record adds to the list that active points to, which belongs to the living
 * SyncRecorder, and does nothing without one. Only one recorder can be served at a time. The lock
 * guards both the pointer and the list, since syncs may come from several threads.
 */
#include "support/SyncRecorder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

namespace {

std::mutex recordsLock;
std::vector<QEL::test::SyncRecord>* active = nullptr;

void Record(int descriptor) {
  std::lock_guard<std::mutex> lock(recordsLock);
  if (!active) return;
  QEL::test::SyncRecord record;
  char name[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = readlink(link.c_str(), name, sizeof name - 1);
  // readlink adds no closing zero, so the length has to be given.
  if (length > 0) record.path.assign(name, static_cast<std::size_t>(length));
  struct stat status {};
  record.folder = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
  if (record.folder) {
    if (DIR* folder = opendir(record.path.c_str())) {
      while (const dirent* entry = readdir(folder)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") record.entries.push_back(entryName);
      }
      closedir(folder);
    }
    std::sort(record.entries.begin(), record.entries.end());
  }
  active->push_back(record);
}

}  // namespace

extern "C" int fsync(int descriptor) {
  // Recording makes system calls that can change errno; putting it back leaves the caller only the
  // sync's own effect on it.
  const int error = errno;
  Record(descriptor);
  errno = error;
  return static_cast<int>(syscall(SYS_fsync, descriptor));
}

namespace QEL::test {

SyncRecorder::SyncRecorder() {
  std::lock_guard<std::mutex> lock(recordsLock);
  active = &kept;
}

SyncRecorder::~SyncRecorder() {
  std::lock_guard<std::mutex> lock(recordsLock);
  active = nullptr;
}

std::vector<SyncRecord> SyncRecorder::Records() const {
  std::lock_guard<std::mutex> lock(recordsLock);
  return kept;
}

// The folder must match the link's text exactly. The pointer leads into kept, so a later recorded
// sync can invalidate it; Records gives a copy instead.
const SyncRecord* SyncRecorder::LastFolderSync(const std::string& folder) const {
  std::lock_guard<std::mutex> lock(recordsLock);
  for (auto record = kept.rbegin(); record != kept.rend(); ++record) {
    if (record->folder && record->path == folder) return &*record;
  }
  return nullptr;
}

}  // namespace QEL::test
