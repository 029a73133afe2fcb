/*
 * Drives a view window whose content comes from a recording service instead of the real view
 * library. The fixture attaches the service before it builds the window inside a row group, so the
 * window gets its control from it, and later requests land in static lists and counters. The tests
 * then send messages, commands, focus changes and space mouse motion, and compare those records,
 * or the errors the fixture gathers, with what they expect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "library/core/Messages.h"
#include "library/gui/Control.h"
#include "library/gui/FrameGroup.h"
#include "library/gui/ViewWindowServices.h"
#include "library/gui/WindowView.h"

namespace QEL {
namespace {

// What the view library would host, recording what the view window asks of it.
struct Hosted {
  // The records are static because the service's methods are const and the tests read them without
  // holding a control. Static data outlives a test, so SetUp empties the lists and the redraw
  // count.
  static inline std::vector<std::int32_t> made;
  static inline std::vector<std::int32_t> motions;
  static inline std::vector<String> written;
  static inline std::int32_t redraws = 0;
  // Chooses what WriteRaycastImage reports. SetUp does not reset it; the one test that raises it
  // lowers it again before its second command.
  static inline bool writes = false;
};

class HostedView : public Control {
 public:
  explicit HostedView(Window* owner) : Control(owner) {}
  // Nothing is drawn, so the count is the number of times a redraw was asked for.
  void Redraw() override { ++Hosted::redraws; }
};

class HostedViews : public ViewWindowServices {
 public:
  Control* CreateView(Window* owner, std::int32_t viewIndex) const override {
    Hosted::made.push_back(viewIndex);
    return new HostedView(owner);
  }
  void OnSpaceMouseMotion(Control*, std::int32_t mode, const double (&)[6]) const override {
    Hosted::motions.push_back(mode);
  }
  bool WriteRaycastImage(Control*, const String& path) const override {
    Hosted::written.push_back(path);
    return Hosted::writes;
  }
  bool FrameObjects(Control*, bool) const override { return false; }
  void ResetView(Control*) const override {}
  void NavigateView(Control*, std::int32_t, const PointInt&, const PointInt&) const override {}
};

class ViewHosting : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Hosted::made.clear();
    Hosted::motions.clear();
    Hosted::written.clear();
    Hosted::redraws = 0;
    // This has to precede the new WindowView: the window's control is made by the attached
    // service.
    AttachViewWindowServices(&hosted);
    root = new FrameGroup(nullptr, Frame::kRow);
    services.root = root;
    view = new WindowView(root, 2, false);
    root->AddItem(view, 1.0);
    root->UpdateLimits();
    root->SetRect(RectInt{0, 0, 400, 300});
    VirtualScreen::Pump();
  }
  void TearDown() override {
    // The service is a member of this fixture and dies with it, so it is detached here, before the
    // group and its windows go.
    AttachViewWindowServices(nullptr);
    services.root = nullptr;
    root->DetachWindows();
    delete root;
    WindowFixture::TearDown();
  }

  HostedViews hosted;
  FrameGroup* root = nullptr;
  WindowView* view = nullptr;
};

TEST_F(ViewHosting, AViewWindowHostsOneViewOfItsIndexOverItsClientArea) {
  // Comparing the whole list also proves that layout and the pumped messages did not create a
  // second control.
  EXPECT_EQ(Hosted::made, std::vector<std::int32_t>{2});
  Control* control = view->GetViewControl();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetId(), WindowView::kViewControlId);
  EXPECT_EQ(control->GetWindow(), view);
  EXPECT_TRUE(control->GetStretch());
  const RectInt client = view->GetClientRect();
  EXPECT_EQ(control->GetX(), 0);
  EXPECT_EQ(control->GetWidth(), client.right - client.left);
  // The top edge is left open; wherever the control starts, it must reach the bottom of the client
  // area.
  EXPECT_EQ(control->GetY() + control->GetHeight(), client.bottom - client.top);
}

TEST_F(ViewHosting, AViewCopiesItselfInactiveDockedOrFloatingOverItself) {
  EXPECT_EQ(view->GetClassName(), String(u"WindowView"));
  EXPECT_EQ(view->GetClassId(), Window::kViewClassId);
  // Titles count from one while indexes count from zero: index 2 reads View (3), and index 1 below
  // reads View (2).
  EXPECT_EQ(view->GetTitle(), String(u"View (3)"));
  EXPECT_EQ(view->GetWindowId(), 17);
  EXPECT_EQ(view->GetMinWidth(), 340);
  EXPECT_EQ(view->GetMinHeight(), 120);
  EXPECT_EQ(view->GetMaxWidth(), -1);
  EXPECT_EQ(view->GetMaxHeight(), -1);
  EXPECT_TRUE(view->HasTitleBar());

  auto* active = new WindowView(root, 1, true);
  // A copy given a group is docked, one given null floats. The source is active, so an inactive
  // copy shows that this flag is not carried over.
  auto* docked = dynamic_cast<WindowView*>(active->CreateCopy(root));
  ASSERT_NE(docked, nullptr);
  EXPECT_TRUE(docked->IsDocked());
  EXPECT_EQ(docked->GetViewIndex(), 1);
  EXPECT_FALSE(docked->IsActive());
  EXPECT_EQ(docked->GetWindowId(), 17);

  auto* floating = dynamic_cast<WindowView*>(active->CreateCopy(nullptr));
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->IsFloating());
  EXPECT_EQ(floating->GetViewIndex(), 1);
  EXPECT_FALSE(floating->IsActive());
  EXPECT_EQ(floating->GetTitle(), String(u"View (2)"));
  const RectInt over = active->GetClientRectScreen();
  RECT placed{};
  GetWindowRect(Handle(*floating), &placed);
  // The floating copy's outer corner lies 80 pixels right of and below the source's client corner,
  // so it does not cover the source exactly.
  EXPECT_EQ(placed.left, over.left + 80);
  EXPECT_EQ(placed.top, over.top + 80);
  floating->Delete();
  docked->Delete();
  active->Delete();
}

TEST_F(ViewHosting, TheViewIsRedrawnOnRequestAndOnTheViewsUpdate) {
  const std::int32_t before = Hosted::redraws;
  view->RefreshViews();
  EXPECT_EQ(Hosted::redraws, before + 1);
  view->OnMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  EXPECT_EQ(Hosted::redraws, before + 2);
  // The neighbouring message number must leave the count alone, which ties the redraw to the one
  // message.
  view->OnMessage(MESSAGE_UI_VIEW_UPDATE + 1, 0);
  EXPECT_EQ(Hosted::redraws, before + 2);
}

TEST_F(ViewHosting, MotionFocusAndTheRaycastCommandReachTheView) {
  const double six[6] = {1, 0, 0, 0, 0, 0};
  view->OnSpaceMouseMotion(1, six);
  EXPECT_EQ(Hosted::motions, std::vector<std::int32_t>{1});
  view->OnFocusGot();
  EXPECT_EQ(services.GetLastActiveView(), view);

  Hosted::writes = true;
  view->OnWindowCommand(WindowView::kCommandRaycastImage);
  ASSERT_EQ(Hosted::written.size(), 1u);
  EXPECT_EQ(Hosted::written[0], String(u"ViewRaycast.tga"));
  EXPECT_TRUE(services.errors.empty());
  Hosted::writes = false;
  view->OnWindowCommand(WindowView::kCommandRaycastImage);
  ASSERT_EQ(services.errors.size(), 1u) << "a failed write is reported";
  EXPECT_NE(services.errors[0].ToUtf8().find("ViewRaycast.tga"), std::string::npos) << "naming the file";
}

TEST_F(ViewHosting, TheViewThatWasActiveDrawsAgainWhenAnotherTakesTheFocus) {
  auto* second = new WindowView(root, 3, false);
  root->AddItem(second, 1.0);
  root->UpdateLimits();
  root->SetRect(RectInt{0, 0, 800, 300});
  VirtualScreen::Pump();
  view->OnFocusGot();
  // Taken after the first view gained the focus, so the difference counts only the redraws of the
  // change of focus.
  const std::int32_t before = Hosted::redraws;
  second->OnFocusGot();
  EXPECT_EQ(services.GetLastActiveView(), second);
  // Both draw: the former loses its active border, the new one gains it.
  EXPECT_EQ(Hosted::redraws, before + 2);
  // Taking the focus again changes nothing to draw.
  second->OnFocusGot();
  EXPECT_EQ(Hosted::redraws, before + 2);
  // Losing the focus to a window that is no view draws the view again as well.
  second->OnFocusLost();
  EXPECT_EQ(Hosted::redraws, before + 3);
}

}  // namespace
}  // namespace QEL
