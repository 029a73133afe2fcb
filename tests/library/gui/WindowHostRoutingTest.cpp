/*
 * Checks the traffic between a window and the host bound to it: queries and notifications go from
 * control through window to host, while values and redraw requests come back. RecordingHost turns
 * each notification into a line of text, and ValueControl keeps the values and refreshes it
 * receives. Most tests run without a host as well as with one, since an unbound window must answer
 * with defaults and drop notifications. The binding is known on both sides, so the tests also
 * destroy either side first and check that the other lets go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "library/data/WindowHost.h"
#include "library/gui/Control.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

// Answers every query for attribute 7 the other way round from the defaults and records
// every notification.
struct RecordingHost : WindowHost {
  String GetClassName() const override { return u"RecordingHost"; }
  std::int32_t GetTemplateClassId() override { return templateClassId; }
  bool IsAttributeEnabled(std::int32_t id) override { return id != 7; }
  bool IsAttributeVisible(std::int32_t id) override { return id != 7; }
  bool IsAttributeChecked(std::int32_t id) override { return id == 7; }
  bool IsAttributeHighlighted(std::int32_t id, bool* partial) override {
    // Callers may pass null when they don't need the partial state, so it is written only if there
    // is a place for it.
    if (partial) *partial = id == 7;
    return id == 7;
  }
  bool GetListColumns(Control*) override { return true; }
  bool GetListRows(Control*) override { return true; }
  void OnGroupToggled(std::int32_t id) override { Log("group " + std::to_string(id)); }
  void RecordAttributesChange(std::int32_t id, String label) override { Log("record " + std::to_string(id) + " " + label.ToUtf8()); }
  void OnControlCommand(std::int32_t id, std::int32_t argument) override {
    Log("command " + std::to_string(id) + " " + std::to_string(argument));
  }
  void OnAttributesChanged(std::int32_t id) override { Log("changed " + std::to_string(id)); }
  void OnControlSelected(std::int32_t id, bool selected) override {
    Log("selected " + std::to_string(id) + " " + std::to_string(selected));
  }
  void OnControlAction(std::int32_t id, const ListAction& action) override {
    Log("action " + std::to_string(id) + " " + std::to_string(action.code) + " " + std::to_string(action.row));
  }
  void OnControlContextMenu(std::int32_t id, const PointInt* point) override {
    // A null point is logged as -1, which keeps it apart from a menu asked for at a real position.
    Log("menu " + std::to_string(id) + " " + std::to_string(point ? point->x : -1));
  }
  // The address is kept for comparison only, as the window may be in the middle of its
  // destruction.
  void OnWindowDetached(Window* window) override { detachedFrom.push_back(window); }
  void Log(const std::string& line) { log.push_back(line); }

  // The same class id as the controls bound to a template below; this match decides which controls
  // the host may set.
  std::int32_t templateClassId = 0x8000;
  std::vector<std::string> log;
  std::vector<Window*> detachedFrom;
};

struct ValueControl : Control {
  ValueControl(std::int32_t id, std::int32_t classId) : Control(ControlKind::Edit, nullptr, id, Binding(classId)) {}
  // Static because it runs while the arguments of the base constructor are made, before the object
  // exists.
  static ControlBinding Binding(std::int32_t classId) {
    ControlBinding binding;
    binding.classId = classId;
    return binding;
  }
  void SetValue(std::int64_t value) override { values.push_back(value); }
  void RefreshVisibility() override { ++refreshes; }
  void Relayout() override { ++relayouts; }
  std::vector<std::int64_t> values;
  int refreshes = 0;
  int relayouts = 0;
};

using HostRouting = WindowFixture;

TEST_F(HostRouting, QueriesGoToTheBoundHostByAttributeIdAndAnswerDefaultsWithoutOne) {
  Window window;
  ValueControl seven(7, 0x8000);
  ValueControl eight(8, 0x8000);
  RecordingHost host;
  struct Expected {
    bool bound;
    ValueControl* control;
    bool enabled, visible, checked, highlighted, partial, lists;
  };
  // Without a host, attribute 7 is enabled and visible and everything else is false. With the host
  // those answers are all reversed. Attribute 8 gets the defaults even from the host, except for
  // the lists, which it supplies for any control.
  const Expected rows[] = {
      {false, &seven, true, true, false, false, false, false},
      {true, &seven, false, false, true, true, true, true},
      {true, &eight, true, true, false, false, false, true},
  };
  for (const Expected& row : rows) {
    window.SetHost(row.bound ? &host : nullptr);
    // Reset for each row, so a true left by one query cannot pass for the answer to the next.
    bool partial = false;
    EXPECT_EQ(window.IsControlEnabled(row.control), row.enabled) << row.bound;
    EXPECT_EQ(window.IsControlVisible(row.control), row.visible) << row.bound;
    EXPECT_EQ(window.IsControlChecked(row.control), row.checked) << row.bound;
    EXPECT_EQ(window.IsControlHighlighted(row.control, &partial), row.highlighted) << row.bound;
    EXPECT_EQ(partial, row.partial) << row.bound;
    EXPECT_EQ(window.GetListColumns(row.control), row.lists) << row.bound;
    EXPECT_EQ(window.GetListRows(row.control), row.lists) << row.bound;
  }
}

TEST_F(HostRouting, NotificationsReachTheBoundHostAndAreDroppedWithoutOne) {
  Window window;
  ValueControl control(7, 0x8000);
  RecordingHost host;
  const PointInt point{12, 34};
  // The same calls run twice, first without a host, where they must leave no trace, and then with
  // one. The last call passes no control at all and arrives as "group -1".
  const auto Notify = [&] {
    window.ControlNotifyValue(&control, u"Radius");
    window.ControlNotifyCommand(&control, 3);
    window.ControlNotifyChange(&control);
    window.ControlNotifySelected(&control, true);
    window.ControlNotifyAction(&control, ListAction{ListAction::kMoveUp, 2});
    window.ControlNotifyContextMenu(&control, &point);
    window.ControlNotifyGroupToggled(&control);
    window.ControlNotifyGroupToggled(nullptr);
  };
  Notify();
  EXPECT_TRUE(host.log.empty());
  window.SetHost(&host);
  Notify();
  // In "action 7 3 2" the 3 is the code of kMoveUp and the 2 is the row; "menu 7 12" carries the x
  // of the point.
  EXPECT_EQ(host.log, (std::vector<std::string>{"record 7 Radius", "command 7 3", "changed 7", "selected 7 1",
                                                "action 7 3 2", "menu 7 12", "group 7", "group -1"}));
  EXPECT_TRUE(window.HasRedrawFlags(Window::kRedrawAll));
}

TEST_F(HostRouting, GroupTogglesRefreshAndRelayTheDefaultControlFirst) {
  Window window;
  auto* root = new ValueControl(1, 0);
  window.AddControl(root);
  // The refresh goes to the default control, so root has to be named as such besides being added.
  window.SetDefaultControl(root);
  RecordingHost host;
  window.SetHost(&host);
  host.SendGroupsChanged();
  EXPECT_EQ(root->refreshes, 1);
  EXPECT_EQ(root->relayouts, 1);
  EXPECT_EQ(host.log, std::vector<std::string>{"group -1"});
}

// Both controls share id 7 and differ in class id. The stranger's 11 and 12 are dropped because it
// is not the bound host. 13 and 14 come from the bound host and reach the template's control
// alone. 15 is set on the window itself and reaches only the control without a template. 16 comes
// from no host and is dropped.
TEST_F(HostRouting, OnlyTheBoundHostSetsValuesOfItsTemplatesControls) {
  Window window;
  auto* ofTemplate = new ValueControl(7, 0x8000);
  auto* plain = new ValueControl(7, 0);
  window.AddControl(ofTemplate);
  window.AddControl(plain);
  RecordingHost bound;
  RecordingHost stranger;
  window.SetHost(&bound);
  window.SetControlValueFrom(&stranger, 7, 11);
  stranger.SetControlValue(7, 12);
  EXPECT_TRUE(ofTemplate->values.empty());
  bound.SetControlValue(7, 13);
  window.SetControlValueFrom(&bound, 7, 14);
  window.SetControlValue(7, 15);
  EXPECT_EQ(ofTemplate->values, (std::vector<std::int64_t>{13, 14}));
  EXPECT_EQ(plain->values, std::vector<std::int64_t>{15});
  window.SetControlValueFrom(nullptr, 7, 16);
  EXPECT_EQ(ofTemplate->values.size(), 2u);
}

TEST_F(HostRouting, EitherSideGoingFirstLeavesTheOtherWithoutAPointer) {
  auto window = std::make_unique<Window>();
  {
    RecordingHost host;
    // This host leaves its scope while the window lives on, so its destruction has to clear the
    // window's pointer.
    window->SetHost(&host);
    EXPECT_EQ(host.GetWindow(), window.get());
  }
  EXPECT_EQ(window->GetHost(), nullptr);
  ValueControl control(7, 0x8000);
  // With the host gone, attribute 7 is enabled again, as by default; the destroyed host would have
  // said false.
  EXPECT_TRUE(window->IsControlEnabled(&control));

  RecordingHost host;
  window->SetHost(&host);
  // The address is saved before the reset just to compare it with what the host was told.
  Window* gone = window.get();
  window.reset();
  EXPECT_EQ(host.GetWindow(), nullptr);
  EXPECT_EQ(host.detachedFrom, std::vector<Window*>{gone});
  // Without a window the host's requests go nowhere.
  host.SetControlValue(7, 1);
  host.SendControlRedraw();
  host.SendGroupsChanged();
}

TEST_F(HostRouting, ARedrawRequestOfTheHostRepaintsTheWindowAtOnce) {
  Window window;
  ASSERT_TRUE(CreateFloating(window, 0, 0, 50, 50));
  // Works off the paints caused by creating the window, so they are not counted as the host's.
  VirtualScreen::Pump();
  RecordingHost host;
  window.SetHost(&host);
  const int before = VirtualScreen::PresentCount(Handle(window));
  host.SendControlRedraw();
  // There is no Pump between request and count, so the one extra present must have happened inside
  // the call.
  EXPECT_EQ(VirtualScreen::PresentCount(Handle(window)), before + 1);
}

TEST_F(HostRouting, CommandVisibilityIsAskedOfTheObjectTheAttributeManagerShows) {
  struct Shown : WindowHost {
    String GetClassName() const override { return u"Shown"; }
    bool IsCommandVisible(std::int32_t id, bool* visible) override {
      // False means that the host has no opinion, and the window then uses the default passed by
      // the caller.
      if (id != 0x2000) return false;
      *visible = false;
      return true;
    }
  };
  struct Services final : WindowServices {
    WindowHost* GetAttributeHost() const override { return shown; }
    WindowHost* shown = nullptr;
  };
  Shown shown;
  Services withHost;
  withHost.shown = &shown;
  // Stands in for the fixture's services during this test. The old ones return at the end, before
  // these local ones are destroyed.
  const WindowServices* previous = AttachWindowServices(&withHost);
  Window window;
  // The host's answer overrides the default of true for 0x2000. It says nothing about 0x2001, so
  // the result follows the default both ways.
  EXPECT_FALSE(window.IsCommandVisible(0x2000, true));
  EXPECT_TRUE(window.IsCommandVisible(0x2001, true));
  EXPECT_FALSE(window.IsCommandVisible(0x2001, false));
  AttachWindowServices(previous);
}

}  // namespace
}  // namespace QEL
