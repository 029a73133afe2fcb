/*
 * Stores named sets of attribute values per class and applies them to attribute containers. A
 * store holds groups, a group lists the attribute ids it covers and holds presets, and a preset
 * owns copies of values. ApplyClassPresets is the path for an object: it gets or creates the
 * group, lets it cover the template's attributes, saves if that changed anything, and applies the
 * default preset. The Write and Read methods must keep the same field order, since the stream
 * carries no field names.
 */
#include "library/data/Preset.h"

#include <new>

#include "library/core/Assert.h"
#include "library/core/MemoryStream.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"

namespace QEL {

namespace {

bool presetDebugMode = false;

// Count fields of a record: a slot takes at least minimumBytes, so a count the rest of the
// stream cannot hold is damage, refused before anything is allocated for it.
bool ReadCount(MemoryStream& stream, std::int32_t& count, std::int64_t minimumBytes) {
  if (!stream.ReadInt32(count)) return false;
  // The product is taken in 64 bits: a count of 0x40000000 at 4 bytes each would wrap to 0 in 32
  // bits and pass.
  return count >= 0 && static_cast<std::int64_t>(count) * minimumBytes <= stream.GetRemaining();
}

// A null container gives false, which lets the recursive callers below stop without a check of
// their own.
bool CollectValues(const DataContainer* container, Array<Data*>& values) {
  return container && container->Collect(values);
}

// An external container is not descended into, so presets neither read nor change the values
// inside it.
bool IsOpenContainer(const Data* value) { return value->GetKind() == DataKindContainer && !value->IsExternal(); }

}  // namespace

Preset::Preset() : name(u"Unknown") {}

Preset::Preset(String presetName) : name(static_cast<String&&>(presetName)) {}

Preset::~Preset() = default;

// Writes the name, the capacity, the count and then a presence byte before each value. Null slots
// are written too, so positions survive a round trip. After a failure the remaining fields are
// still attempted, and the result stays false.
bool Preset::Write(MemoryStream& stream) const {
  bool ok = name.Write(stream);
  ok = stream.WriteInt32(values.GetCapacity()) && ok;
  ok = stream.WriteInt32(values.GetCount()) && ok;
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    const Data* value = values[i];
    ok = stream.WriteUInt8(value ? 1 : 0) && ok;
    if (value) ok = value->Write(stream) && ok;
  }
  return ok;
}

// On failure the values read so far stay in the preset, so the caller has to discard it, as
// PresetGroup::Read does.
bool Preset::Read(MemoryStream& stream) {
  values.DeleteAll();
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  // The capacity is read only to move past it. The minimum is 1 byte because a null slot consists
  // of its presence byte alone.
  if (!name.Read(stream) || !stream.ReadInt32(capacity) || !ReadCount(stream, count, 1)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t present = 0;
    if (!stream.ReadUInt8(present)) return false;
    Data* value = nullptr;
    if (present) {
      value = new (std::nothrow) Data;
      if (!value) return false;
      if (!value->Read(stream)) {
        delete value;
        return false;
      }
    }
    if (!values.Add(value)) {
      delete value;
      return false;
    }
  }
  return true;
}

// Takes ownership in either case: a value that cannot be added is deleted. Null is accepted and
// makes an empty slot.
bool Preset::AddValue(Data* value) {
  if (values.Add(value)) return true;
  delete value;
  return false;
}

// The first value with the id wins, so a later duplicate in the same preset has no effect.
Data* Preset::FindValue(std::int32_t attributeId) const {
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    if (values[i] && values[i]->GetId() == attributeId) return values[i];
  }
  return nullptr;
}

PresetGroup::PresetGroup(std::int32_t groupClassId, std::int32_t groupVersion, String groupName)
    : classId(groupClassId), version(groupVersion), name(static_cast<String&&>(groupName)) {}

PresetGroup::~PresetGroup() = default;

// The class id and version come first because PresetStore::Read takes them off the stream itself
// to construct the group; PresetGroup::Read starts at the name.
bool PresetGroup::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(classId);
  ok = stream.WriteInt32(version) && ok;
  ok = name.Write(stream) && ok;
  ok = stream.WriteInt32(attributeIds.GetCapacity()) && ok;
  ok = stream.WriteInt32(attributeIds.GetCount()) && ok;
  for (std::int32_t i = 0; i < attributeIds.GetCount(); ++i) ok = stream.WriteInt32(attributeIds[i]) && ok;
  ok = stream.WriteInt32(presets.GetCapacity()) && ok;
  ok = stream.WriteInt32(presets.GetCount()) && ok;
  for (std::int32_t i = 0; i < presets.GetCount(); ++i) {
    const Preset* preset = presets[i];
    ok = stream.WriteUInt8(preset ? 1 : 0) && ok;
    if (preset) ok = preset->Write(stream) && ok;
  }
  return ok;
}

