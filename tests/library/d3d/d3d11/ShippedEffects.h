#pragma once
// The effects as the build packs them: the resources manifest's "d3d11shader_" entries read from
// their sources, so that tests compile exactly what the program ships.
#include <filesystem>
#include <string>
#include <vector>

#include "ShaderFixtures.h"

namespace QEL::test {

struct ManifestEntry {
  std::string name;
  std::filesystem::path source;
};

std::string ReadText(const std::filesystem::path& path);
std::vector<ManifestEntry> ReadManifest();
EffectPackage& ShippedEffectPackage();

}  // namespace QEL::test
