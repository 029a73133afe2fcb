#pragma once
// How code below the application reaches the program-wide services: the core object
// answers for its own slots, which its start-up fills and its shut-down clears step by
// step. Before start-up and after shut-down every answer is null.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class AttributeTemplate;
class BaseClass;
class Control;
class Document;
class FontLibrary;
class HandleList;
class JobScheduler;
class ManagerEvent;
class MessageDispatcher;
class PresetStore;
class Profiler;
class StringTable;
class Tool;
template <typename T>
class HashMap;

// The object being placed interactively by the create tool, the step list of that creation
// and the index of its current step. The creation belongs to one document and one tool; it
// owns its steps and, between stages, the mouse capture of the view it runs in. An undo or
// redo ends the creation.
struct InteractiveCreation {
  BaseClass* object = nullptr;
  HandleList* steps = nullptr;
  std::int32_t step = -1;
  Document* document = nullptr;
  std::int32_t objectId = -1;
  Tool* tool = nullptr;
  Control* capture = nullptr;
};

class ProgramServices {
 public:
  virtual JobScheduler* GetJobScheduler() const { return nullptr; }
  virtual Profiler* GetProfiler() const { return nullptr; }
  virtual HashMap<AttributeTemplate>* GetTemplateRegistry() const { return nullptr; }
  virtual ManagerEvent* GetEventLog() const { return nullptr; }
  virtual MessageDispatcher* GetMessageDispatcher() const { return nullptr; }
  virtual PresetStore* GetPresetStore() const { return nullptr; }
  virtual StringTable* GetStringTable() const { return nullptr; }
  // The installed fonts and the program's cache of loaded ones.
  virtual FontLibrary* GetFontLibrary() const { return nullptr; }
  // The document the user works on; null when none is open.
  virtual Document* GetCurrentDocument() const { return nullptr; }
  // The create tool's creation in progress; null when nothing can be created.
  virtual InteractiveCreation* GetInteractiveCreation() const { return nullptr; }
  // The object a create command (0x1210-0x12FF) makes under the scene root of the current
  // document, selected alone in one undo step; null when the id creates nothing or the
  // object cannot be made. sourceObjectId is a selected curve for the sweeps, -1 for none;
  // broadcast ends with a structure change.
  virtual BaseClass* CreateObjectByCommand(std::int32_t, std::int32_t, bool) const { return nullptr; }
  // The change broadcast that follows a new object in the scene's structure.
  virtual void BroadcastStructureChange() const {}
  // Whether the user interface wants the current document's selection centre kept after a
  // re-sort: while the active 3D view exists and no document is being closed. Otherwise the
  // centre is left to the edits.
  virtual bool KeepsSelectionCenter() const { return false; }
  // Run before every undo or redo step: ends an interactive creation and the editing of a
  // control, neither of which may outlive the objects the step replaces.
  virtual void OnHistoryStep() const {}
  // Writes the presets file after new attributes entered a preset group; false when it was
  // not written.
  virtual bool SavePresets() const { return false; }
  // The user's search folders, in search order, where files a scene names are looked for
  // when their stored path leads nowhere.
  virtual std::int32_t GetSearchFolderCount() const { return 0; }
  virtual String GetSearchFolder(std::int32_t) const { return String(); }

 protected:
  ProgramServices() = default;
  ProgramServices(const ProgramServices&) = default;
  ProgramServices& operator=(const ProgramServices&) = default;
  ~ProgramServices() = default;
};

// The attached services, or a set that answers null for every slot. Worker threads read
// it too: attaching happens before the first worker starts and detaching after the last
// one was joined.
const ProgramServices& Services();
// The core object attaches itself as the first step of its start-up and detaches as the
// last step of its shut-down; null detaches. Answers the services attached until then.
const ProgramServices* AttachServices(const ProgramServices* services);

}  // namespace QEL
