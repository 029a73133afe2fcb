#include "library/core/Folders.h"

#include <vector>

#include "platform/win32/Files.h"

namespace QEL {

String GetProgramFolder() {
  // The platform cuts a long name to the buffer, so the buffer grows until the name fits.
  std::vector<char16_t> path(1024);
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return String();
    if (length + 1 < size) {
      String file = String::FromWide(path.data(), static_cast<std::int32_t>(length));
      return String::NormalizePath(String::GetPathFolder(file), true);
    }
    path.resize(path.size() * 2);
  }
}

String GetAppDataFolder() {
  char16_t path[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path) != S_OK) return String();
  String folder = String::NormalizePath(String::FromWide(path), true) + u"Vantor";
  folder.AppendChar(PATH_SEPARATOR);
  return folder;
}

String GetCurrentFolder() {
  std::vector<char16_t> path;
  // The folder may change between asking for its size and reading it; ask again then.
  for (DWORD needed = GetCurrentDirectoryW(0, nullptr); needed != 0;) {
    path.assign(needed, u'\0');
    const DWORD length = GetCurrentDirectoryW(needed, path.data());
    if (length == 0) break;
    if (length < needed) {
      return String::NormalizePath(String::FromWide(path.data(), static_cast<std::int32_t>(length)), true);
    }
    needed = length;
  }
  return String();
}

}  // namespace QEL
