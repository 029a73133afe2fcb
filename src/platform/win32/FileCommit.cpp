/*
 * Replaces a file by writing the new bytes under a temporary name, syncing them, renaming over the
 * target and syncing the folder. The order is the guarantee: the bytes reach the disk before the
 * target's name points at them, and the folder is synced last because the rename is a change to
 * the folder. Errors travel in errno, so each clean-up step saves and restores it.
 */
#include "platform/win32/FileCommit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Keeps errno across the clean-up after a failed step.
void RemoveKeepingError(const std::string& path) {
  const int error = errno;
  unlink(path.c_str());
  errno = error;
}

}  // namespace

bool SyncFolderOf(const std::string& path) {
  // "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives ".".
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0              ? std::string("/")
                                                       : path.substr(0, slash);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = fsync(descriptor) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int error = errno;
  close(descriptor);
  errno = error;
  return synced;
}

bool ReplaceFileDurably(const std::string& target, const std::string& temporary, const void* bytes,
                        std::size_t count) {
  const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  const auto* next = static_cast<const unsigned char*>(bytes);
  std::size_t left = count;
  bool written = true;
  while (written && left > 0) {
    const ssize_t done = write(descriptor, next, left);
    if (done < 0 && errno == EINTR) continue;
    written = done > 0;
    if (done == 0) errno = ENOSPC;
    if (written) {
      next += done;
      left -= static_cast<std::size_t>(done);
    }
  }
  // A full disk often shows only here.
  written = written && fsync(descriptor) == 0;
  // Saved before close, which may overwrite errno; an error from close counts only when no earlier
  // step failed.
  int error = written ? 0 : errno;
  if (close(descriptor) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    errno = error;
    RemoveKeepingError(temporary);
    return false;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    RemoveKeepingError(temporary);
    return false;
  }
  return SyncFolderOf(target);
}
