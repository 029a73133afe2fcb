#include "library/d3d/d3d11/ViewportFrame.h"

#include <gtest/gtest.h>

#include <string>

#include "ObjectsFixture.h"
#include "library/d3d/d3d11/Oculus.h"
#include "library/data/CustomDataView.h"

namespace QEL::test {
namespace {

// Notes every frame step the view is asked for.
class StepView : public D3DView {
 public:
  StepView(std::string& steps, const char* name) : D3DView(nullptr, nullptr, nullptr), steps(steps), name(name) {}
  bool RenderView(RenderContext& context) override { return Note("setup", context); }
  bool RenderShadowMaps(RenderContext& context, std::int32_t pass) override {
    return Note("shadows" + std::to_string(pass), context);
  }
  bool RenderReflectionMaps(RenderContext& context, std::int32_t pass) override {
    return Note("reflections" + std::to_string(pass), context);
  }
  bool RenderView(RenderContext& context, std::int32_t pass, ControlView3D*, double, bool overlays) override {
    return Note("pass" + std::to_string(pass) + (overlays ? "+overlays" : ""), context);
  }
  void AddTime(std::int32_t group, std::int32_t entry, double) override {
    steps += name + ":time" + std::to_string(group) + "." + std::to_string(entry) + " ";
  }
  void NextFrame() override { steps += name + ":next "; }

 private:
  bool Note(const std::string& step, RenderContext& context) {
    steps += name + ":" + step + (context.view == this ? " " : "(wrong view) ");
    return true;
  }
  std::string& steps;
  std::string name;
};

class ViewportFrameTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    ASSERT_TRUE(record.InitDefaultAttributes());
    frame.document = &document;
    frame.viewRecord = &record;
    frame.viewport = &view;
    frame.windowView = &window;
    frame.collect = [this](D3DView& target) { steps += std::string(&target == &window ? "window" : "headset") + ":collect "; };
  }
  void LookThroughHeadset() {
    auto* camera = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
    record.GetAttributes()->SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
    record.GetAttributes()->SetBool(Oculus::kUseHeadsetId, true);
    frame.headsetView = &headset;
  }

  std::string steps;
  StepView window{steps, "window"};
  StepView headset{steps, "headset"};
  CustomDataView record;
  ViewportFrame frame;
};

const char* kWindowFrame =
    "window:setup window:collect window:shadows3 window:reflections5 window:pass1+overlays "
    "window:time0.0 window:time0.2 window:next ";

TEST_F(ViewportFrameTest, AWindowFrameRunsItsStepsInOrder) {
  EXPECT_TRUE(RunViewportFrame(frame));
  EXPECT_EQ(steps, kWindowFrame);
}

TEST_F(ViewportFrameTest, AViewportDrawingWithoutDirect3DRunsNothing) {
  view.SetShadingMode(3);
  EXPECT_FALSE(RunViewportFrame(frame));
  EXPECT_EQ(steps, "");
}

TEST_F(ViewportFrameTest, TheHeadsetDrawsItsPassAndTheWindowFollowsWithoutAMirror) {
  struct Case {
    std::int32_t noMirror, headsetPass;
    std::string expected;
  } cases[] = {
      {0, 0,
       "headset:setup headset:collect headset:shadows3 headset:reflections5 headset:pass1 headset:time0.0 "
       "headset:time0.2 headset:next "},
      {1, 1,
       std::string("headset:setup headset:collect headset:shadows3 headset:reflections5 headset:pass2 "
                   "headset:time0.0 headset:time0.2 headset:next ") +
           kWindowFrame},
  };
  LookThroughHeadset();
  for (const Case& c : cases) {
    steps.clear();
    record.GetAttributes()->SetInt32(Oculus::kNoMirrorId, c.noMirror);
    record.GetAttributes()->SetInt32(Oculus::kHeadsetPassId, c.headsetPass);
    EXPECT_TRUE(RunViewportFrame(frame));
    EXPECT_EQ(steps, c.expected) << c.noMirror;
  }
}

TEST_F(ViewportFrameTest, AViewNotLookingThroughAHeadsetCameraStaysInTheWindow) {
  LookThroughHeadset();
  auto* plain = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  record.GetAttributes()->SetInt32(CustomDataView::kCameraId, plain->GetObjectId());
  EXPECT_TRUE(RunViewportFrame(frame));
  EXPECT_EQ(steps, kWindowFrame);
}

}  // namespace
}  // namespace QEL::test
