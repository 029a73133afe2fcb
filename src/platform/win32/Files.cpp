/*
 * Carries out Win32 and Windows runtime file calls with POSIX system calls. Paths arrive as UTF-16
 * and are converted to UTF-8 for the system, and paths handed back go the other way. CreateFileW
 * wraps a descriptor in a FileObject, which the other handle-based calls recover through AsFile.
 * Failures travel by two routes: the per-thread lastError that GetLastError returns, and errno,
 * which GetErrno and _wfopen_s translate through MapErrno.
 */
#include "platform/win32/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/FileCommit.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/KernelObject.h"
#include "platform/win32/Text.h"

namespace {

// Kept per thread, so a failure on one thread does not disturb another. CreateFileW resets it on
// success, but WriteFile and ReadFile leave the old value, so it means something only after a
// failure.
thread_local DWORD lastError = 0;

DWORD Win32ErrorOf(int linuxErrno) {
  switch (linuxErrno) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC: return 112;
    case ENAMETOOLONG: return 206;
    default: return 31;  // a device that does not work
  }
}

void SetLastErrorFromErrno() { lastError = Win32ErrorOf(errno); }

// Creates each prefix of the path in turn. The search starts at index 1 so that a leading slash
// does not yield an empty first part: "/a/b" creates "/a", then, when no further slash is found,
// the whole "/a/b".
bool MakeFolderWithParents(const std::string& folder) {
  for (std::size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
    std::string part = folder.substr(0, cut);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (cut == std::string::npos) break;
  }
  // EEXIST was accepted above, and a plain file of that name reports it too, so only this check
  // proves that the result is a folder.
  struct stat info{};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Owns its descriptor and closes it on destruction. A wait on a file returns at once as signalled.
class FileObject final : public KernelObject {
 public:
  explicit FileObject(int descriptor) : descriptor(descriptor) {}
  ~FileObject() override { close(descriptor); }
  DWORD Wait(DWORD) override { return WAIT_OBJECT_0; }

  const int descriptor;
};

FileObject* AsFile(HANDLE handle) {
  // INVALID_HANDLE_VALUE is all one bits and not the address of an object, so it must be turned
  // away before the cast reads through the pointer. Kernel objects of another kind come back as
  // null from the dynamic_cast.
  if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
  return dynamic_cast<FileObject*>(KernelObject::FromHandle(handle));
}

}  // namespace

const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

DWORD GetLastError() { return lastError; }

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, void*, DWORD disposition, DWORD flags, HANDLE) {
  if (!path) {
    lastError = 87;
    return INVALID_HANDLE_VALUE;
  }
  int mode = (access & GENERIC_READ) && (access & GENERIC_WRITE) ? O_RDWR
             : (access & GENERIC_WRITE)                          ? O_WRONLY
                                                                 : O_RDONLY;
  // OPEN_EXISTING adds no flag, so a missing file fails with ENOENT, which GetLastError then
  // reports as 2.
  switch (disposition) {
    case CREATE_NEW: mode |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: mode |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: mode |= O_CREAT; break;
    default: break;
  }
  if (flags & FILE_FLAG_WRITE_THROUGH) mode |= O_SYNC;
  int descriptor = open(Utf16ToUtf8(path).c_str(), mode | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    SetLastErrorFromErrno();
    return INVALID_HANDLE_VALUE;
  }
  lastError = 0;
  return static_cast<KernelObject*>(new FileObject(descriptor));
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, void*) {
  if (written) *written = 0;
  FileObject* object = AsFile(file);
  if (!object) {
    lastError = 6;
    return FALSE;
  }
  const auto* cursor = static_cast<const char*>(buffer);
  DWORD done = 0;
  // write may take fewer bytes than asked, so the loop goes on from the count already done. An
  // interrupted call is simply repeated, and on failure the caller still learns how much was
  // written.
  while (done < bytes) {
    ssize_t n = write(object->descriptor, cursor + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetLastErrorFromErrno();
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void*) {
  if (read) *read = 0;
  FileObject* object = AsFile(file);
  if (!object) {
    lastError = 6;
    return FALSE;
  }
  // A single read, repeated only when interrupted: it may deliver fewer bytes than asked, and the
  // end of the file is TRUE with a count of 0.
  ssize_t n;
  do n = ::read(object->descriptor, buffer, bytes);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  if (read) *read = static_cast<DWORD>(n);
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  FileObject* object = AsFile(file);
  if (!object) return INVALID_SET_FILE_POINTER;
  // The low half is made unsigned before it is joined, or its sign bits would overwrite the high
  // half. High 1 with low 0 gives 4294967296; high -1 with low -10 gives -10. Without a high half,
  // distance is itself the signed offset.
  off_t offset = distanceHigh ? (static_cast<off_t>(*distanceHigh) << 32) | static_cast<DWORD>(distance) : distance;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off_t position = lseek(object->descriptor, offset, whence);
  if (position < 0) {
    SetLastErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  // Position 4294967301 is handed back as high 1 and low 5.
  if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
  return static_cast<DWORD>(position & 0xFFFFFFFF);
}

// The descriptor is lent: the FileObject still closes it, so the caller must not.
int GetFileDescriptor(HANDLE file) {
  FileObject* object = AsFile(file);
  return object ? object->descriptor : -1;
}

int MapErrno(int linuxErrno) {
  switch (linuxErrno) {
    case 0: return 0;
    case EPERM: return WinErrno::PERM;
    case ENOENT: return WinErrno::NOENT;
    case ENOTDIR: return WinErrno::NOENT;
    case EIO: return WinErrno::IO;
    case ENOMEM: return WinErrno::NOMEM;
    case EACCES: return WinErrno::ACCES;
    case EEXIST: return WinErrno::EXIST;
    case EISDIR: return WinErrno::ISDIR;
    case EINVAL: return WinErrno::INVAL;
    case ENFILE: return WinErrno::NFILE;
    case EMFILE: return WinErrno::MFILE;
    case ENOSPC: return WinErrno::NOSPC;
    case EROFS: return WinErrno::ROFS;
    case ENAMETOOLONG: return WinErrno::NAMETOOLONG;
    default: return WinErrno::OTHER;
  }
}

int GetErrno() { return MapErrno(errno); }

errno_t _wfopen_s(FILE** file, LPCWSTR path, LPCWSTR mode) {
  if (!file || !path || !mode) return WinErrno::INVAL;
  *file = nullptr;
  std::string name = Utf16ToUtf8(path);
  std::string how = Utf16ToUtf8(mode);
  struct stat info{};
  // fopen on Linux opens folders for reading; the Windows runtime refuses them.
  if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return WinErrno::ACCES;
  // Cleared so that an old error is not taken for this call's; a failure that sets no errno then
  // maps to 0 and is returned as OTHER, never as success.
  errno = 0;
  *file = std::fopen(name.c_str(), how.c_str());
  if (*file) return 0;
  int error = MapErrno(errno);
  return error ? error : WinErrno::OTHER;
}

int _fseeki64(FILE* file, LONGLONG offset, int origin) { return fseeko(file, static_cast<off_t>(offset), origin); }

LONGLONG _ftelli64(FILE* file) { return static_cast<LONGLONG>(ftello(file)); }

DWORD GetFileAttributesW(LPCWSTR path) {
  struct stat info{};
  if (!path || stat(Utf16ToUtf8(path).c_str(), &info) != 0) return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR path, void*) {
  // An existing folder makes mkdir fail with EEXIST, which is stored as ERROR_ALREADY_EXISTS.
  if (path && mkdir(Utf16ToUtf8(path).c_str(), 0777) == 0) return TRUE;
  SetLastErrorFromErrno();
  return FALSE;
}

BOOL DeleteFileW(LPCWSTR path) { return path && unlink(Utf16ToUtf8(path).c_str()) == 0 ? TRUE : FALSE; }

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!from || !to) return FALSE;
  std::string source = Utf16ToUtf8(from);
  std::string target = Utf16ToUtf8(to);
  // rename replaces an existing file without asking, so the target is looked for first. The error
  // is set by hand because a successful access call reports none.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && access(target.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return FALSE;
  }
  if (std::rename(source.c_str(), target.c_str()) != 0) return FALSE;
  // A failure here comes after the rename, so the file already has its new name.
  if ((flags & MOVEFILE_WRITE_THROUGH) && !SyncFolderOf(target)) return FALSE;
  return TRUE;
}

