#pragma once
// Program-wide services for a test: attached while the object lives (the ones attached
// before come back after it), each slot what the test stores in it. Without a profiler of
// its own the test records into one its program's tests share, as the program's code records
// into the program's profiler from every thread.
#include "library/core/Profiler.h"
#include "library/core/ProgramServices.h"

namespace QEL {

struct TestServices final : ProgramServices {
  TestServices() : previous(AttachServices(this)) {}
  TestServices(const TestServices&) = delete;
  TestServices& operator=(const TestServices&) = delete;
  ~TestServices() { AttachServices(previous); }

  JobScheduler* GetJobScheduler() const override { return scheduler; }
  Profiler* GetProfiler() const override { return profiler ? profiler : (withProfiler ? SharedProfiler() : nullptr); }
  HashMap<AttributeTemplate>* GetTemplateRegistry() const override { return templates; }
  ManagerEvent* GetEventLog() const override { return events; }
  MessageDispatcher* GetMessageDispatcher() const override { return messages; }
  PresetStore* GetPresetStore() const override { return presets; }
  StringTable* GetStringTable() const override { return strings; }
  FontLibrary* GetFontLibrary() const override { return fonts; }
  Document* GetCurrentDocument() const override { return currentDocument; }
  InteractiveCreation* GetInteractiveCreation() const override { return creation; }
  BaseClass* CreateObjectByCommand(std::int32_t commandId, std::int32_t sourceObjectId,
                                   bool broadcast) const override {
    return createByCommand ? createByCommand(commandId, sourceObjectId, broadcast) : nullptr;
  }
  void BroadcastStructureChange() const override { ++structureBroadcasts; }
  void OnHistoryStep() const override {
    if (historyStep) historyStep();
  }
  bool KeepsSelectionCenter() const override { return keepsSelectionCenter; }
  bool SavePresets() const override {
    ++presetSaves;
    return true;
  }
  std::int32_t GetSearchFolderCount() const override { return searchFolderCount; }
  String GetSearchFolder(std::int32_t index) const override {
    return index >= 0 && index < searchFolderCount ? searchFolders[index] : String();
  }

  JobScheduler* scheduler = nullptr;
  Profiler* profiler = nullptr;
  // False for a test of code run without any profiler.
  bool withProfiler = true;
  HashMap<AttributeTemplate>* templates = nullptr;
  ManagerEvent* events = nullptr;
  MessageDispatcher* messages = nullptr;
  PresetStore* presets = nullptr;
  StringTable* strings = nullptr;
  FontLibrary* fonts = nullptr;
  Document* currentDocument = nullptr;
  InteractiveCreation* creation = nullptr;
  BaseClass* (*createByCommand)(std::int32_t, std::int32_t, bool) = nullptr;
  void (*historyStep)() = nullptr;
  mutable int structureBroadcasts = 0;
  bool keepsSelectionCenter = false;
  mutable int presetSaves = 0;
  const String* searchFolders = nullptr;
  std::int32_t searchFolderCount = 0;

 private:
  // Made on first use; it stays to the end, for threads that outlive the test.
  static Profiler* SharedProfiler() {
    static Profiler* const shared = new Profiler;
    return shared;
  }

  const ProgramServices* previous;
};

}  // namespace QEL
