#include "application/SettingsFiles.h"

#include <new>

#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/PreferencesGeneral.h"
#include "application/PreferencesGrid.h"
#include "application/PreferencesPath.h"
#include "application/PreferencesSpaceMouse.h"
#include "library/core/Folders.h"
#include "library/core/MemoryStream.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/Preset.h"
#include "library/data/PresetFile.h"

namespace QEL {

namespace {

constexpr const char16_t* kConfigNotCreated = u"The config file could not be created";
constexpr const char16_t* kConfigNotOpened = u"The config file couldn't not be open or created.";
constexpr const char16_t* kPresetsNotCreated = u"The presets file could not be created";
constexpr const char16_t* kPresetsNotOpened = u"The preset file couldn't not be open or created.";
constexpr std::int32_t kPageCount = 6;

bool configKept = false;

// Empty without an application-data folder, so that the settings never land in whatever
// the current folder is.
String SettingsPath(const char16_t* name) {
  const String folder = GetAppDataFolder();
  return folder.IsEmpty() ? String() : folder + name;
}
String ConfigPath() { return SettingsPath(kConfigFileName); }
String PresetsPath() { return SettingsPath(kPresetsFileName); }

// The pages in the file's order; a slot is null when its page could not be made.
void CollectPages(const Library& library, PreferencesPage* (&pages)[kPageCount]) {
  pages[0] = library.general;
  pages[1] = library.colorScheme;
  pages[2] = library.grid;
  pages[3] = library.font;
  pages[4] = library.path;
  pages[5] = library.spaceMouse;
}

// What an older or other version's record lacks keeps the value the page holds, so that a
// spacing, a subdivision count or a colour key never reads as 0. The one exception is the
// welcome window's start-up switch: a configuration from before that window keeps it
// closed.
void KeepMissingValues(DataContainer& read, const DataContainer* current, std::int32_t pageClassId) {
  Array<Data*> values;
  if (!current || !current->Collect(values)) return;
  for (std::int32_t i = 0; i < values.GetCount(); ++i) {
    const Data* value = values[i];
    if (pageClassId == PreferencesGeneral::kClassId && value->GetId() == PreferencesGeneral::kShowWelcomeId) continue;
    if (!read.FindAny(value->GetId())) read.SetData(value->GetId(), *value);
  }
}

bool WritePage(const PreferencesPage* page, MemoryStream& stream) {
  if (!page) return false;
  if (const DataContainer* attributes = page->GetAttributes()) return attributes->Write(stream);
  // A page that holds nothing yet is stored as its template's defaults.
  const AttributeTemplate* pageTemplate = page->GetTemplate();
  DataContainer* defaults = pageTemplate ? pageTemplate->CreateContainer() : nullptr;
  const bool written = defaults && defaults->Write(stream);
  delete defaults;
  return written;
}

enum class RecordRead { kRead, kAbsent, kDamaged };

RecordRead ReadPageRecord(MemoryStream& stream, PreferencesPage* page) {
  if (stream.GetPosition() >= stream.GetSize()) return RecordRead::kAbsent;
  auto* read = new (std::nothrow) DataContainer(String(), 0);
  if (!read) return RecordRead::kDamaged;
  if (!read->Read(stream)) {
    delete read;
    return RecordRead::kDamaged;
  }
  if (!page) {
    delete read;
    return RecordRead::kRead;
  }
  KeepMissingValues(*read, page->GetAttributes(), page->GetClassId());
  page->SetAttributes(read);
  page->OnAttributesRead();
  return RecordRead::kRead;
}

}  // namespace

bool IsConfigFileKept() { return configKept; }

bool SaveConfigFile() {
  Library* library = GetProgramLibrary();
  if (!library || configKept) return false;
  PreferencesPage* pages[kPageCount];
  CollectPages(*library, pages);
  MemoryStream stream;
  bool written = true;
  for (const PreferencesPage* page : pages) written = written && WritePage(page, stream);
  if (!written || !WritePackedFile(ConfigPath(), &stream, kConfigMagic)) {
    ShowErrorMessage(kConfigNotCreated);
    return false;
  }
  return true;
}

bool LoadConfigFile() {
  Library* library = GetProgramLibrary();
  if (!library) return false;
  const String path = ConfigPath();
  configKept = false;
  if (FileExists(path)) {
    // Until it has been read, nothing may replace a file the user's settings are in.
    configKept = true;
  } else {
    SaveConfigFile();
  }
  MemoryStream* stream = ReadPackedFile(path, kConfigMagic);
  if (!stream) {
    ShowErrorMessage(kConfigNotOpened);
    return false;
  }
  PreferencesPage* pages[kPageCount];
  CollectPages(*library, pages);
  // After a damaged record the following ones have no known start: their pages keep
  // what they hold rather than take values read from the wrong place.
  bool damaged = false;
  for (std::int32_t i = 0; i < kPageCount && !damaged; ++i) {
    damaged = ReadPageRecord(*stream, pages[i]) == RecordRead::kDamaged;
  }
  stream->Destroy();
  if (damaged) {
    ShowErrorMessage(kConfigNotOpened);
    return false;
  }
  configKept = false;
  return true;
}

bool SaveProgramPresets() {
  Library* library = GetProgramLibrary();
  if (!library || !library->presets || !library->presets->IsLoaded()) return false;
  if (SavePresetsFile(*library->presets, PresetsPath())) return true;
  ShowErrorMessage(kPresetsNotCreated);
  return false;
}

bool LoadProgramPresets() {
  Library* library = GetProgramLibrary();
  if (!library || !library->presets) return false;
  switch (LoadPresetsFile(*library->presets, PresetsPath())) {
    case PresetFileResult::kLoaded:
    case PresetFileResult::kCreated:
      return true;
    case PresetFileResult::kFailed:
      ShowErrorMessage(kPresetsNotCreated);
      ShowErrorMessage(kPresetsNotOpened);
      return false;
    case PresetFileResult::kUnreadable:
      ShowErrorMessage(kPresetsNotOpened);
      return false;
  }
  return false;
}

}  // namespace QEL
