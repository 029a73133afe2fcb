#pragma once
// A fresh folder under the system's temporary folder, made the configuration folder
// (XDG_CONFIG_HOME) of whatever starts next in this process, so that a core object started
// by a test reads and writes its settings there and nowhere else. The caller removes it.
#include <filesystem>
#include <string>

namespace QEL::test {

// Named after the prefix, the process and a count, so that no two calls share a folder.
std::filesystem::path UseFreshConfigFolder(const std::string& prefix);

}  // namespace QEL::test
