/*
 * Runs RunViewportFrame against views that only write down what they are asked for, so a whole
 * frame can be compared as one string. The fixture joins document, record, window view and collect
 * callback into a ViewportFrame; both views and the callback append to the same steps string,
 * which shows the order between them. Pointing the record at a headset camera sends the same frame
 * down the headset path. The tests at the end feed light nodes to D3DView::UpdateAmbient and read
 * the resulting colour back from the engine.
 */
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
  // The string is held by reference and shared between views, so it must outlive them; the name is
  // copied.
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
  // Checks that the context names this view at the moment of the call. If a frame forgot to switch
  // context.view between headset and window, "(wrong view)" would enter the string and break the
  // comparison. The trailing blank separates the entries without special handling of the first or
  // last one.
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
    // Told apart by address: whatever is not the window view is written down as the headset.
    frame.collect = [this](D3DView& target) { steps += std::string(&target == &window ? "window" : "headset") + ":collect "; };
  }
  // Sets up the headset path with a headset camera in the record, the use flag and a headset view
  // in the frame. A test can then take away one of them and see the frame fall back to the window.
  void LookThroughHeadset() {
    auto* camera = AddUnder<NodeCameraOculus>(nullptr, NodeCameraOculus::kClassId);
    record.GetAttributes()->SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
    record.GetAttributes()->SetBool(Oculus::kUseHeadsetId, true);
    frame.headsetView = &headset;
  }

  // Has to stand before the two views: members are built in declaration order, and both views bind
  // a reference to this string.
  std::string steps;
  StepView window{steps, "window"};
  StepView headset{steps, "headset"};
  CustomDataView record;
  ViewportFrame frame;
};

// Keeps its final blank so that it can be appended directly to the headset's steps. Both time
// entries come after the drawing pass and before the move to the next frame.
const char* kWindowFrame =
    "window:setup window:collect window:shadows3 window:reflections5 window:pass1+overlays "
    "window:time0.0 window:time0.2 window:next ";

TEST_F(ViewportFrameTest, AWindowFrameRunsItsStepsInOrder) {
  EXPECT_TRUE(RunViewportFrame(frame));
  EXPECT_EQ(steps, kWindowFrame);
}

TEST_F(ViewportFrameTest, AViewportDrawingWithoutDirect3DRunsNothing) {
  // Refused before the setup step: not even the collect callback leaves an entry.
  view.SetShadingMode(3);
  EXPECT_FALSE(RunViewportFrame(frame));
  EXPECT_EQ(steps, "");
}

TEST_F(ViewportFrameTest, TheHeadsetDrawsItsPassAndTheWindowFollowsWithoutAMirror) {
  // With noMirror 0 the headset's steps are the whole frame; with 1 a complete window frame
  // follows them. The headset pass value is one below the pass drawn: 0 gives pass1, 1 gives
  // pass2.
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
    // Both cases share the fixture's string, so the second would otherwise be compared with the
    // steps of both.
    steps.clear();
    record.GetAttributes()->SetInt32(Oculus::kNoMirrorId, c.noMirror);
    record.GetAttributes()->SetInt32(Oculus::kHeadsetPassId, c.headsetPass);
    EXPECT_TRUE(RunViewportFrame(frame));
    EXPECT_EQ(steps, c.expected) << c.noMirror;
  }
}

TEST_F(ViewportFrameTest, AViewNotLookingThroughAHeadsetCameraStaysInTheWindow) {
  // The use flag and the headset view stay in place and only the camera is exchanged, so the
  // camera's class alone decides the outcome.
  LookThroughHeadset();
  auto* plain = AddUnder<NodeCamera>(nullptr, NodeCamera::kClassId);
  record.GetAttributes()->SetInt32(CustomDataView::kCameraId, plain->GetObjectId());
  EXPECT_TRUE(RunViewportFrame(frame));
  EXPECT_EQ(steps, kWindowFrame);
}

}  // namespace
}  // namespace QEL::test

#include "library/d3d/d3d11/D3D11Engine.h"

namespace QEL::test {
namespace {

using AmbientTest = ObjectsTest;

TEST_F(AmbientTest, AmbientLightsAddUpClampedAndHeadlightsGiveGrey) {
  auto* red = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  auto* blue = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  auto* spot = AddUnder<NodeLight>(nullptr, NodeLight::kClassId);
  Own(red)->SetInt32(NodeLight::kTypeId, 0);
  Own(red)->SetColor(0x3010, Color{1, 0, 0, 1});
  Own(red)->SetFloat64(NodeLight::kIntensityId, 0.5);
  Own(blue)->SetInt32(NodeLight::kTypeId, 0);
  Own(blue)->SetColor(0x3010, Color{0.5, 0, 1, 1});
  Own(blue)->SetFloat64(NodeLight::kIntensityId, 2.0);
  Own(spot)->SetInt32(NodeLight::kTypeId, 2);
  Own(spot)->SetColor(0x3010, Color{0, 1, 0, 1});
  Own(spot)->SetFloat64(NodeLight::kIntensityId, 1.0);
  // The view and the context keep pointers to the engine, so it is declared first and destroyed
  // after them.
  D3D11Engine engine(D3D11Engine::kRenderEngineId);
  D3DView view(&engine, nullptr, nullptr);
  CustomDataView record;
  ASSERT_TRUE(record.InitDefaultAttributes());
  RenderContext context{&document, &record, &engine, &view};

  record.GetAttributes()->SetInt32(0x1030, 1);
  ASSERT_TRUE(view.UpdateAmbient(context, 0.0));
  EXPECT_DOUBLE_EQ(engine.GetAmbientColor().red, 1.0) << "0.5 + 1.0, clamped";
  EXPECT_DOUBLE_EQ(engine.GetAmbientColor().green, 0.0) << "the spot light is not ambient";
  EXPECT_DOUBLE_EQ(engine.GetAmbientColor().blue, 1.0);

  // The lights are unchanged; with this value at 0 their sum is replaced by a fixed 0.3.
  record.GetAttributes()->SetInt32(0x1030, 0);
  ASSERT_TRUE(view.UpdateAmbient(context, 0.0));
  EXPECT_DOUBLE_EQ(engine.GetAmbientColor().red, 0.3);
  EXPECT_DOUBLE_EQ(engine.GetAmbientColor().blue, 0.3);
}

}  // namespace
}  // namespace QEL::test
