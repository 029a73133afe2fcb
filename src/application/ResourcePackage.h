#pragma once
// The program's built-in data: named byte entries read from "Vantor.resources", which is
// built from the source files that "Vantor.manifest" lists. Users wrap an entry's bytes
// without copying them, so entries the package hands out stay valid until the package
// itself goes: a rebuild or a clear replaces the set the package answers from and keeps
// the old one until then.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/image/ResourceSource.h"

namespace QEL {

class DataContainer;
class MemoryStream;

// One manifest entry. Its container holds the entry name (string 0x1F00) and the path of
// its source file (string 0x1F10).
class DataContainerHolder {
 public:
  explicit DataContainerHolder(DataContainer* container);
  DataContainerHolder(const DataContainerHolder&) = delete;
  DataContainerHolder& operator=(const DataContainerHolder&) = delete;
  ~DataContainerHolder();

  DataContainer* container;
};

struct ResourceEntry {
  String name;
  Array<std::uint8_t> data;
};

// A new manifest entry named "Name" with the source "File"; null when it cannot be made.
DataContainerHolder* CreateManifestEntry();

class ResourcePackage final : public ResourceSource {
 public:
  static constexpr std::int32_t kEntryNameId = 0x1F00;
  static constexpr std::int32_t kSourcePathId = 0x1F10;
  static constexpr const char16_t* kManifestFileName = u"Vantor.manifest";
  static constexpr const char16_t* kResourcesFileName = u"Vantor.resources";

  // Receives the texts of the error boxes: a file that could not be written, a source that
  // could not be read. Without one the texts are dropped.
  using ErrorReporter = void (*)(const String& text);

  // Reads both files from the program folder.
  ResourcePackage();
  // Reads both files from the folder (ending with the separator); a build saves there. A
  // file that cannot be read leaves its array empty.
  explicit ResourcePackage(String folder);
  ResourcePackage(const ResourcePackage&) = delete;
  ResourcePackage& operator=(const ResourcePackage&) = delete;
  ~ResourcePackage() override;

  void SetErrorReporter(ErrorReporter reporter) { errorReporter = reporter; }

  // The first entry of exactly that name (case-sensitive, no path rules); empty slots are
  // passed over. Null when there is none.
  const ResourceEntry* FindEntry(const String& name) const;
  bool FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const override;
  bool GetEntry(std::int32_t index, String* name, const std::uint8_t** bytes, std::int64_t* size) const override;

  // Payloads of the two files. Reading replaces the array by what the stream holds; a
  // stream that ends early, or a slot marked neither present nor empty, leaves the
  // remaining slots empty, and no count or size the stream cannot back is allocated.
  void ReadManifest(MemoryStream& stream);
  bool WriteManifest(MemoryStream& stream) const;
  void ReadResources(MemoryStream& stream);
  bool WriteResources(MemoryStream& stream) const;

  bool SaveManifest(String path);
  bool SaveResources(String path);

  // The resources from the manifest's sources, in manifest order: a "vnt" source gives
  // its scene payload, any other its bytes unchanged. The first source that cannot be
  // read stops the build; the package and its resources file then stay as they were, as
  // they do when the file cannot be written.
  bool BuildResources();

  bool RemoveManifestEntry(std::int32_t index);
  void SwapManifestEntries(std::int32_t a, std::int32_t b);
  void ClearResources();

  ArrayPtr<DataContainerHolder>& GetManifest() { return manifest; }
  const ArrayPtr<DataContainerHolder>& GetManifest() const { return manifest; }
  const ArrayPtr<ResourceEntry>& GetResources() const { return *resources; }
  const String& GetFolder() const { return folder; }

 private:
  using ResourceSet = ArrayPtr<ResourceEntry>;

  // Makes the set the live one; the previous set is kept until destruction.
  bool Replace(ResourceSet* next);
  bool SaveResourceSet(const String& path, const ResourceSet& set);
  bool ReadSource(const String& path, ResourceEntry& entry);
  void Report(const String& text) const;

  String folder;
  ArrayPtr<DataContainerHolder> manifest;
  ResourceSet* resources = nullptr;
  ArrayPtr<ResourceSet> retired;
  ErrorReporter errorReporter = nullptr;
};

}  // namespace QEL
