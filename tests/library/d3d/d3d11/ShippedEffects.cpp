/*
 * Loads the effect sources named by the resources manifest into one package. ReadManifest splits
 * the text from ReadText into names and paths, and ShippedEffectPackage reads the matching files
 * once and keeps them.
 */
#include "ShippedEffects.h"

#include <fstream>
#include <sstream>

namespace QEL::test {

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// A file that can't be opened gives an empty string, so a missing manifest yields no entries and
// no error.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<ManifestEntry> ReadManifest() {
  const std::filesystem::path manifest = VANTOR_RESOURCES_MANIFEST;
  std::vector<ManifestEntry> entries;
  std::istringstream lines(ReadText(manifest));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto bar = line.find('|');
    if (bar == std::string::npos) continue;
    // Sources are relative to the manifest's folder, not to the working directory of the test.
    entries.push_back({Trim(line.substr(0, bar)),
                       (manifest.parent_path() / Trim(line.substr(bar + 1))).lexically_normal()});
  }
  return entries;
}

EffectPackage& ShippedEffectPackage() {
  static EffectPackage package = [] {
    EffectPackage p;
    for (const ManifestEntry& entry : ReadManifest()) {
      if (entry.name.rfind("d3d11shader_", 0) == 0) p.Put(entry.name, ReadText(entry.source));
    }
    return p;
  }();
  return package;
}

}  // namespace QEL::test
