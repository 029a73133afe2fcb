/*
 * Loads, rebuilds and saves a list of source files and the named byte entries made from them.
 * Construction reads both packed files; a build later turns each filled manifest slot into a
 * resource entry, writes the finished set to disk and then makes it the live one. Both payloads
 * share a layout of capacity, count and then one present byte per slot, followed by the record
 * when that byte is 1. Lookups answer from the live set, while non-empty sets it replaces wait in
 * a retired list, because callers may still hold pointers into their bytes.
 */
#include "application/ResourcePackage.h"

#include <algorithm>
#include <new>

#include "library/core/File.h"
#include "library/core/Folders.h"
#include "library/core/MemoryStream.h"
#include "library/data/DataContainer.h"

namespace QEL {

namespace {

constexpr std::int32_t kManifestMagic = PackedMagic("vntm");
constexpr std::int32_t kResourcesMagic = PackedMagic("vntr");
constexpr std::int32_t kSceneMagic = PackedMagic("vntf");

// The slot count and the room for them that a payload's header announces, bounded by what
// the rest of the stream holds: every slot takes at least its present byte, so a count
// beyond the remaining bytes cannot be backed, and the room beyond the count is only a
// hint that is kept within the same bound. False when the header is short.
bool ReadSlotHeader(MemoryStream& stream, std::int32_t& count, std::int32_t& room) {
  std::int32_t capacity = 0;
  if (!stream.ReadInt32(capacity) || !stream.ReadInt32(count)) return false;
  const std::int64_t remaining = stream.GetRemaining();
  // A negative count becomes 0, and a count of 1000 with 12 bytes left becomes 12. The room below
  // is worked out from this bounded count, so it is never smaller than the count.
  count = static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, remaining));
  room = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::max(capacity, count), std::max<std::int64_t>(remaining, ArrayGrowth::kMinimum)));
  return true;
}

template <typename T>
bool WriteSlotHeader(MemoryStream& stream, const ArrayPtr<T>& array) {
  // Writing the larger of the two keeps the capacity field from falling below the count.
  return stream.WriteInt32(std::max(array.GetCapacity(), array.GetCount())) && stream.WriteInt32(array.GetCount());
}

// The slots from a missing, short or damaged record on stay empty.
template <typename T>
bool FillEmptySlots(ArrayPtr<T>& array, std::int32_t count) {
  // Both readers ignore the result: a failed add merely leaves the array shorter than announced.
  while (array.GetCount() < count)
    if (!array.Add(nullptr)) return false;
  return true;
}

ResourceEntry* ReadResourceEntry(MemoryStream& stream) {
  auto* entry = new (std::nothrow) ResourceEntry;
  if (!entry) return nullptr;
  std::int32_t capacity = 0;
  // The conditions below run left to right, so the size is checked against the remaining bytes
  // before AddRange reads from the stream's buffer. AddRange does not move the stream's position;
  // without the Skip, the next present byte would be taken from this entry's data.
  std::int32_t size = 0;
  // The stored capacity only told how much room the writer had; the bytes need their size.
  bool ok = entry->name.Read(stream) && stream.ReadInt32(capacity) && stream.ReadInt32(size) && size >= 0 &&
            size <= stream.GetRemaining() && entry->data.AddRange(stream.GetData() + stream.GetPosition(), size) &&
            stream.Skip(size);
  if (!ok) {
    delete entry;
    return nullptr;
  }
  return entry;
}

bool WriteResourceEntry(MemoryStream& stream, const ResourceEntry& entry) {
  // The field order has to match ReadResourceEntry: name, capacity, size, bytes.
  return entry.name.Write(stream) && stream.WriteInt32(entry.data.GetCapacity()) &&
         stream.WriteInt32(entry.data.GetCount()) && stream.Write(entry.data.GetItems(), entry.data.GetCount());
}

bool WriteResourceSet(MemoryStream& stream, const ArrayPtr<ResourceEntry>& set) {
  bool ok = WriteSlotHeader(stream, set);
  for (std::int32_t i = 0; ok && i < set.GetCount(); ++i) {
    const ResourceEntry* entry = set[i];
    // An empty slot is written as a lone 0 byte, so the entries after it keep their indices when
    // read back.
    ok = stream.WriteUInt8(entry ? 1 : 0) && (!entry || WriteResourceEntry(stream, *entry));
  }
  return ok;
}

}  // namespace

// Takes ownership of the container, which the destructor deletes.
DataContainerHolder::DataContainerHolder(DataContainer* container) : container(container) {}

