// Writes the resources package beside the program from its manifest source, through the
// package's own build: MakeResources <manifest.txt> <output folder>. Source paths in the
// manifest source are relative to its own folder; those starting with "<output>/" name files
// the build wrote into the output folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application/ResourcePackage.h"
#include "library/data/DataContainer.h"
#include "library/gui/CursorDrawing.h"

namespace {

using QEL::String;

// Strips blanks, tabs and carriage returns from both ends, so a manifest source with Windows line
// ends reads the same as one without. Inner blanks stay: " my icon \r" gives "my icon". Text of
// nothing but such characters gives an empty string, which main takes for a blank line or a
// missing field.
std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

void PrintError(const String& text) { std::fprintf(stderr, "MakeResources: %s\n", text.ToUtf8().c_str()); }

// Writes the cursor file a drawing makes to the output's "cursors" folder and answers its
// path, the source the package then stores; empty, with the reason printed, on failure.
std::string BuildCursor(const std::string& drawingPath, const std::string& name, const std::string& outputFolder) {
  std::ifstream input(drawingPath);
  if (!input) {
    std::fprintf(stderr, "%s: cannot be read\n", drawingPath.c_str());
    return std::string();
  }
  std::ostringstream text;
  text << input.rdbuf();
  std::vector<std::uint8_t> entry;
  std::string error;
  if (!QEL::EncodeCursorDrawing(text.str(), entry, error)) {
    std::fprintf(stderr, "%s: %s\n", drawingPath.c_str(), error.c_str());
    return std::string();
  }
  const std::filesystem::path folder = std::filesystem::path(outputFolder) / "cursors";
  std::error_code ignored;
  // The result is dropped on purpose: a folder that cannot be made shows up below, when the file
  // inside it fails to open.
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (folder / (name + ".cur")).string();
  std::ofstream output(path, std::ios::binary | std::ios::trunc);
  output.write(reinterpret_cast<const char*>(entry.data()), static_cast<std::streamsize>(entry.size()));
  // A failed open, write or flush all leave the stream in a failed state, so this one test after
  // the flush catches each of them.
  if (!output.flush()) {
    std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
    return std::string();
  }
  return path;
}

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
  // The manifest is emptied below before the source is read, so the package ends up with the
  // entries listed there and no earlier ones.
  QEL::ResourcePackage package(String::NormalizePath(String::FromUtf8(argv[2]), true));
  package.SetErrorReporter(PrintError);
  package.GetManifest().DeleteAll();

  std::string line;
  for (int number = 1; std::getline(input, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Without a bar the whole line becomes the name and the source stays empty, so the line is
    // refused below. Only the first bar splits; a later one stays in the source path.
    std::size_t bar = line.find('|');
    std::string name = Trim(line.substr(0, bar));
    std::string source = bar == std::string::npos ? std::string() : Trim(line.substr(bar + 1));
    if (name.empty() || source.empty()) {
      std::fprintf(stderr, "%s:%d: expected <entry name> | <source file>\n", argv[1], number);
      return 1;
    }
    QEL::DataContainerHolder* entry = QEL::CreateManifestEntry();
    // The entry is deleted here only when it was not added. Once added it is filled in through the
    // same pointer and not deleted by this function, even on a later error return.
    if (!entry || !package.GetManifest().Add(entry)) {
      delete entry;
      return 1;
    }
    const std::string built = "<output>/";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // For "<output>/a.png" the nine characters of the prefix are cut and "a.png" is joined to the
    // output folder.
    const bool inOutput = source.rfind(built, 0) == 0;
    const String folder = inOutput ? String::NormalizePath(String::FromUtf8(argv[2]), true) : sourceFolder;
    String path = String::NormalizePath(folder + String::FromUtf8(source.substr(inOutput ? built.size() : 0).c_str()), false);
    // A cursor drawing is not stored itself: the file built from it takes its place as the source.
    // The entry name becomes the file name, so two drawings under one name would write the same
    // file.
    if (String::GetPathExtension(path) == String(u"cursor")) {
      const std::string built = BuildCursor(path.ToUtf8(), name, argv[2]);
      if (built.empty()) return 1;
      path = String::FromUtf8(built.c_str());
    }
    if (!entry->container->SetString(QEL::ResourcePackage::kEntryNameId, String::FromUtf8(name.c_str())) ||
        !entry->container->SetString(QEL::ResourcePackage::kSourcePathId, path))
      return 1;
  }
  // The manifest is saved only after the build has succeeded; a failed build ends the program with
  // 1 and leaves the manifest unsaved.
  if (!package.BuildResources()) return 1;
  return package.SaveManifest(package.GetFolder() + QEL::ResourcePackage::kManifestFileName) ? 0 : 1;
}
