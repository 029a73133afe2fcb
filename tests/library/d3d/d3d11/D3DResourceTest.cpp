/*
 * Exercises the process-wide registry that hands out numbered resource lists, each holding
 * resources for several engines. Every test starts with CreateD3DResourceRegistry, because the ids
 * it checks are counted from zero. Lists are then registered, looked up by id and released by id,
 * and releasing a list deletes the resources still in it.
 */
#include "library/d3d/d3d11/D3DResource.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace QEL {
namespace {

// Makes deletion visible by raising a counter owned by the test, which must outlive the resource.
class CountedResource : public D3DResource {
 public:
  CountedResource(std::int32_t engineId, int* deleted) : D3DResource(nullptr, KindSurface, engineId), deleted(deleted) {}
  ~CountedResource() override { ++*deleted; }

 private:
  int* deleted;
};

TEST(D3DResourceRegistry, ListsGetIdsFromZeroAndReleaseTheirResources) {
  CreateD3DResourceRegistry();
  D3DResourceList* first = RegisterD3DResourceList();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetResourceId(), 0);
  D3DResourceList* second = RegisterD3DResourceList();
  EXPECT_EQ(second->GetResourceId(), 1);
  EXPECT_EQ(FindD3DResources(1), second);
  EXPECT_EQ(FindD3DResources(-1), nullptr);
  EXPECT_EQ(FindD3DResources(7), nullptr);

  int deleted = 0;
  first->Add(new CountedResource(17, &deleted));
  first->Add(new CountedResource(19, &deleted));
  SetD3DResourcesDirty(0, true);
  EXPECT_TRUE(first->FindForEngine(17)->IsDirty());
  EXPECT_TRUE(first->FindForEngine(19)->IsDirty());
  EXPECT_EQ(first->FindForEngine(18), nullptr);
  // No list has id 5; the call only has to return.
  SetD3DResourcesDirty(5, true);

  Array<D3DResourceList*> all;
  ASSERT_TRUE(GetAllD3DResourceLists(all));
  EXPECT_EQ(all.GetCount(), 2);

  // Engine id -1 is accepted but deletes nothing: the counter reads 1 after the next calls, all
  // from engine 19.
  EXPECT_TRUE(first->DeleteForEngine(-1));
  EXPECT_TRUE(first->DeleteForEngine(19));
  EXPECT_FALSE(first->DeleteForEngine(19));
  EXPECT_EQ(deleted, 1);

  EXPECT_TRUE(ReleaseD3DResources(-1));
  // Releasing list 0 deletes the resource of engine 17 that was left, taking the counter from 1 to
  // 2.
  EXPECT_TRUE(ReleaseD3DResources(0));
  EXPECT_EQ(deleted, 2);
  EXPECT_FALSE(ReleaseD3DResources(0));
  EXPECT_TRUE(ReleaseD3DResources(1));
  FreeD3DResourceRegistry();
  EXPECT_EQ(RegisterD3DResourceList(), nullptr);
  // Leaves a registry in place again, since registering without one gives null.
  CreateD3DResourceRegistry();
}

// Released ids leave deleted slots behind; lookups of ids that were never or no longer
// registered must still end.
TEST(D3DResourceRegistry, ManyReleasedIdsStillLetAbsentIdsBeFound) {
  CreateD3DResourceRegistry();
  for (int i = 0; i < 200000; ++i) {
    D3DResourceList* list = RegisterD3DResourceList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(ReleaseD3DResources(list->GetResourceId()));
  }
  // With ids counted up from 0, the steps of 997 hit released ids up to 199400 and then ids beyond
  // the 200000 handed out.
  for (int id = 0; id < 1000; ++id) EXPECT_EQ(FindD3DResources(id * 997), nullptr);
  EXPECT_EQ(FindD3DResources(200000 + 5), nullptr);
}

TEST(D3DResourceRegistry, TwoThreadsGetDistinctIds) {
  CreateD3DResourceRegistry();
  std::vector<std::int32_t> a, b;
  auto take = [](std::vector<std::int32_t>& ids) {
    for (int i = 0; i < 5000; ++i) ids.push_back(RegisterD3DResourceList()->GetResourceId());
  };
  // Each thread fills its own vector, so the registry is the only thing they share. std::ref is
  // needed because std::thread would otherwise copy the vectors.
  std::thread ta(take, std::ref(a)), tb(take, std::ref(b));
  ta.join();
  tb.join();
  std::vector<bool> seen(10000, false);
  for (auto* ids : {&a, &b}) {
    for (std::int32_t id : *ids) {
      // The range checks also guard the index into seen. Twice 5000 distinct ids below 10000 means
      // that each id was given exactly once.
      ASSERT_GE(id, 0);
      ASSERT_LT(id, 10000);
      EXPECT_FALSE(seen[id]);
      seen[id] = true;
      EXPECT_NE(FindD3DResources(id), nullptr);
    }
  }
  for (std::int32_t id = 0; id < 10000; ++id) ReleaseD3DResources(id);
}

}  // namespace
}  // namespace QEL