DataContainerHolder::~DataContainerHolder() { delete container; }

DataContainerHolder* CreateManifestEntry() {
  auto* container = new (std::nothrow) DataContainer(String(), -1);
  if (!container || !container->SetString(ResourcePackage::kEntryNameId, u"Name") ||
      !container->SetString(ResourcePackage::kSourcePathId, u"File")) {
    delete container;
    return nullptr;
  }
  auto* holder = new (std::nothrow) DataContainerHolder(container);
  // Until a holder exists nothing else owns the container, so each failure path here deletes it by
  // hand.
  if (!holder) delete container;
  return holder;
}

ResourcePackage::ResourcePackage() : ResourcePackage(GetProgramFolder()) {}

// The parameter hides the member and has been moved from, so the body must use this->folder. The
// set is created here so that lookups and Replace can rely on a non-null pointer.
ResourcePackage::ResourcePackage(String folder) : folder(std::move(folder)), resources(new ResourceSet) {
  if (MemoryStream* stream = ReadPackedFile(this->folder + kManifestFileName, kManifestMagic)) {
    ReadManifest(*stream);
    stream->Destroy();
  }
  if (MemoryStream* stream = ReadPackedFile(this->folder + kResourcesFileName, kResourcesMagic)) {
    ReadResources(*stream);
    stream->Destroy();
  }
}

// The live set is never in the retired list as well, since Replace puts a set there only when
// another takes its place; deleting it here therefore frees it once.
ResourcePackage::~ResourcePackage() { delete resources; }

const ResourceEntry* ResourcePackage::FindEntry(const String& name) const {
  for (std::int32_t i = 0; i < resources->GetCount(); ++i) {
    const ResourceEntry* entry = (*resources)[i];
    if (entry && entry->name == name) return entry;
  }
  return nullptr;
}

bool ResourcePackage::FindEntry(const String& name, const std::uint8_t** bytes, std::int64_t* size) const {
  const ResourceEntry* entry = FindEntry(name);
  // On a miss the output parameters are left untouched.
  if (!entry) return false;
  *bytes = entry->data.GetItems();
  *size = entry->data.GetCount();
  return true;
}

bool ResourcePackage::GetEntry(std::int32_t index, String* name, const std::uint8_t** bytes,
                               std::int64_t* size) const {
  // Only an index out of range gives false. An empty slot gives true with an empty name, null
  // bytes and size 0, so a caller can walk the indices until the first false.
  if (index < 0 || index >= resources->GetCount()) return false;
  const ResourceEntry* entry = (*resources)[index];
  *name = entry ? entry->name : String();
  *bytes = entry ? entry->data.GetItems() : nullptr;
  *size = entry ? entry->data.GetCount() : 0;
  return true;
}

void ResourcePackage::ReadManifest(MemoryStream& stream) {
  // Clearing comes before the header is read, so an unreadable header leaves the manifest empty.
  manifest.DeleteAll();
  std::int32_t count = 0;
  std::int32_t room = 0;
  if (!ReadSlotHeader(stream, count, room) || !manifest.Reserve(room)) return;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t present = 0;
    // After a present byte other than 0 or 1 the start of the next slot is unknown, so reading
    // stops.
    if (!stream.ReadUInt8(present) || present > 1) break;
    DataContainerHolder* entry = nullptr;
    if (present == 1) {
      entry = CreateManifestEntry();
      if (!entry || !entry->container->Read(stream)) {
        delete entry;
        break;
      }
    }
    if (!manifest.Add(entry)) {
      delete entry;
      break;
    }
  }
  // With a count of 5 and a damaged third record, slots 0 and 1 keep their entries and slots 2 to
  // 4 become null.
  FillEmptySlots(manifest, count);
}

bool ResourcePackage::WriteManifest(MemoryStream& stream) const {
  bool ok = WriteSlotHeader(stream, manifest);
  for (std::int32_t i = 0; ok && i < manifest.GetCount(); ++i) {
    const DataContainerHolder* entry = manifest[i];
    const bool present = entry && entry->container;
    ok = stream.WriteUInt8(present ? 1 : 0) && (!present || entry->container->Write(stream));
  }
  return ok;
}

