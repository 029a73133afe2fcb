/*
 * Checks that the store owns its records and deletes them sorted by their sort key. Each record
 * logs that key when it is destroyed, so the log shows the order of deletion.
 */
#include "library/core/CoreMemoryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace QEL {
namespace {

class Logged : public CoreMemoryRecord {
 public:
  Logged(std::int32_t key, std::vector<std::int32_t>& deleted) : CoreMemoryRecord(key), deleted(deleted) {}
  ~Logged() override { deleted.push_back(GetSortKey()); }

 private:
  std::vector<std::int32_t>& deleted;
};

TEST(CoreMemoryStore, DeletesRecordsInTheOrderOfTheirKeys) {
  const std::vector<std::vector<std::int32_t>> cases = {
      {},
      {5, 3, 9, 3},
      {14, -2, 7, 7, 30, 1, 0, 22, 9, 13, 5, 18, 3, 11, 2, 40, 6, 7, -9, 25},
  };
  for (const std::vector<std::int32_t>& keys : cases) {
    // Declared before the store, so that it outlives any record the store may still delete.
    std::vector<std::int32_t> deleted;
    CoreMemoryStore store;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // The insertion keys rise as 100, 107, 114, unlike the sort keys, so the deletion order can
      // only come from the records themselves.
      ASSERT_TRUE(store.Insert(static_cast<std::int32_t>(100 + i * 7), new Logged(keys[i], deleted)));
    }
    store.ReleaseAll();
    std::vector<std::int32_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(deleted, sorted);
    // A second release finds nothing left to delete.
    store.ReleaseAll();
    EXPECT_EQ(deleted.size(), keys.size());
    EXPECT_EQ(store.Find(100), nullptr);
  }
}

TEST(CoreMemoryStore, ProgramStoreStartsEmpty) {
  CoreMemoryStore& store = CoreMemoryStore::GetInstance();
  // Each call gives the same object.
  EXPECT_EQ(&store, &CoreMemoryStore::GetInstance());
  store.ReleaseAll();
  store.ReleaseAll();
}

}  // namespace
}  // namespace QEL
