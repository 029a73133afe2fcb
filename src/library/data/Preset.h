#pragma once
// Named sets of attribute values per attribute template: preset 0 "Factory Defaults" holds
// the template's values, preset 1 "Default" the values every new object starts with, the
// rest are the user's. The store is saved in the presets file.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class AttributeTemplate;
class Data;
class DataContainer;
class MemoryStream;

class Preset {
 public:
  Preset();
  explicit Preset(String name);
  Preset(const Preset&) = delete;
  Preset& operator=(const Preset&) = delete;
  ~Preset();

  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);

  // Takes ownership; null keeps an empty slot.
  bool AddValue(Data* value);
  // The first value with the attribute id; null when none.
  Data* FindValue(std::int32_t attributeId) const;

  String name;
  ArrayPtr<Data> values;
};

class PresetGroup {
 public:
  static constexpr std::int32_t kFactoryDefaults = 0;
  static constexpr std::int32_t kDefault = 1;

  PresetGroup(std::int32_t classId, std::int32_t version, String name);
  PresetGroup(const PresetGroup&) = delete;
  PresetGroup& operator=(const PresetGroup&) = delete;
  ~PresetGroup();

  bool Write(MemoryStream& stream) const;
  // The group's class id and version come first in the record; Read starts after them.
  bool Read(MemoryStream& stream);

  Preset* AddPreset(String presetName);
  void AddAttribute(std::int32_t attributeId, const DataContainer* container);
  void CaptureValues(Preset* preset, const DataContainer* container) const;
  void ApplyPreset(const Preset* preset, DataContainer* container) const;
  void ApplyDefaultPreset(DataContainer* container);
  void ResetDefaultPreset();

  Preset* GetPreset(std::int32_t i) const;
  std::int32_t GetPresetCount() const { return presets.GetCount(); }
  bool CoversAttribute(std::int32_t attributeId) const;

  std::int32_t classId;
  std::int32_t version;
  String name;
  Array<int> attributeIds;
  ArrayPtr<Preset> presets;
  bool dirty = false;
};

class PresetStore {
 public:
  static constexpr std::int32_t kVersion = 0;

  PresetStore() = default;
  PresetStore(const PresetStore&) = delete;
  PresetStore& operator=(const PresetStore&) = delete;
  ~PresetStore() { Clear(); }

  PresetGroup* GetGroup(std::int32_t classId, String name);
  void RemoveGroup(PresetGroup* group);
  bool Write(MemoryStream& stream) const;
  // Fails on another version and on data that ends early; the store is then left as it
  // was and not loaded.
  bool Read(MemoryStream& stream);
  void Clear();

  bool IsLoaded() const { return loaded; }
  std::int32_t GetGroupCount() const { return groups.GetCount(); }
  PresetGroup* GetGroupAt(std::int32_t i) const;

 private:
  ArrayPtr<PresetGroup> groups;
  bool loaded = false;
};

// The program's store is the core object's (Services().GetPresetStore()), and so is the
// writing of the presets file (Services().SavePresets()).
// Shows messages in debug mode ("Older version presets have been removed for this class").
void SetPresetDebugMode(bool debug);

void ApplyClassPresets(std::int32_t classId, String name, const AttributeTemplate* attributeTemplate,
                       DataContainer* container);

}  // namespace QEL
