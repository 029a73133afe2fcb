#include "library/d3d/d3d11/D3DView.h"

#include <gtest/gtest.h>

namespace QEL {
namespace {

TEST(D3DView, EventsKeepCopiesOfTheirArgumentsInTheirCollectionOrTheView) {
  D3DView view;
  D3DRenderEventCollection* collection = view.CreateRenderEventCollection(8, Vector{1, 2, 3, 1});
  ASSERT_NE(collection, nullptr);
  Array<VectorPair> segments;
  segments.Add(VectorPair{Vector{0, 0, 0, 1}, Vector{1, 0, 0, 1}});
  const D3DRenderEvent* lines = view.CreateLinesEvent(collection, segments, Color{0, 1, 0, 1}, true, false);
  segments[0].second.x = 9;
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->kind, D3DRenderEvent::KindLines);
  EXPECT_EQ(lines->count, 1);
  EXPECT_DOUBLE_EQ(lines->points[0].second.x, 1.0);
  EXPECT_TRUE(lines->flags[0]);

  const D3DRenderEvent* points = view.CreatePointsEvent(nullptr, segments, Color{1, 0, 0, 1}, 4.0, true);
  ASSERT_NE(points, nullptr);
  EXPECT_DOUBLE_EQ(points->size, 4.0);
  EXPECT_TRUE(points->flags[1]);
  EXPECT_EQ(collection->GetEvents().GetCount(), 1);
  EXPECT_EQ(view.GetEvents().GetCount(), 1);

  view.Clear();
  EXPECT_EQ(view.GetCollections().GetCount(), 0);
  EXPECT_EQ(view.GetEvents().GetCount(), 0);
}

}  // namespace
}  // namespace QEL
