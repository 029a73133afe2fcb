#pragma once
// How code below the application reaches the program-wide services: the core object
// answers for its own slots, which its start-up fills and its shut-down clears step by
// step. Before start-up and after shut-down every answer is null.
namespace QEL {

class AttributeTemplate;
class Document;
class JobScheduler;
class ManagerEvent;
class MessageDispatcher;
class PresetStore;
class Profiler;
class StringTable;
template <typename T>
class HashMap;

class ProgramServices {
 public:
  virtual JobScheduler* GetJobScheduler() const { return nullptr; }
  virtual Profiler* GetProfiler() const { return nullptr; }
  virtual HashMap<AttributeTemplate>* GetTemplateRegistry() const { return nullptr; }
  virtual ManagerEvent* GetEventLog() const { return nullptr; }
  virtual MessageDispatcher* GetMessageDispatcher() const { return nullptr; }
  virtual PresetStore* GetPresetStore() const { return nullptr; }
  virtual StringTable* GetStringTable() const { return nullptr; }
  // The document the user works on; null when none is open.
  virtual Document* GetCurrentDocument() const { return nullptr; }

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
