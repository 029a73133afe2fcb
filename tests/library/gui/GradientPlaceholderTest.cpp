/*
 * Drives a gradient editor, a gripper, a status control and a placeholder window by calling their
 * mouse and command handlers directly. The gradient tests share one floating window whose control
 * edits a gradient held in a data object; CountingHost receives the window's notifications, and
 * its records count shows how many undo steps an action made. The gripper test reads the offsets
 * that arrive at OffsetHost as control actions. The placeholder test sends the duplicate command
 * and looks for the copy in the window registry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "library/core/Color.h"
#include "library/data/CustomDataGradient.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlGradient.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/Window.h"
#include "library/gui/ColorPicker.h"
#include "library/gui/WindowPlaceholder.h"
#include "platform/win32/ui/User.h"

namespace QEL {
namespace {

// Counts the undo snapshots and the changes.
struct CountingHost : WindowHost {
  String GetClassName() const override { return u"CountingHost"; }
  void RecordAttributesChange(std::int32_t, String) override { ++records; }
  void OnAttributesChanged(std::int32_t) override { ++changes; }
  int records = 0;
  int changes = 0;
};

class GradientTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 300, 200));
    window->SetHost(&host);
    gradientControl = new ControlGradient(window);
    window->AddControl(gradientControl);
    // The bar runs from window x 16 to 216: 200 pixels.
    gradientControl->SetRect(10, 10, 212, 36);
    bound = Data::CreateNull();
    auto* gradient = static_cast<CustomDataGradient*>(CustomDataGradient::Create());
    // Red at the start and blue at the end. They are added in order because AddKey only appends.
    AddKey(*gradient, 0.0, Color{1, 0, 0, 1});
    AddKey(*gradient, 1.0, Color{0, 0, 1, 1});
    bound->SetCustomData(gradient);
    gradientControl->SetData(0, bound);
    // An answer scripted by another test must not reach this one.
    ColorPicker::ResetScript();
  }
  void TearDown() override {
    ColorPicker::ResetScript();
    // The control goes first, because it still refers to the data that is deleted below.
    window->RemoveControls(true);
    window->SetHost(nullptr);
    delete bound;
    WindowFixture::TearDown();
  }
  static void AddKey(CustomDataGradient& gradient, double position, const Color& color) {
    auto* key = new GradientKey;
    key->position = position;
    key->color = color;
    gradient.GetKeys().Add(key);
  }
  CustomDataGradient& Gradient() const { return *gradientControl->GetGradient(); }
  std::vector<double> Positions() const {
    std::vector<double> positions;
    for (std::int32_t i = 0; i < Gradient().GetKeys().GetCount(); ++i) {
      positions.push_back(Gradient().GetKeys()[i]->position);
    }
    return positions;
  }
  // Control-local points: on the bar at a position, and on the handle of a key at a position.
  static PointInt OnBar(double t) { return PointInt{6 + static_cast<std::int32_t>(200 * t), 5}; }
  // The bar begins at local x 6 and is 200 pixels long, so position 0.5 lies at x 106. Handles are
  // hit at y 26, the bar itself at y 5.
  static PointInt OnHandle(double t) { return PointInt{6 + static_cast<std::int32_t>(200 * t), 26}; }

  CountingHost host;
  Window* window = nullptr;
  ControlGradient* gradientControl = nullptr;
  Data* bound = nullptr;
};

TEST_F(GradientTest, ADoubleClickAddsAKeyWithTheColourShownThereAsOneUndoStep) {
  // Read before the new key exists, so it is the blend of red and blue halfway along.
  const Color before = Gradient().GetColorAt(0.5);
  // Windows reports a double click as press, release, double click, release. The first pair must
  // record nothing, or the count below would exceed 1.
  gradientControl->OnMouseLButtonDown(0, OnBar(0.5));
  gradientControl->OnMouseLButtonUp(0, OnBar(0.5));
  gradientControl->OnMouseLButtonDouble(0, OnBar(0.5));
  gradientControl->OnMouseLButtonUp(0, OnBar(0.5));
  EXPECT_EQ(Positions(), (std::vector<double>{0.0, 0.5, 1.0}));
  const GradientKey* added = Gradient().GetKeys()[1];
  EXPECT_EQ(added->color.red, before.red);
  EXPECT_EQ(added->color.blue, before.blue);
  EXPECT_EQ(host.records, 1);
  // A double click beside the bar adds nothing.
  gradientControl->OnMouseLButtonDouble(0, PointInt{2, 5});
  gradientControl->OnMouseLButtonUp(0, PointInt{2, 5});
  EXPECT_EQ(Positions().size(), 3u);
  EXPECT_EQ(host.records, 1);
}

TEST_F(GradientTest, DraggingAKeyPastAnotherKeepsTheListSortedInOneUndoStep) {
  AddKey(Gradient(), 0.5, Color{0, 1, 0, 1});
  // AddKey put the green key behind the one at 1.0. The sort takes the first and the last index,
  // so three keys need 0 and 2.
  SortGradientKeys(Gradient().GetKeys().GetItems(), 0, 2);
  gradientControl->OnMouseLButtonDown(0, OnHandle(0.0));
  ASSERT_NE(gradientControl->GetSelectedKey(), nullptr);
  const GradientKey* red = gradientControl->GetSelectedKey();
  // The moves carry the red key across the green one at 0.5. The last stop, 0.75, is exact in
  // binary, so the positions can be compared for equality.
  for (double t : {0.25, 0.6, 0.75}) gradientControl->OnMouseMove(0, OnBar(t));
  // Past the end the key stays at its last place inside.
  gradientControl->OnMouseMove(0, PointInt{260, 5});
  gradientControl->OnMouseLButtonUp(0, OnBar(0.75));
  EXPECT_EQ(Positions(), (std::vector<double>{0.5, 0.75, 1.0}));
  // Sorting moves the same key object within the list, so the pointer taken at the press still
  // identifies it.
  EXPECT_EQ(Gradient().GetKeys()[1], red);
  EXPECT_EQ(host.records, 1);
  // A press and release that move nothing record nothing.
  gradientControl->OnMouseLButtonDown(0, OnHandle(1.0));
  gradientControl->OnMouseLButtonUp(0, OnHandle(1.0));
  EXPECT_EQ(host.records, 1);
}

TEST_F(GradientTest, RecolouringAndDeletingEveryKeyAreUndoSteps) {
  // The answer is set beforehand, so the double click on the handle gets its new colour without a
  // user.
  ColorPicker::ScriptAnswer(ColorPicker::kResultOk, Color{0, 1, 0, 1});
  gradientControl->OnMouseLButtonDouble(0, OnHandle(1.0));
  gradientControl->OnMouseLButtonUp(0, OnHandle(1.0));
  EXPECT_EQ(Gradient().GetKeys()[1]->color.green, 1.0);
  EXPECT_EQ(host.records, 1);
  // Each right click removes the key under it and records one step, which together with the
  // recolouring makes 3.
  for (double t : {1.0, 0.0}) {
    gradientControl->OnMouseRButtonDown(0, OnHandle(t));
    gradientControl->OnMouseRButtonUp(0, OnHandle(t));
  }
  EXPECT_TRUE(Positions().empty());
  EXPECT_EQ(host.records, 3);
  // A gradient without keys must still give a colour, and that is black.
  const Color black = Gradient().GetColorAt(0.5);
  EXPECT_EQ(black.red + black.green + black.blue, 0.0);
}

// Records the offsets a gripper sends.
struct OffsetHost : WindowHost {
  String GetClassName() const override { return u"OffsetHost"; }
  // For a gripper the row field carries the offset in pixels.
  void OnControlAction(std::int32_t, const ListAction& action) override { offsets.push_back(action.row); }
  std::vector<std::int32_t> offsets;
};

class PlaceholderTest : public WindowFixture {};

TEST_F(PlaceholderTest, AGripperSendsTheOffsetFromThePressAlongItsAxisOnly) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 0, 0, 200, 200));
  OffsetHost host;
  window.SetHost(&host);
  for (std::int32_t orientation : {ControlGripper::kHorizontal, ControlGripper::kVertical}) {
    host.offsets.clear();
    auto* gripper = new ControlGripper(&window, orientation);
    window.AddControl(gripper);
    gripper->SetRect(0, 50, 200, 6);
    gripper->OnMouseLButtonDown(0, PointInt{40, 3});
    // Still at the press point, so the offset is 0 and nothing is sent.
    gripper->OnMouseMove(0, PointInt{40, 3});
    // This is 7 to the right and 5 up from the press. The horizontal gripper moves along y and
    // sends -5, the vertical one moves along x and sends 7.
    gripper->OnMouseMove(0, PointInt{47, -2});
    // Only the other axis differs from the press here, so again nothing is sent.
    gripper->OnMouseMove(0, orientation == ControlGripper::kHorizontal ? PointInt{90, 3} : PointInt{40, 30});
    gripper->OnMouseLButtonUp(0, PointInt{40, 3});
    // The release ended the drag, so this move must not reach the host.
    gripper->OnMouseMove(0, PointInt{60, 60});
    const std::vector<std::int32_t> expected =
        orientation == ControlGripper::kHorizontal ? std::vector<std::int32_t>{-5} : std::vector<std::int32_t>{7};
    EXPECT_EQ(host.offsets, expected) << orientation;
    window.RemoveControl(gripper);
  }
  auto* status = new ControlStatus(&window);
  window.AddControl(status);
  status->SetRect(0, 0, 150, 100);
  status->LayoutContent();
  // Without lines the content keeps a size of 8 by 8, and clearing the lines has to bring the
  // height back to it.
  EXPECT_EQ(status->GetContentWidth(), 8);
  EXPECT_EQ(status->GetContentHeight(), 8);
  status->AddLine(u"Rendering");
  status->AddLine(u"Done");
  status->LayoutContent();
  EXPECT_GT(status->GetContentWidth(), 8);
  EXPECT_GT(status->GetContentHeight(), 8);
  status->ClearLines();
  status->LayoutContent();
  EXPECT_EQ(status->GetContentHeight(), 8);
  // The host is declared after the window and is destroyed before it, so the window gives up its
  // controls and the host while all of them still exist.
  window.RemoveControls(true);
  window.SetHost(nullptr);
}

TEST_F(PlaceholderTest, DuplicatingGivesASecondPlaceholderWithTheSameTextOffsetBy80) {
  auto* first = new WindowPlaceholder(nullptr, u"Nothing to show");
  ASSERT_NE(first->GetNativeWindow(), nullptr);
  EXPECT_EQ(first->GetWindowId(), WindowPlaceholder::kWindowId);
  ASSERT_NE(first->GetLabel(), nullptr);
  EXPECT_EQ(first->GetLabel()->GetFontId(), WindowPlaceholder::kFontId);
  EXPECT_EQ(first->GetLabel()->GetText().ToUtf8(), "Nothing to show");
  EXPECT_EQ(first->GetDefaultControl(), static_cast<Control*>(first->GetRoot()));
  EXPECT_TRUE(first->IsCommandEnabled(0xF001));
  // A new window goes to the end of the registry, so the old count is also the index of the copy.
  const std::int32_t before = registry.GetWindowCount();
  first->OnWindowCommand(0xF001);
  ASSERT_EQ(registry.GetWindowCount(), before + 1);
  auto* copy = dynamic_cast<WindowPlaceholder*>(registry.GetWindow(before));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, first);
  EXPECT_EQ(copy->GetShownText().ToUtf8(), "Nothing to show");
  // The copy's window goes to the first one's client area moved 80 right and down.
  const RectInt a = first->GetClientRectScreen();
  RECT b{};
  ::GetWindowRect(Handle(*copy), &b);
  EXPECT_EQ(b.left - a.left, 80);
  EXPECT_EQ(b.top - a.top, 80);
  // The copy's outer window is as wide as the first one's client area, not as its outer window.
  EXPECT_EQ(b.right - b.left, a.right - a.left);
}

}  // namespace
}  // namespace QEL
