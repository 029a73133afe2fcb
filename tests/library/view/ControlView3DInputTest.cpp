/*
 * Feeds mouse, key, wheel, focus and six-axis input straight into a view control and checks
 * whether it ends as a view move, a tool call, a context menu or nothing. Gestures are short
 * strings that Run turns into handler calls, while the modifier keys are set on a virtual screen,
 * since the handlers get 0 for their flags. The recording view keeps moves, menus and cursor and
 * the recording tool keeps its calls, so a case can compare both sides of that routing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewFixture.h"
#include "platform/win32/ui/Messages.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

class ViewInput : public ViewTest {
 protected:
  void SetUp() override {
    // The virtual screen is reached through static calls and outlives a fixture, so it is reset
    // before the base set-up runs on it.
    VirtualScreen::Reset();
    ViewTest::SetUp();
  }
  void TearDown() override {
    // Runs even when a test stops early at an ASSERT, so no held modifier reaches the next test.
    Hold(false, false);
    ViewTest::TearDown();
  }
  static void Hold(bool alt, bool shift) {
    VirtualScreen::Key(VK_LMENU, alt);
    VirtualScreen::Key(VK_LSHIFT, shift);
    VirtualScreen::Pump();
  }
  // One gesture: A and S hold Alt and Shift for the events after them, a lets both go; L, R
  // and M press, l, r and m release the buttons; v moves by (10, 0); k presses and releases a
  // key.
  static void Run(RecordingView& control, const std::string& events) {
    // Modifiers and pointer start anew with each call, the pointer at (100, 100). The button state
    // lives in the control and does carry over, so "L" followed by "lM" in a second call is one
    // continued gesture.
    bool alt = false, shift = false;
    PointInt at{100, 100};
    for (char e : events) {
      switch (e) {
        // The assignment inside the argument updates the local state as well as passing it on, so
        // "AS" ends with both keys held.
        case 'A': Hold(alt = true, shift); break;
        case 'S': Hold(alt, shift = true); break;
        case 'a': Hold(alt = false, shift = false); break;
        case 'L': control.OnMouseLButtonDown(0, at); break;
        case 'l': control.OnMouseLButtonUp(0, at); break;
        case 'R': control.OnMouseRButtonDown(0, at); break;
        case 'r': control.OnMouseRButtonUp(0, at); break;
        case 'M': control.OnMouseMButtonDown(0, at); break;
        case 'm': control.OnMouseMButtonUp(0, at); break;
        case 'v':
          // The position changes before the event is sent, so the first v arrives at (110, 100)
          // and a drag begun at the press sees a delta of (10, 0).
          at.x += 10;
          control.OnMouseMove(0, at);
          break;
        case 'k':
          control.OnKeyDown('X', 0, false);
          control.OnKeyUp('X', false, 'X');
          break;
        default: break;
      }
    }
    // Only the keys are let go here. A string that ends in mid-drag leaves the control in that
    // drag, which is what the checks on pressed button and mode rely on.
    Hold(false, false);
  }
};

TEST_F(ViewInput, PressesReleasesAndMovesFollowTheStateMachine) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::string events;
    // Expected after the last event: the button still held (0 none, 1 left, 2 middle, 3 right) and
    // the navigation mode, 0 when no drag is moving the view.
    std::int32_t pressed, mode;
    std::vector<std::string> toolCalls;
    std::vector<RecordingView::Move> moves;
    // -100: never set.
    std::int32_t cursor;
  } cases[] = {
      {"Alt + left pans", ViewGeometry::kFront, "ALv", 1, 1, {}, {{'p', 10, 0}}, 153},
      {"a right press and release during an Alt + left drag are ignored", ViewGeometry::kFront, "ALRrv", 1, 1, {},
       {{'p', 10, 0}}, 153},
      {"the left release ends the drag", ViewGeometry::kFront, "ALRrlv", 0, 0, {"move"}, {}, 7},
      {"a plain left drag goes to the tool", ViewGeometry::kFront, "Lvl", 0, 0, {"left down", "move", "left up"}, {},
       7},
      {"Alt + middle in a Front view starts no mode", ViewGeometry::kFront, "AMav", 2, 0, {"move"}, {}, -100},
      {"and its release goes to the tool", ViewGeometry::kFront, "AMavm", 0, 0, {"move", "middle up"}, {}, -100},
      {"Alt + middle rotates an Ortho-Ball view", ViewGeometry::kOrthoBall, "AMv", 2, 3, {}, {{'r', 10, 0}}, 155},
      {"Alt + Shift + middle rotates an Orbit view as well", ViewGeometry::kOrbit, "ASMv", 2, 3, {}, {{'r', 10, 0}},
       155},
      {"Alt + right zooms a Top view", ViewGeometry::kTop, "ARv", 3, 6, {}, {{'z', 10, 0}}, 154},
      {"Alt + right in an empty view starts nothing", ViewGeometry::kEmpty, "ARv", 3, 0, {"move"}, {}, 7},
      {"a plain right click never reaches the tool", ViewGeometry::kFront, "Rvr", 0, 0, {"move"}, {}, -100},
      {"a key during an Alt drag does not reach the tool", ViewGeometry::kFront, "ALk", 1, 1, {}, {}, 153},
      {"a key without a drag does", ViewGeometry::kFront, "k", 0, 0, {"key down", "key up"}, {}, 7},
      {"a plain middle drag goes to the tool", ViewGeometry::kSide, "Mvm", 0, 0,
       {"middle down", "move", "middle up"}, {}, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetKind(c.kind);
    // A new tool and control for each case keep an unfinished drag out of the next one. The tool
    // lives only for this round, so the fixture's own tool is put back at the end of the loop
    // body.
    RecordingTool fresh;
    document.tools.SetCurrentTool(&fresh, false);
    RecordingView control;
    control.UseDocumentView(0);
    control.SetRect(0, 0, 320, 240);
    // The pointer arrives before it presses.
    control.OnMouseMove(0, PointInt{100, 100});
    // Drops whatever the arriving pointer told the tool, so the expected lists begin with the
    // gesture itself.
    fresh.calls.clear();
    Run(control, c.events);
    EXPECT_EQ(control.GetPressedButton(), c.pressed);
    EXPECT_EQ(control.GetNavigationMode(), c.mode);
    EXPECT_EQ(fresh.calls, c.toolCalls);
    EXPECT_EQ(control.moves, c.moves);
    EXPECT_EQ(control.cursor, c.cursor);
    document.tools.SetCurrentTool(&tool, false);
  }
}

TEST_F(ViewInput, ThePressThatStartsAToolActionNamesItsButton) {
  Run(view, "L");
  EXPECT_EQ(document.GetAttributes()->GetInt32(ControlView3D::kToolButtonId), 0);
  // Goes on from the string before: l ends the left action, M starts the next, and the attribute
  // changes from 0 for left to 1 for middle.
  Run(view, "lM");
  EXPECT_EQ(document.GetAttributes()->GetInt32(ControlView3D::kToolButtonId), 1);
}

TEST_F(ViewInput, APlainRightClickOpensTheContextMenuAtItsScreenPoint) {
  // An offset of (30, 40) sets client and screen points apart, so a menu opened at the raw (100,
  // 100) would fail below.
  view.SetRect(30, 40, 320, 240);
  Run(view, "Rr");
  ASSERT_EQ(view.menus.size(), 1u);
  const RectInt screen = view.GetScreenRect();
  EXPECT_EQ(view.menus[0].x, screen.left + 100);
  EXPECT_EQ(view.menus[0].y, screen.top + 100);
  Run(view, "ARrv");
  EXPECT_EQ(view.menus.size(), 1u) << "a zoom drag's release opens no menu";
}

// The halving is an integer division that cuts towards zero: 3 gives -3 / 2 = -1, not -2, and -1
// gives 0, which is still passed on as a zoom. An empty view makes no move, yet the handler
// reports the wheel as handled.
TEST_F(ViewInput, TheWheelZoomsOrDolliesByHalfTheNegatedDelta) {
  struct Case {
    std::int32_t kind;
    std::int32_t delta;
    std::vector<RecordingView::Move> moves;
  } cases[] = {
      {ViewGeometry::kFront, 120, {{'z', 0, -60}}}, {ViewGeometry::kFront, -1, {{'z', 0, 0}}},
      {ViewGeometry::kOrbit, -240, {{'z', 0, 120}}}, {ViewGeometry::kTop, 3, {{'z', 0, -1}}},
      {ViewGeometry::kEmpty, 120, {}},
  };
  for (const Case& c : cases) {
    SetKind(c.kind);
    RecordingView control;
    control.UseDocumentView(0);
    EXPECT_TRUE(control.OnMouseWheel(0, PointInt{5, 5}, c.delta));
    EXPECT_EQ(control.moves, c.moves) << c.kind << " " << c.delta;
  }
}

TEST_F(ViewInput, TheToolHearsOfTheLostFocusAndAnswersTheDefaultCursor) {
  view.OnKillFocus(nullptr);
  EXPECT_EQ(tool.calls, std::vector<std::string>{"focus lost"});
  // The id -1 asks for the default cursor, which the view takes from the tool, here 42. The Alt
  // drag then sets 153 over it.
  tool.cursor = 42;
  view.SetCursorId(-1);
  EXPECT_EQ(view.cursor, 42);
  Run(view, "AL");
  EXPECT_EQ(view.cursor, 153);
}

TEST_F(ViewInput, SixAxisMotionMovesTheViewInEveryModeAndNeverReachesTheTools) {
  SetKind(ViewGeometry::kFront);
  Values().SetVector(CustomDataView::kCenterId, Vector{0, 0, 0, 1});
  const double six[6] = {0.1, 0, 0, 0, 0, 0};
  for (std::int32_t mode : {0, 1, 2, 3}) {
    // Read anew in each round because the moves add up on the same record. Only the direction of
    // the step is checked, not its size.
    const double before = Values().GetVector(CustomDataView::kCenterId).x;
    view.OnSpaceMouseMotion(mode, six);
    EXPECT_GT(Values().GetVector(CustomDataView::kCenterId).x, before) << mode;
  }
  EXPECT_EQ(document.tools.GetSpaceMouseMotionCount(), 0) << "the settings page routes the tool modes";
}

TEST_F(ViewInput, TheRubberBandIsOrderedFromItsAnchor) {
  // The pointer ends left of the anchor and below it, so x has to be swapped (10 to 50) while y is
  // already in order (60 to 80).
  view.rubberBandAnchor = PointInt{50, 60};
  view.UpdateRubberBand(PointInt{10, 80});
  EXPECT_EQ(view.rubberBand.left, 10);
  EXPECT_EQ(view.rubberBand.right, 50);
  EXPECT_EQ(view.rubberBand.top, 60);
  EXPECT_EQ(view.rubberBand.bottom, 80);
}

}  // namespace
}  // namespace QEL::test
