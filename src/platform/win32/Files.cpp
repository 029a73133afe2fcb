#include "platform/win32/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/Text.h"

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
  return path && mkdir(Utf16ToUtf8(path).c_str(), 0777) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileW(LPCWSTR path) { return path && unlink(Utf16ToUtf8(path).c_str()) == 0 ? TRUE : FALSE; }

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!from || !to) return FALSE;
  std::string source = Utf16ToUtf8(from);
  std::string target = Utf16ToUtf8(to);
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && access(target.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return FALSE;
  }
  if (std::rename(source.c_str(), target.c_str()) != 0) return FALSE;
  if (flags & MOVEFILE_WRITE_THROUGH) sync();
  return TRUE;
}

DWORD GetModuleFileNameW(void*, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) {
    buffer[0] = 0;
    return 0;
  }
  path[length] = 0;
  std::u16string wide = Utf8ToUtf16(path);
  DWORD count = static_cast<DWORD>(wide.size());
  if (count >= size) count = size - 1;  // truncated, as Windows does
  std::memcpy(buffer, wide.data(), count * sizeof(WCHAR));
  buffer[count] = 0;
  return count;
}

HRESULT SHGetFolderPathW(void*, int folder, HANDLE, DWORD, LPWSTR path) {
  if (!path || folder != CSIDL_APPDATA) return E_FAIL;
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return E_FAIL;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::u16string wide = Utf8ToUtf16(base.c_str());
  if (wide.size() >= static_cast<std::size_t>(MAX_PATH)) return E_FAIL;
  std::memcpy(path, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return S_OK;
}
