/*
 * Creates a folder under the system's temporary folder and makes it the configuration home.
 */
#include "support/ConfigFolder.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace QEL::test {

std::filesystem::path UseFreshConfigFolder(const std::string& prefix) {
  static std::atomic<int> serial{0};
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  std::filesystem::create_directories(folder);
  // The last argument replaces a value already set, so each call moves on to its own folder.
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  return folder;
}

}  // namespace QEL::test
