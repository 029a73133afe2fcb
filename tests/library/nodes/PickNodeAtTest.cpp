/*
 * Checks which node a click in a 3D view selects when several lie under the cursor. HitNode stands
 * in for real geometry: it reports a hit with a preset depth and distance wherever the cursor is,
 * so a test decides the ranking by its numbers alone. PickNodeAt asks a single selected node first
 * and searches the scene after that, and the shift key changes the ranking from depth to distance.
 */
#include <gtest/gtest.h>

#include "NodeTestFixture.h"
#include "support/TestView.h"
#include "library/core/PickHitList.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

// Every pick hits it at its own depth and screen distance, and records the request.
class HitNode : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x10F5;
  static BaseClass* Make() { return new HitNode; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  // Counts the call and keeps the request even when the node is set to miss. On a hit it adds its
  // own entry, still runs the base pick, and returns true whatever the base reports; on a miss the
  // base result stands.
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override {
    seen = *request;
    ++picks;
    if (!hits) return Node::Pick(view, result, request);
    result->AddHit(this, depth, distance);
    Node::Pick(view, result, request);
    return true;
  }
  bool hits = true;
  double depth = 0.0;
  double distance = 0.0;
  PickRequest seen;
  std::int32_t picks = 0;
};

class PickNodeAtTest : public SceneTest {
 protected:
  void SetUp() override {
    // SetUp runs for each test, but the class is registered once per process, and before any
    // document is asked to create it.
    static bool registered = false;
    if (!registered) {
      registered = true;
      RegisterClass(u"HitNode", u"Hit", HitNode::kClassId, -1, HitNode::Make, nullptr);
    }
    SceneTest::SetUp();
    VirtualScreen::Reset();
    root = document.MakeRoot();
    view.SetDocument(&document);
    // Eight world units span the 600 pixel height, so one pixel is 8/600 units and pixel (400,300)
    // shows the origin.
    view.SetProjection(ControlView3D::kFront, Vector{0, 0, 0, 1}, 8.0, 800, 600);
  }
  void TearDown() override {
    VirtualScreen::Reset();
    SceneTest::TearDown();
  }

  // The key state follows the key messages as they are taken from the queue.
  static void HoldShift(bool down) {
    VirtualScreen::Key(VK_RSHIFT, down);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  HitNode* AddHitNode(double depth, double distance) {
    auto* node = static_cast<HitNode*>(document.Add(HitNode::kClassId));
    Node::AddChild(root, node, nullptr);
    node->depth = depth;
    node->distance = distance;
    return node;
  }

  Node* root = nullptr;
  TestView view;
};

TEST_F(PickNodeAtTest, FrontNodeNearestNodeOrNoneWhenUnique) {
  HitNode* behindButClose = AddHitNode(5.0, 0.01);
  HitNode* front = AddHitNode(1.0, 0.3);
  // With the unique flag set, two candidates give no node, even though one is clearly in front.
  EXPECT_EQ(view.PickNodeAt(PointInt{400, 300}, true), nullptr) << "two nodes under the cursor";
  EXPECT_EQ(view.PickNodeAt(PointInt{400, 300}, false), front);
  HoldShift(true);
  // Shift ranks by screen distance: 0.01 beats 0.3 although that node lies deeper, at 5.0 against
  // 1.0.
  EXPECT_EQ(view.PickNodeAt(PointInt{400, 300}, false), behindButClose);
  HoldShift(false);
  EXPECT_EQ(view.PickNodeAt(PointInt{400, 300}, false), front);

  // The request: the world point under the pixel and 12 pick pixel sizes.
  view.PickNodeAt(PointInt{500, 300}, false);
  // Pixel 500 is 100 right of the centre, so x is about 1.333; the radius below comes to 0.08.
  EXPECT_NEAR(front->seen.point.x, 8.0 / 600 * 100, 1e-12);
  EXPECT_EQ(front->seen.pixel[0], 500);
  EXPECT_NEAR(front->seen.radius, 12 * 8.0 / 1200, 1e-12);
}

TEST_F(PickNodeAtTest, TheSingleSelectedNodeIsAskedFirst) {
  HitNode* other = AddHitNode(0.0, 0.0);
  HitNode* selected = AddHitNode(3.0, 3.0);
  Library().SelectOnly(ClassLibrary::kSelectionNodes, selected, nullptr);
  const std::int32_t before = other->picks;
  // The selected node wins despite its greater depth and distance, and the unique flag does not
  // reject it, as the other node is never asked.
  EXPECT_EQ(view.PickNodeAt(PointInt{10, 10}, true), selected);
  EXPECT_EQ(other->picks, before) << "the scene is not searched after the selection's own hit";

  selected->hits = false;
  // Once the selected node misses, the scene is searched and the other node is the only hit, so it
  // passes the unique flag.
  EXPECT_EQ(view.PickNodeAt(PointInt{10, 10}, true), other);
  other->hits = false;
  EXPECT_EQ(view.PickNodeAt(PointInt{10, 10}, false), nullptr);
}

}  // namespace
}  // namespace QEL::test
