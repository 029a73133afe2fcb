/*
 * Keeps a process-wide table from resource ids to lists, each list holding the Direct3D resources
 * that engines made for one object. RegisterD3DResourceList gives out an id, the other functions
 * look the list up by it, and ReleaseD3DResources ends it. CreateD3DResourceRegistry is needed
 * again after FreeD3DResourceRegistry, because without a table registration answers null. One lock
 * guards the table and the id counter.
 */
#include "library/d3d/d3d11/D3DResource.h"

#include <mutex>
#include <new>

#include "library/core/HashMap.h"

namespace QEL {

namespace {

// The mutex is recursive so that code run under the lock, such as a visitor, can call these
// functions again on the same thread.
struct Registry {
  std::recursive_mutex lock;
  HashMap<D3DResourceList>* lists = new (std::nothrow) HashMap<D3DResourceList>;
  std::int32_t nextId = 0;

  ~Registry() { delete lists; }
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

D3DResource* D3DResourceList::FindForEngine(std::int32_t engineId) const {
  for (auto* node = resources.GetHead(); node; node = node->next) {
    if (node->item->GetEngineId() == engineId) return node->item;
  }
  return nullptr;
}

// Removes one resource per call, the last match in the list, whereas FindForEngine answers the
// first. A negative id counts as done.
bool D3DResourceList::DeleteForEngine(std::int32_t engineId) {
  if (engineId < 0) return true;
  D3DResource* last = nullptr;
  for (auto* node = resources.GetHead(); node; node = node->next) {
    if (node->item->GetEngineId() == engineId) last = node->item;
  }
  return last && resources.RemoveAndDelete(last);
}

void CreateD3DResourceRegistry() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  if (!registry.lists) registry.lists = new (std::nothrow) HashMap<D3DResourceList>;
  registry.nextId = 0;
}

void FreeD3DResourceRegistry() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  delete registry.lists;
  registry.lists = nullptr;
}

D3DResourceList* FindD3DResources(std::int32_t id) {
  if (id < 0) return nullptr;
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  // The lock ends with this call, so it does not protect the list while the caller uses it.
  return registry.lists ? registry.lists->Find(id) : nullptr;
}

D3DResourceList* RegisterD3DResourceList() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  if (!registry.lists) return nullptr;
  D3DResourceList* list = new (std::nothrow) D3DResourceList;
  if (!list) return nullptr;
  // The id is used up even if the insert fails, so ids may have gaps but are not given out twice
  // while the table lives.
  const std::int32_t id = registry.nextId++;
  list->SetResourceId(id);
  if (!registry.lists->Insert(id, list)) {
    delete list;
    return nullptr;
  }
  return list;
}

bool ReleaseD3DResources(std::int32_t id) {
  if (id < 0) return true;
  Registry& registry = GetRegistry();
  D3DResourceList* list = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(registry.lock);
    if (!registry.lists) return false;
    list = registry.lists->Find(id);
    if (!list) return false;
    // Taking the list out under the lock makes it unreachable for others; deleting it afterwards
    // keeps the resources' destructors from running with the lock held.
    registry.lists->Remove(id);
  }
  delete list;
  return true;
}

void SetD3DResourcesDirty(std::int32_t id, bool dirty) {
  if (id < 0) return;
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  D3DResourceList* list = registry.lists ? registry.lists->Find(id) : nullptr;
  if (!list) return;
  for (auto* node = list->GetResources().GetHead(); node; node = node->next) node->item->SetDirty(dirty);
}

bool GetAllD3DResourceLists(Array<D3DResourceList*>& lists) {
  lists.Clear();
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  if (!registry.lists) return true;
  for (std::int32_t i = 0; i < registry.lists->GetSize(); ++i) {
    const auto& slot = registry.lists->GetSlot(i);
    // When the array cannot grow the answer is false and lists holds only what was added so far.
    if (slot.state == HashMap<D3DResourceList>::InUse && !lists.Add(slot.value)) return false;
  }
  return true;
}

// Deletes repeatedly because a list may hold several resources of one engine: with engines 2, 5, 2
// and id 2, two rounds leave only the 5.
void DeleteD3DResourcesOfEngine(std::int32_t engineId) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  if (!registry.lists) return;
  for (std::int32_t i = 0; i < registry.lists->GetSize(); ++i) {
    const auto& slot = registry.lists->GetSlot(i);
    if (slot.state != HashMap<D3DResourceList>::InUse || !slot.value) continue;
    while (slot.value->FindForEngine(engineId)) slot.value->DeleteForEngine(engineId);
  }
}

void VisitD3DResources(void (*visit)(D3DResource& resource, void* context), void* context) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  if (!registry.lists || !visit) return;
  for (std::int32_t i = 0; i < registry.lists->GetSize(); ++i) {
    const auto& slot = registry.lists->GetSlot(i);
    if (slot.state != HashMap<D3DResourceList>::InUse || !slot.value) continue;
    // The next link is read after the visitor returns, so the visitor must not delete the resource
    // it is given or take it off its list.
    for (auto* node = slot.value->GetResources().GetHead(); node; node = node->next) visit(*node->item, context);
  }
}

}  // namespace QEL
