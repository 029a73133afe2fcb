#pragma once
// The files another program wrote, in the shared data beside the checkout or one folder
// further up. The test program's build rule names both folders; an empty path is a file
// that is in neither.
#include <filesystem>
#include <string>

namespace QEL::test {

inline std::string ExchangeFile(const std::string& name) {
  for (const char* folder : {VANTOR_EXCHANGE_FOLDERS, VANTOR_EXCHANGE_FOLDERS_UP}) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    if (std::filesystem::exists(path)) return path.string();
  }
  return std::string();
}

}  // namespace QEL::test