DWORD GetModuleFileNameW(void*, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // readlink cuts a long name silently: the buffer grows until the name fits with room to spare.
  std::string path(4096, '\0');
  ssize_t length = 0;
  while ((length = readlink("/proc/self/exe", path.data(), path.size())) >= static_cast<ssize_t>(path.size()))
    path.resize(path.size() * 2);
  if (length < 0) {
    buffer[0] = 0;
    return 0;
  }
  path.resize(static_cast<std::size_t>(length));
  std::u16string wide = Utf8ToUtf16(path.c_str());
  DWORD count = static_cast<DWORD>(wide.size());
  // One unit is kept for the terminator: with size 10, a path of 12 units is cut to 9 and 9 is
  // returned.
  if (count >= size) count = size - 1;  // truncated, as Windows does
  std::memcpy(buffer, wide.data(), count * sizeof(WCHAR));
  buffer[count] = 0;
  return count;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  std::string folder(256, '\0');
  // ERANGE means only that the buffer is too small, so it doubles, from 256 to 512 and on; other
  // errors end the call.
  while (!getcwd(folder.data(), folder.size())) {
    if (errno != ERANGE) {
      SetLastErrorFromErrno();
      return 0;
    }
    folder.resize(folder.size() * 2);
  }
  std::u16string wide = Utf8ToUtf16(folder.c_str());
  DWORD count = static_cast<DWORD>(wide.size());
  // A folder name of 20 units needs a size of 21; with size 20 nothing is copied and 21 is
  // returned.
  if (!buffer || count >= size) return count + 1;
  std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return count;
}

HRESULT SHGetFolderPathW(void*, int folder, HANDLE, DWORD, LPWSTR path) {
  // The create flag is masked off before comparing, so 0x801A is accepted as well as 0x1A.
  if (!path || (folder & ~CSIDL_FLAG_CREATE) != CSIDL_APPDATA) return E_FAIL;
  std::string base;
  // A variable that is set but empty counts as unset.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return E_FAIL;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::u16string wide = Utf8ToUtf16(base.c_str());
  // Equality is refused too, since the terminator needs the last unit. The check precedes the
  // creation, so a path that is too long leaves no folders behind.
  if (wide.size() >= static_cast<std::size_t>(MAX_PATH)) return E_FAIL;
  if ((folder & CSIDL_FLAG_CREATE) && !MakeFolderWithParents(base)) return E_FAIL;
  std::memcpy(path, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return S_OK;
}
