/*
 * Finds objects by name through two hash tables that must change together. One leads from a name
 * to the objects that bear it, the other from an object to the name it was filed under and its
 * place in the order of addition. Removing and renaming start from the second table, as the object
 * itself may already have a new name. When memory runs out the methods report false, and the
 * caller has to stop relying on the index.
 */
#include "library/data/ClassNameIndex.h"

#include <cstdint>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/data/BaseClass.h"

namespace QEL {

namespace {

// A string without text gets the same key as an empty one.
std::u16string KeyOf(const String& name) {
  const char16_t* text = name.GetText();
  return text ? std::u16string(text, static_cast<std::size_t>(name.GetLength())) : std::u16string();
}

}  // namespace

struct ClassNameIndex::Tables {
  struct Entry {
    std::uint64_t order;
    BaseClass* object;
  };
  struct Placed {
    std::u16string name;
    std::uint64_t order;
  };
  std::unordered_map<std::u16string, std::vector<Entry>> byName;
  std::unordered_map<const BaseClass*, Placed> byObject;
  std::uint64_t nextOrder = 0;

  // Fills the gap with the last entry, which is quick but disturbs the order: removing 3 from 3,
  // 7, 9 leaves 9, 7. Find therefore compares order numbers and does not trust positions.
  void Unlist(const std::u16string& name, const BaseClass* object) {
    auto bucket = byName.find(name);
    if (bucket == byName.end()) return;
    std::vector<Entry>& entries = bucket->second;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].object != object) continue;
      entries[i] = entries.back();
      entries.pop_back();
      break;
    }
    if (entries.empty()) byName.erase(bucket);
  }
};

ClassNameIndex::ClassNameIndex() : tables(new (std::nothrow) Tables) {}

ClassNameIndex::~ClassNameIndex() { delete tables; }

bool ClassNameIndex::Add(BaseClass* object) {
  if (!tables || !object) return false;
  try {
    std::u16string name = KeyOf(object->GetName());
    // Numbers may have gaps after a failed addition; they just have to rise.
    const std::uint64_t order = tables->nextOrder++;
    auto placed = tables->byObject.emplace(object, Tables::Placed{name, order});
    if (!placed.second) return false;
    try {
      tables->byName[name].push_back(Tables::Entry{order, object});
    } catch (const std::bad_alloc&) {
      // Undoes the first insertion, so that no object is known in one table and absent from the
      // other.
      tables->byObject.erase(placed.first);
      return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ClassNameIndex::Remove(const BaseClass* object) {
  if (!tables) return;
  auto placed = tables->byObject.find(object);
  if (placed == tables->byObject.end()) return;
  tables->Unlist(placed->second.name, object);
  tables->byObject.erase(placed);
}

bool ClassNameIndex::Refresh(BaseClass* object) {
  if (!tables) return false;
  auto placed = tables->byObject.find(object);
  // An object outside the index needs no update, which counts as success.
  if (placed == tables->byObject.end()) return true;
  try {
    std::u16string name = KeyOf(object->GetName());
    if (name == placed->second.name) return true;
    // The object keeps its place in the store's order under its new name.
    tables->byName[name].push_back(Tables::Entry{placed->second.order, object});
    tables->Unlist(placed->second.name, object);
    placed->second.name.swap(name);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ClassNameIndex::Find(const String& name, BaseClass*& found) const {
  found = nullptr;
  if (!tables) return false;
  std::unordered_map<std::u16string, std::vector<Tables::Entry>>::const_iterator bucket;
  try {
    bucket = tables->byName.find(KeyOf(name));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (bucket == tables->byName.end()) return true;
  const Tables::Entry* first = nullptr;
  for (const Tables::Entry& entry : bucket->second) {
    if (!first || entry.order < first->order) first = &entry;
  }
  // A failed addition can leave a name with no entries; such a name counts as not found.
  if (first) found = first->object;
  return true;
}

// The order counter keeps running, so objects added later still get higher numbers.
void ClassNameIndex::Clear() {
  if (!tables) return;
  tables->byName.clear();
  tables->byObject.clear();
}

}  // namespace QEL