// Expects the stream just past the class id and version. A failure leaves the group partly filled,
// and the store then throws it away.
bool PresetGroup::Read(MemoryStream& stream) {
  attributeIds.Clear();
  presets.DeleteAll();
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  // Each id takes 4 bytes, so with 40 bytes left a count of 11 is refused before Reserve is asked
  // for memory.
  if (!name.Read(stream) || !stream.ReadInt32(capacity) || !ReadCount(stream, count, 4)) return false;
  if (!attributeIds.Reserve(count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t id = 0;
    if (!stream.ReadInt32(id) || !attributeIds.Add(id)) return false;
  }
  if (!stream.ReadInt32(capacity) || !ReadCount(stream, count, 1)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint8_t present = 0;
    if (!stream.ReadUInt8(present)) return false;
    Preset* preset = nullptr;
    if (present) {
      preset = new (std::nothrow) Preset;
      if (!preset) return false;
      if (!preset->Read(stream)) {
        delete preset;
        return false;
      }
    }
    // A null preset is added as well, because presets are addressed by index and the later ones
    // must not move up.
    if (!presets.Add(preset)) {
      delete preset;
      return false;
    }
  }
  return true;
}

// The preset goes to the end of the list and belongs to the group; the returned pointer is for
// use, not for deletion.
Preset* PresetGroup::AddPreset(String presetName) {
  Preset* preset = new (std::nothrow) Preset(static_cast<String&&>(presetName));
  if (!preset) return nullptr;
  if (!presets.Add(preset)) {
    delete preset;
    return nullptr;
  }
  return preset;
}

bool PresetGroup::CoversAttribute(std::int32_t attributeId) const {
  for (std::int32_t i = 0; i < attributeIds.GetCount(); ++i) {
    if (attributeIds[i] == attributeId) return true;
  }
  return false;
}

// Makes the group cover one more attribute and gives the container's current value to every
// existing preset. An id already covered returns early, so stored values are not overwritten and
// the group is not marked for saving.
void PresetGroup::AddAttribute(std::int32_t attributeId, const DataContainer* container) {
  if (CoversAttribute(attributeId) || !attributeIds.Add(attributeId)) return;
  dirty = true;
  const Data* value = container ? container->Find(attributeId) : nullptr;
  // The id stays covered without a value; ApplyPreset finds nothing stored for it and leaves the
  // attribute as it is.
  if (!value) return;
  for (std::int32_t i = 0; i < presets.GetCount(); ++i) {
    // Each preset frees its own values, so each one needs a separate copy.
    if (presets[i]) presets[i]->AddValue(Data::CreateCopy(*value));
  }
}

// Nested containers are flattened: their covered values go into the same preset, told apart by id
// alone. Copies are appended, and FindValue returns the first match, so the preset should hold no
// values for these ids beforehand.
void PresetGroup::CaptureValues(Preset* preset, const DataContainer* container) const {
  Array<Data*> values;
  if (!preset || !CollectValues(container, values)) return;
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    const Data* value = values[i];
    if (IsOpenContainer(value)) {
      CaptureValues(preset, value->GetContainer());
    } else if (CoversAttribute(value->GetId())) {
      preset->AddValue(Data::CreateCopy(*value));
    }
  }
}

// Walks the container and not the preset, so stored values without a counterpart are ignored and
// no attribute is added. Nested containers are matched against the same flat preset.
void PresetGroup::ApplyPreset(const Preset* preset, DataContainer* container) const {
  Array<Data*> values;
  if (!preset || !CollectValues(container, values)) return;
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    Data* value = values[i];
    // A container value is itself never overwritten; only the values inside it are, and only when
    // it is not external.
    if (value->GetKind() == DataKindContainer) {
      if (!value->IsExternal()) ApplyPreset(preset, value->GetContainer());
      continue;
    }
    const Data* stored = preset->FindValue(value->GetId());
    // The pointer test avoids copying a value onto itself when the container holds the preset's
    // own data.
    if (stored && stored != value) value->CopyFrom(*stored);
  }
}

void PresetGroup::ApplyDefaultPreset(DataContainer* container) {
  // Attributes added since the last save are written out before the preset is applied. The flag is
  // cleared first, so a call made from within the saving would not save again.
  if (dirty) {
    dirty = false;
    Services().SavePresets();
  }
  // A group read from a stream may hold fewer than the two built-in presets, so the index has to
  // be checked.
  if (presets.GetCount() < 2) return;
  ApplyPreset(presets[kDefault], container);
}

// Replaces the values of the default preset with copies of the factory ones and saves at once,
// without going through the dirty flag. Both presets must exist, or nothing changes.
void PresetGroup::ResetDefaultPreset() {
  if (presets.GetCount() < 2 || !presets[kFactoryDefaults] || !presets[kDefault]) return;
  const Preset* factory = presets[kFactoryDefaults];
  Preset* preset = presets[kDefault];
  preset->values.DeleteAll();
  for (std::int32_t i = 0; i < factory->values.GetCount(); ++i) {
    const Data* value = factory->values[i];
    // Null slots are carried over, so the two presets keep matching positions.
    preset->AddValue(value ? Data::CreateCopy(*value) : nullptr);
  }
  Services().SavePresets();
}

