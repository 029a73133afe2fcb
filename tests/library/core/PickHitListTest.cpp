/*
 * Checks how a PickResult stores hits, chooses one by distance or by depth, and gathers the nodes
 * that were hit. The searches return the stored records themselves, so the tests compare pointers.
 * Node addresses are made up and must not be dereferenced.
 */
#include "library/core/PickHitList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace QEL {
namespace {

// Nodes are only compared by address here.
Node* FakeNode(int i) { return reinterpret_cast<Node*>(static_cast<std::uintptr_t>(0x1000 * i)); }

std::vector<Node*> NodesOf(const PickResult& result) {
  std::vector<Node*> nodes;
  for (auto* entry = result.GetNodes().GetHead(); entry; entry = entry->next) nodes.push_back(entry->value);
  return nodes;
}

}  // namespace

TEST(PickResult, EmptyResultFindsNothing) {
  PickResult result;
  EXPECT_EQ(result.FindNearestHit(), nullptr);
  EXPECT_EQ(result.FindFrontHit(), nullptr);
  result.CollectNodes();
  EXPECT_EQ(result.GetNodes().GetCount(), 0);
}

TEST(PickResult, AddHitFillsTheRecord) {
  PickResult result;
  ASSERT_TRUE(result.AddHit(FakeNode(1), 4.5, 0.25));
  const PickHit* hit = result.GetHits()[0];
  EXPECT_EQ(hit->node, FakeNode(1));
  EXPECT_EQ(hit->element, -1);
  EXPECT_EQ(hit->subElement, 0);
  EXPECT_EQ(hit->flag, 0);
  EXPECT_EQ(hit->depth, 4.5);
  EXPECT_EQ(hit->distance, 0.25);
}

TEST(PickResult, SearchesPreferStrictlySmallerMeasuresAndEarlierTies) {
  struct Hit {
    int node;
    double depth, distance;
  };
  struct Case {
    // The first hit leads until a strictly smaller measure replaces it. With depths 9, 2, 2 the
    // second takes over and the third, a tie, does not. A NaN in first place stays, since no
    // number compares as smaller than NaN.
    std::vector<Hit> hits;
    int nearest, front;  // indices of the expected hits
  };
  const double nan = std::nan("");
  const Case cases[] = {
      // A surface hit (distance 0) is nearest even behind a curve in front at distance 2.5.
      {{{1, 1.0, 2.5}, {2, 5.0, 0.0}}, 1, 0},
      {{{1, 3.0, 1.0}, {2, 3.0, 1.0}, {3, 4.0, 2.0}}, 0, 0},
      {{{1, 9.0, 7.0}, {2, 2.0, 3.0}, {3, 2.0, 3.0}}, 1, 1},
      {{{1, nan, nan}, {2, 1.0, 1.0}}, 0, 0},
  };
  for (const Case& c : cases) {
    PickResult result;
    for (const Hit& h : c.hits) ASSERT_TRUE(result.AddHit(FakeNode(h.node), h.depth, h.distance));
    // Tied hits have equal values, so only the address tells which one was chosen.
    EXPECT_EQ(result.FindNearestHit(), result.GetHits()[c.nearest]);
    EXPECT_EQ(result.FindFrontHit(), result.GetHits()[c.front]);
  }
}

TEST(PickResult, CollectNodesOnceInOrderOfFirstAppearance) {
  PickResult result;
  // A 0 becomes a null node, which is left out of the collected list.
  for (int node : {2, 2, 0, 1, 2}) result.AddHit(node ? FakeNode(node) : nullptr, 1.0, 1.0);
  result.CollectNodes();
  EXPECT_EQ(NodesOf(result), (std::vector<Node*>{FakeNode(2), FakeNode(1)}));
  // The list is gathered once: a hit added afterwards does not enter it, even when CollectNodes
  // runs again.
  result.AddHit(FakeNode(3), 1.0, 1.0);
  result.CollectNodes();
  EXPECT_EQ(NodesOf(result), (std::vector<Node*>{FakeNode(2), FakeNode(1)}));
}

}  // namespace QEL
