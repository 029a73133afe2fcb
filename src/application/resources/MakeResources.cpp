// Writes the resources package beside the program from its manifest source, through the
// package's own build: MakeResources <manifest.txt> <output folder>. Source paths in the
// manifest source are relative to its own folder.
#include <cstdio>
#include <fstream>
#include <string>

#include "application/ResourcePackage.h"
#include "library/data/DataContainer.h"

namespace {

using QEL::String;

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

void PrintError(const String& text) { std::fprintf(stderr, "MakeResources: %s\n", text.ToUtf8().c_str()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <manifest.txt> <output folder>\n", argv[0]);
    return 2;
  }
  std::ifstream input(argv[1]);
  if (!input) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  const String sourceFolder = String::GetPathFolder(String::FromUtf8(argv[1]));
  QEL::ResourcePackage package(String::NormalizePath(String::FromUtf8(argv[2]), true));
  package.SetErrorReporter(PrintError);
  package.GetManifest().DeleteAll();

  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::size_t bar = line.find('|');
    std::string name = Trim(line.substr(0, bar));
    std::string source = bar == std::string::npos ? std::string() : Trim(line.substr(bar + 1));
    if (name.empty() || source.empty()) {
      std::fprintf(stderr, "%s:%d: expected <entry name> | <source file>\n", argv[1], number);
      return 1;
    }
    QEL::DataContainerHolder* entry = QEL::CreateManifestEntry();
    if (!entry || !package.GetManifest().Add(entry)) {
      delete entry;
      return 1;
    }
    const String path = String::NormalizePath(sourceFolder + String::FromUtf8(source.c_str()), false);
    if (!entry->container->SetString(QEL::ResourcePackage::kEntryNameId, String::FromUtf8(name.c_str())) ||
        !entry->container->SetString(QEL::ResourcePackage::kSourcePathId, path))
      return 1;
  }
  if (!package.BuildResources()) return 1;
  return package.SaveManifest(package.GetFolder() + QEL::ResourcePackage::kManifestFileName) ? 0 : 1;
}