void ResourcePackage::ReadResources(MemoryStream& stream) {
  // Filled apart from the live set, whose bytes may be in use. When the header cannot be read, the
  // set stays empty and still replaces the old one.
  auto* next = new (std::nothrow) ResourceSet;
  if (!next) return;
  std::int32_t count = 0;
  std::int32_t room = 0;
  if (ReadSlotHeader(stream, count, room) && next->Reserve(room)) {
    for (std::int32_t i = 0; i < count; ++i) {
      std::uint8_t present = 0;
      if (!stream.ReadUInt8(present) || present > 1) break;
      ResourceEntry* entry = nullptr;
      // ReadResourceEntry has already freed a record it could not complete, so there is nothing to
      // delete.
      if (present == 1 && !(entry = ReadResourceEntry(stream))) break;
      if (!next->Add(entry)) {
        delete entry;
        break;
      }
    }
    FillEmptySlots(*next, count);
  }
  if (!Replace(next)) delete next;
}

bool ResourcePackage::WriteResources(MemoryStream& stream) const { return WriteResourceSet(stream, *resources); }

bool ResourcePackage::SaveManifest(String path) {
  MemoryStream stream;
  if (WriteManifest(stream) && WritePackedFile(path, &stream, kManifestMagic)) return true;
  Report(u"The manifest file could not be created");
  return false;
}

bool ResourcePackage::SaveResources(String path) { return SaveResourceSet(path, *resources); }

bool ResourcePackage::SaveResourceSet(const String& path, const ResourceSet& set) {
  // The payload is completed in memory first; if that fails, WritePackedFile is not called.
  MemoryStream stream;
  if (WriteResourceSet(stream, set) && WritePackedFile(path, &stream, kResourcesMagic)) return true;
  Report(u"The resource file could not be created");
  return false;
}

bool ResourcePackage::BuildResources() {
  auto* built = new (std::nothrow) ResourceSet;
  if (!built) return false;
  bool ok = built->Reserve(manifest.GetCount());
  for (std::int32_t i = 0; ok && i < manifest.GetCount(); ++i) {
    const DataContainerHolder* source = manifest[i];
    // Empty slots are skipped, not copied: manifest slots A, empty, B give resources A at 0 and B
    // at 1.
    if (!source || !source->container) continue;
    auto* entry = new (std::nothrow) ResourceEntry;
    // Adding to the set comes last in the chain, so whenever it fails the entry still belongs to
    // this loop and can be deleted.
    ok = entry && entry->name.Assign(source->container->GetString(kEntryNameId)) &&
         ReadSource(source->container->GetString(kSourcePathId), *entry) && built->Add(entry);
    if (!ok) delete entry;
  }
  // The new set replaces the old one only once its file is written, so that a failed write
  // leaves both the running package and the file on disk as they were.
  if (ok && SaveResourceSet(folder + kResourcesFileName, *built) && Replace(built)) return true;
  delete built;
  return false;
}

bool ResourcePackage::ReadSource(const String& path, ResourceEntry& entry) {
  const bool scene = String::GetPathExtension(path) == String(u"vnt");
  MemoryStream* stream = scene ? ReadPackedFile(path, kSceneMagic) : ReadWholeFile(path);
  if (!stream) {
    Report(String(scene ? u"Failed to open source scene file: " : u"Failed to open source file: ") + path);
    return false;
  }
  // The array counts in 32 bits, so the size must be checked before the cast narrows it.
  const bool ok = stream->GetSize() <= INT32_MAX &&
                  entry.data.AddRange(stream->GetData(), static_cast<std::int32_t>(stream->GetSize()));
  stream->Destroy();
  return ok;
}

bool ResourcePackage::RemoveManifestEntry(std::int32_t index) { return manifest.RemoveAt(index); }

void ResourcePackage::SwapManifestEntries(std::int32_t a, std::int32_t b) {
  if (a < 0 || b < 0 || a >= manifest.GetCount() || b >= manifest.GetCount()) return;
  std::swap(manifest[a], manifest[b]);
}

void ResourcePackage::ClearResources() {
  if (resources->GetCount() == 0) return;
  // The live set is swapped for an empty one instead of being emptied, which keeps bytes already
  // handed out valid. When memory runs out the resources stay as they are.
  auto* empty = new (std::nothrow) ResourceSet;
  if (empty && !Replace(empty)) delete empty;
}

// On true the package owns the new set; on false the live set is unchanged and the caller still
// owns the one it passed.
bool ResourcePackage::Replace(ResourceSet* next) {
  // An empty set holds no bytes anyone can be using.
  if (resources->GetCount() == 0) {
    delete resources;
  } else if (!retired.Add(resources)) {
    return false;
  }
  resources = next;
  return true;
}

void ResourcePackage::Report(const String& text) const {
  if (errorReporter) errorReporter(text);
}

}  // namespace QEL
