#pragma once
// The program-wide store of heap records keyed by an int32, kept in one static object and
// emptied as the very last step of shut-down: the records left are deleted in the order of
// their sort keys.
#include <cstdint>

#include "library/core/HashMap.h"

namespace QEL {

class CoreMemoryRecord {
 public:
  explicit CoreMemoryRecord(std::int32_t sortKey) : sortKey(sortKey) {}
  CoreMemoryRecord(const CoreMemoryRecord&) = delete;
  CoreMemoryRecord& operator=(const CoreMemoryRecord&) = delete;
  virtual ~CoreMemoryRecord() = default;

  std::int32_t GetSortKey() const { return sortKey; }

 private:
  std::int32_t sortKey;
};

class CoreMemoryStore {
 public:
  CoreMemoryStore() = default;
  CoreMemoryStore(const CoreMemoryStore&) = delete;
  CoreMemoryStore& operator=(const CoreMemoryStore&) = delete;
  // Records still stored are left to the end of the process.
  virtual ~CoreMemoryStore() = default;

  static CoreMemoryStore& GetInstance();

  // The store owns the record from then on; false when the id is in use.
  bool Insert(std::int32_t id, CoreMemoryRecord* record);
  CoreMemoryRecord* Find(std::int32_t id) const { return records.Find(id); }
  // Deletes every record, ascending by sort key, and takes them out of the map, so that
  // running it again finds nothing to delete.
  void ReleaseAll();

 private:
  HashMap<CoreMemoryRecord> records;
};

}  // namespace QEL
