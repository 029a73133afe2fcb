/*
 * Tests the playback of cached positions and the summary of a cache, without a scene or a modifier
 * node. PlayVertexCache overwrites the given points and reports whether it did;
 * ComputeVertexCacheInfo derives the frame range, the counts and the byte size.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "library/data/CustomDataVertexCache.h"
#include "library/nodes/modifiers/VertexCachePlayback.h"

namespace QEL::test {
namespace {

// The fixed y of 7 shows in a result that the point came from the cache.
void AddFrame(CustomDataVertexCache& cache, std::int32_t frame, double x, std::int32_t points = 1) {
  auto* cached = new VertexCacheFrame;
  cached->frame = frame;
  for (std::int32_t p = 0; p < points; ++p) cached->positions.Add(Vector{x, 7, 0, 1});
  cache.GetFrames().Add(cached);
}

TEST(VertexCachePlaybackTest, FramesInterpolateAndTheNearestEndHoldsOutsideTheRange) {
  CustomDataVertexCache cache;
  AddFrame(cache, 10, 0);
  AddFrame(cache, 20, 1);
  AddFrame(cache, 30, 3);
  const struct {
    std::int32_t frame;
    double x;
  } cases[] = {{5, 0}, {10, 0}, {20, 1}, {25, 2}, {30, 3}, {40, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    // No frame holds -1, so a checked component that playback left unwritten would show.
    Vector point{-1, -1, -1, -1};
    ASSERT_TRUE(PlayVertexCache(cache, c.frame, &point, 1));
    EXPECT_DOUBLE_EQ(point.x, c.x);
    EXPECT_EQ(point.y, 7.0);
    EXPECT_EQ(point.w, 1.0);
  }
}

// A refused cache returns false before it has touched a point, so callers can go on with the
// points they passed in.
TEST(VertexCachePlaybackTest, CachesThatDoNotFitLeaveThePointsAsTheyCame) {
  CustomDataVertexCache empty;
  CustomDataVertexCache fewerPoints;
  AddFrame(fewerPoints, 0, 1, 1);
  const struct {
    const char* name;
    const CustomDataVertexCache* cache;
    std::int32_t frame;
  } cases[] = {{"no frames", &empty, 0}, {"fewer points than the mesh", &fewerPoints, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vector points[2] = {{5, 5, 5, 1}, {6, 6, 6, 1}};
    EXPECT_FALSE(PlayVertexCache(*c.cache, c.frame, points, 2));
    EXPECT_EQ(points[0].x, 5.0);
    EXPECT_EQ(points[1].x, 6.0);
  }
}

// Two frames with the number 10 have no distance to interpolate over. The one added first wins, so
// x is 1.
TEST(VertexCachePlaybackTest, TwoFramesWithOneNumberPlayTheFirst) {
  CustomDataVertexCache cache;
  AddFrame(cache, 10, 1);
  AddFrame(cache, 10, 2);
  AddFrame(cache, 20, 3);
  Vector point;
  ASSERT_TRUE(PlayVertexCache(cache, 10, &point, 1));
  EXPECT_EQ(point.x, 1.0);
}

// 3 frames * 8 points * 32 bytes = 768.
TEST(VertexCachePlaybackTest, InfoCountsFramesAndHoldsTheByteSizeAtTheInt32Maximum) {
  CustomDataVertexCache cache;
  const VertexCacheInfo none = ComputeVertexCacheInfo(cache);
  EXPECT_EQ(none.frameCount, 0);
  EXPECT_EQ(none.byteSize, 0);
  for (std::int32_t f : {10, 20, 30}) AddFrame(cache, f, 0, 8);
  const VertexCacheInfo info = ComputeVertexCacheInfo(cache);
  EXPECT_EQ(info.firstFrame, 10);
  EXPECT_EQ(info.lastFrame, 30);
  EXPECT_EQ(info.frameCount, 3);
  EXPECT_EQ(info.pointCount, 8);
  EXPECT_EQ(info.byteSize, 768);

  // The first frame's point count is multiplied by the number of frames: 70000 * 1000 * 32 =
  // 2240000000, above the maximum of 2147483647. The other 999 frames can therefore stay empty.
  CustomDataVertexCache large;
  AddFrame(large, 0, 0, 70000);
  for (std::int32_t f = 1; f < 1000; ++f) {
    auto* frame = new VertexCacheFrame;
    frame->frame = f;
    large.GetFrames().Add(frame);
  }
  EXPECT_EQ(ComputeVertexCacheInfo(large).byteSize, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace QEL::test
