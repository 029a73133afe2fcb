/*
 * Draws the sky node's compass into test views and counts what arrives there. Lines are collected
 * by the view itself in batches, the first being the ring and the second the remaining strokes.
 * Filled needles go to a recorder attached as the Direct3D view, and only while the shared test
 * program reports Direct3D as ready. The sky class is registered by the fixture here, because the
 * common shading fixture does not include it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ShadingFixture.h"
#include "library/data/ClassRegistry.h"
#include "library/shading/NodeEnvironmentSky.h"
#include "library/view/ViewLineBatch.h"
#include "support/D3DViewRecorder.h"
#include "support/TestView.h"

namespace QEL {
namespace {

class SkyCompass : public test::ShadingTest {
 protected:
  void SetUp() override {
    ShadingTest::SetUp();
    // SetUp runs before each test but the class registry outlives them, so the static flag keeps
    // the registration to once per process.
    static bool registered = false;
    if (!registered) {
      registered = true;
      RegisterClass(u"NodeEnvironmentSky", u"Environment Sky", NodeEnvironmentSky::kSkyClassId, -1,
                    NodeEnvironmentSky::NewObject, NodeEnvironmentSky::BuildAttributeTemplate);
    }
  }
};

TEST_F(SkyCompass, DrawsRingLettersSquarePathAndSunOnlyWhenShown) {
  NodeEnvironmentSky* sky = AddObject<NodeEnvironmentSky>(NodeEnvironmentSky::kSkyClassId);
  ASSERT_NE(sky, nullptr);
  test::TestView view;
  view.Values().SetBool(0x1506, true);
  EXPECT_FALSE(sky->IsComputed());
  sky->Draw(&view);
  // Drawing brings the model up to date first.
  EXPECT_TRUE(sky->IsComputed());
  const ArrayPtr<ViewLineBatch>& batches = view.GetLineBatches();
  ASSERT_EQ(batches.GetCount(), 2);
  EXPECT_EQ(batches[0]->segments.GetCount(), 64);
  // 14 letter strokes, the square's 4 sides, the 180 path segments, the sun line and cross.
  EXPECT_EQ(batches[1]->segments.GetCount(), 14 + 4 + 180 + 1 + 3);
  // The ring is a circle of radius 1 in the plane y = 0, checked at the start of each of its 64
  // segments.
  for (std::int32_t i = 0; i < batches[0]->segments.GetCount(); ++i) {
    const Vector& p = batches[0]->segments[i].first;
    EXPECT_NEAR(std::hypot(p.x, p.z), 1.0, 1e-12);
    EXPECT_EQ(p.y, 0.0);
  }
  // The path closes: its last point is its first.
  const Vector& start = batches[1]->segments[18].first;
  const Vector& end = batches[1]->segments[18 + 179].second;
  EXPECT_NEAR(start.x, end.x, 1e-12);
  EXPECT_NEAR(start.z, end.z, 1e-12);

  // A second view starts with no batches, so a count of 0 proves that the hidden sky drew nothing.
  // The first view still holds its two.
  test::TestView hidden;
  hidden.Values().SetBool(0x1506, true);
  sky->GetLevel3Attributes()->SetBool(NodeEnvironmentSky::kSkyViewportId, false);
  sky->Draw(&hidden);
  EXPECT_EQ(hidden.GetLineBatches().GetCount(), 0);
}

// With the engine in use the compass adds its four needles as filled polygons, each from the
// centre out along one axis direction to radius 0.8.
TEST_F(SkyCompass, WithTheEngineTheNeedlesAreFourFilledTrianglesAlongTheAxes) {
  NodeEnvironmentSky* sky = AddObject<NodeEnvironmentSky>(NodeEnvironmentSky::kSkyClassId);
  ASSERT_NE(sky, nullptr);
  test::TestView view;
  D3DViewRecorder renderer;
  view.SetD3DView(&renderer);
  view.Values().SetBool(0x1506, true);
  // The same sky is drawn first without and then with the engine. Clearing the recorder before
  // each draw keeps the events of one pass out of the other.
  for (const bool ready : {false, true}) {
    SCOPED_TRACE(ready);
    test::TestView::Program().direct3D = ready;
    renderer.Clear();
    sky->Draw(&view);
    std::vector<Vector> tips;
    for (const RecordedRenderEvent* event : renderer.GetOwnEvents()) {
      // Other recorded events are skipped, as just the filled polygons are of interest. The
      // needle's tip is the first point of its triangle.
      if (event->kind != D3DRenderEvent::KindPoly) continue;
      ASSERT_EQ(event->count, 3);
      EXPECT_NEAR(event->color.blue, 0.6, 1e-12);
      tips.push_back(event->points[0].first);
    }
    if (!ready) {
      EXPECT_TRUE(tips.empty());
      continue;
    }
    ASSERT_EQ(tips.size(), 4u);
    // Pairs of x and z in drawing order: +z, +x, -z, -x. The order matters because the tips are
    // compared by index.
    const double expected[4][2] = {{0, 0.8}, {0.8, 0}, {0, -0.8}, {-0.8, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(tips[i].x, expected[i][0], 1e-12) << i;
      EXPECT_NEAR(tips[i].z, expected[i][1], 1e-12) << i;
    }
  }
  // The program object is shared between tests, so the flag is put back for those that follow.
  test::TestView::Program().direct3D = false;
}

}  // namespace
}  // namespace QEL