Preset* PresetGroup::GetPreset(std::int32_t i) const {
  return i >= 0 && i < presets.GetCount() ? presets[i] : nullptr;
}

// Finds the group of a class or makes one with its two built-in presets. It gives null while the
// store is not loaded, a state that a successful Read ends. A class id of -1 skips the search, so
// each such call adds a new group.
PresetGroup* PresetStore::GetGroup(std::int32_t classId, String name) {
  if (!loaded) return nullptr;
  if (classId != -1) {
    for (std::int32_t i = 0; i < groups.GetCount(); ++i) {
      PresetGroup* group = groups[i];
      if (!group || group->classId != classId) continue;
      // Only version 0 is kept: a group with version 2, say, is removed and replaced below by a
      // fresh one whose presets are empty.
      if (group->version == 0) return group;
      if (presetDebugMode) {
        DebugOutput(u"Older version presets have been removed for this class", false);
        DebugOutput(u"\n", false);
      }
      RemoveGroup(group);
      // The loop must end here, since the group is gone and the array has changed under the index.
      break;
    }
  }
  PresetGroup* group = new (std::nothrow) PresetGroup(classId, 0, static_cast<String&&>(name));
  if (!group) return nullptr;
  if (!groups.Add(group)) {
    delete group;
    return nullptr;
  }
  // The order matters, because the presets are later fetched by the fixed indices kFactoryDefaults
  // and kDefault.
  group->AddPreset(u"Factory Defaults");
  group->AddPreset(u"Default");
  return group;
}

void PresetStore::RemoveGroup(PresetGroup* group) { groups.DeleteItem(group); }

bool PresetStore::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(kVersion);
  ok = stream.WriteInt32(groups.GetCount()) && ok;
  for (std::int32_t i = 0; i < groups.GetCount(); ++i) {
    if (groups[i]) ok = groups[i]->Write(stream) && ok;
  }
  return ok;
}

// Reads into a local array and swaps the groups in only after the whole stream has been accepted,
// so a damaged one leaves the present groups as they were.
bool PresetStore::Read(MemoryStream& stream) {
  std::int32_t version = 0;
  std::int32_t count = 0;
  // A group takes at least 8 bytes, the class id and the version of 4 bytes each.
  if (!stream.ReadInt32(version) || version != kVersion || !ReadCount(stream, count, 8)) return false;
  ArrayPtr<PresetGroup> read;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t classId = 0;
    std::int32_t groupVersion = 0;
    if (!stream.ReadInt32(classId) || !stream.ReadInt32(groupVersion)) return false;
    PresetGroup* group = new (std::nothrow) PresetGroup(classId, groupVersion, String());
    if (!group) return false;
    // The group is added before it is read, so the local array frees it if reading fails.
    if (!read.Add(group)) {
      delete group;
      return false;
    }
    if (!group->Read(stream)) return false;
  }
  groups.DeleteAll();
  for (std::int32_t i = 0; i < read.GetCount(); ++i) {
    // A group that cannot be moved over is deleted, as no array would own it afterwards.
    if (!groups.Add(read[i])) delete read[i];
  }
  // The groups now belong to the store, so the local array has to let go of them before its
  // destructor runs.
  read.ReleaseStorage();
  loaded = true;
  return true;
}

// The loaded flag is left alone, so GetGroup can go on creating groups in a store that was loaded
// before.
void PresetStore::Clear() { groups.DeleteAll(); }

PresetGroup* PresetStore::GetGroupAt(std::int32_t i) const {
  return i >= 0 && i < groups.GetCount() ? groups[i] : nullptr;
}

void SetPresetDebugMode(bool debug) { presetDebugMode = debug; }

// Does nothing without a store or a group. On the first use of a class both presets are empty, so
// AddAttribute fills them from this container and applying the default preset gives back the
// values just taken. Later objects of the class receive those stored values.
void ApplyClassPresets(std::int32_t classId, String name, const AttributeTemplate* attributeTemplate,
                       DataContainer* container) {
  PresetStore* store = Services().GetPresetStore();
  if (!store) return;
  PresetGroup* group = store->GetGroup(classId, static_cast<String&&>(name));
  if (!group) return;
  Array<AttributeDescriptor*> descriptors;
  if (attributeTemplate && attributeTemplate->GetDescriptors().Collect(descriptors)) {
    for (std::int32_t i = 0; i < descriptors.GetCount(); ++i) {
      if (descriptors[i]) group->AddAttribute(descriptors[i]->GetId(), container);
    }
  }
  // Saving waits until all descriptors are through, so a template with 20 new attributes causes
  // one save and not 20.
  if (group->dirty) {
    group->dirty = false;
    Services().SavePresets();
  }
  if (group->GetPresetCount() >= 2) group->ApplyPreset(group->GetPreset(PresetGroup::kDefault), container);
}

}  // namespace QEL
