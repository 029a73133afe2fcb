/*
 * Drives the timeline tool bar as a user would and checks what it leaves behind in the document. A
 * test writes the play range and current frame into the scene's attributes, then sends a command
 * id, a control notification, a key press or a message to the bar. The outcome is read back from
 * those same attributes, from the bar's controls, from the log of sent messages and from the undo
 * history. Since the log keeps growing, tests clear it right before the action they watch. A
 * derived fixture adds an audio system, written sound files and queued file dialog answers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "WindowsFixture.h"
#include "application/AudioSystem.h"
#include "application/CommandHandler.h"
#include "application/KeyboardManager.h"
#include "application/Shortcut.h"
#include "application/windows/LayoutWindowMakers.h"
#include "application/windows/WindowProjectSettings.h"
#include "application/windows/WindowToolBarTimeline.h"
#include "application/windows/WindowToolBarTools.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/LayoutWindows.h"
#include "support/WaveFiles.h"

namespace QEL::test {
namespace {

using Bar = WindowToolBarTimeline;

// The two int32 ends serve as frames and range bounds. The distance between them does not fit in
// an int32, so they expose stepping or searching that computes in 32 bits.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class TimelineBar : public WindowsFixture {
 protected:
  DataContainer& Attributes() { return *Scene().GetAttributes(); }
  // Writes straight into the attributes, so nothing orders or clamps the values. The step test
  // relies on this to start from frame 150 in a range of 1 to 100.
  void SetTime(std::int32_t frame, std::int32_t start, std::int32_t end) {
    Attributes().SetInt32(DocumentScene::kPlayStartId, start);
    Attributes().SetInt32(DocumentScene::kPlayEndId, end);
    Attributes().SetInt32(DocumentScene::kCurrentFrameId, frame);
  }
  std::int32_t Frame() { return Scene().GetCurrentFrame(); }
  std::int32_t Icon(const Bar& bar, std::int32_t commandId) const {
    const ControlButton* button = bar.GetButton(commandId);
    // A missing button yields -2, which matches none of the icons expected here, so the comparison
    // fails instead of the test reading through a null pointer.
    return button ? button->GetIconId() : -2;
  }
  // A selected group keyed on its transform at each of the frames.
  Node* KeyedGroup(const std::vector<std::int32_t>& frames) {
    Node* group = AddGroup(u"Keyed");
    // Keying works on the selection, so the group has to be selected before the loop. With an
    // empty list the group is left selected but without keys.
    Select(group);
    for (const std::int32_t frame : frames) {
      // Keys land on the current frame, so the frame moves first. The last keyed frame stays
      // current afterwards, which is why tests with keys set their own frame before they act.
      Attributes().SetInt32(DocumentScene::kCurrentFrameId, frame);
      Scene().KeySelectedTransforms();
    }
    return group;
  }
  std::int32_t CountNamed(const char16_t* name) {
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < Objects().GetObjectCount(); ++i) {
      // The comparison adds 0 or 1, so the sum is the number of objects with that name.
      count += Objects().GetObject(i)->GetName() == String(name);
    }
    return count;
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
  static String Text(const std::string& text) { return String::FromUtf8(text.c_str()); }
};

// Compares a control's position and size as one value, so a layout row fails with a single
// readable message.
struct Placed {
  std::int32_t x, y, width, height;
  bool operator==(const Placed&) const = default;
};
// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type. A failure then prints a place as "14,1 702x28".
void PrintTo(const Placed& p, std::ostream* out) { *out << p.x << "," << p.y << " " << p.width << "x" << p.height; }
Placed PlaceOf(const Control* control) {
  // A null control gives all zeros, a place that no row of the layout test expects.
  return control ? Placed{control->GetX(), control->GetY(), control->GetWidth(), control->GetHeight()} : Placed{};
}

TEST_F(TimelineBar, IsTheLayoutsFocusableTimelineWindowOfItsContext) {
  Bar bar(nullptr);
  EXPECT_EQ(bar.GetClassId(), 0x930);
  EXPECT_EQ(bar.GetClassName(), String(u"WindowToolBarTimeline"));
  EXPECT_EQ(bar.GetTitle(), String(u"Timeline"));
  EXPECT_EQ(bar.GetMinWidth(), 800);
  EXPECT_EQ(bar.GetMinHeight(), 54);
  EXPECT_EQ(bar.GetMaxWidth(), -1);
  EXPECT_EQ(bar.GetMaxHeight(), 54);
  EXPECT_TRUE(bar.IsFocusEnabled());
  EXPECT_EQ(FindOpenWindowByContext(0x34), &bar);

  // The makers must be registered before a window can be made from its class id. The made window
  // is a second bar, owned by the pointer, while the first one is still open.
  RegisterLayoutWindowMakers();
  std::unique_ptr<Window> made(MakeLayoutWindow(0x930, nullptr, 0));
  EXPECT_NE(dynamic_cast<Bar*>(made.get()), nullptr);
}

TEST_F(TimelineBar, BuildsItsSixteenControlsInOrderWithTheirBindings) {
  Bar bar(nullptr);
  // One row for each control in building order. The icon is compared for buttons alone; the other
  // rows carry -1 as a filler.
  struct Expected {
    std::int32_t type, id, component, stringClass, icon;
  };
  std::vector<Expected> expected{{0, 0x1000, 0, 0x930, -1}, {Control::kTypeTimeBar, 0x1010, 0, 0x930, -1}};
  // Icons and commands pair up by index and the icons are not in numeric order: entry 8 gives
  // 0xD030 the icon 0x21A, entry 9 gives 0xD020 the icon 0x219. Changing one array means changing
  // the other.
  const std::int32_t icons[] = {0x210, 0x211, 0x212, 0x213, 0x214, 0x215, 0x216, 0x217, 0x21A, 0x219, 0x21B};
  const std::int32_t commands[] = {0xD000, 0xD001, 0xD002, 0xD003, 0xD010, 0xD011,
                                   0xD012, 0xD013, 0xD030, 0xD020, 0xD040};
  for (int i = 0; i < 11; ++i) expected.push_back({Control::kTypeButton, commands[i], -1, 0x34, icons[i]});
  // These three rows bring the table to 2 + 11 + 3 = 16, the count asserted next.
  for (const std::int32_t id : {0x1810, 0x1820, 0x1800}) expected.push_back({Control::kTypeEdit, id, -1, 0xA00, -1});

  // Has to stop the test on failure, because the loop below indexes both the bar and the table up
  // to 15.
  ASSERT_EQ(bar.GetControlCount(), 16);
  const AttributeTemplate* documentTemplate = DocumentScene::GetAttributeTemplate();
  ASSERT_NE(documentTemplate, nullptr);
  for (std::int32_t i = 0; i < 16; ++i) {
    const Control* control = bar.GetControl(i);
    const Expected& row = expected[i];
    EXPECT_EQ(control->GetControlType(), row.type) << i;
    EXPECT_EQ(control->GetId(), row.id) << i;
    EXPECT_EQ(control->GetComponent(), row.component) << i;
    EXPECT_EQ(control->GetStringClassId(), row.stringClass) << i;
    if (row.type == Control::kTypeButton) {
      EXPECT_EQ(static_cast<const ControlButton*>(control)->GetIconId(), row.icon) << std::hex << row.id;
      EXPECT_EQ(bar.GetButton(row.id), control);
    }
    if (row.type == Control::kTypeEdit) {
      const auto* field = static_cast<const ControlEdit*>(control);
      // Comparing pointers shows that the field is bound to the document's own value and not to a
      // copy, so a change through the field is a change to the scene.
      EXPECT_EQ(field->GetData(0), Attributes().Find(row.id)) << std::hex << row.id;
      // Without this check two null pointers would satisfy the comparison above.
      EXPECT_NE(field->GetData(0), nullptr);
      EXPECT_EQ(field->GetDescriptor(), documentTemplate->FindDescriptor(row.id));
      EXPECT_EQ(field->GetButtonKind(), ControlEdit::kButtonSpin);
      EXPECT_EQ(field->GetEditType(), ControlEdit::kTypeTime);
      EXPECT_EQ(bar.GetField(row.id), control);
    }
  }
  EXPECT_EQ(bar.GetButton(0xD010)->GetText(), String(u"Play"));
  EXPECT_TRUE(bar.IsControlEnabled(bar.GetButton(0xD013)));
}

TEST_F(TimelineBar, LaysOutTwoRowsWithTheRangeBarBetweenTheSceneFields) {
  Bar bar(nullptr);
  struct Row {
    std::int32_t width;
    Placed ruler, frame, start, range, end, firstButton, lastButton;
  };
  // Widths beyond the bar's minimum go to the ruler and the range bar, and the rest keeps its
  // distance from the right edge. The ruler is the width less 98 (702 and 1102), the range bar the
  // width less 506 (294 and 694). Eleven buttons of 30 pixels start at the width less 330 (470 and
  // 870).
  for (const Row& row : {Row{800, {14, 1, 702, 28}, {720, 5, 78, 20}, {14, 31, 78, 20}, {94, 31, 294, 20},
                             {390, 31, 78, 20}, {470, 31, 28, 20}, {770, 31, 28, 20}},
                         Row{1200, {14, 1, 1102, 28}, {1120, 5, 78, 20}, {14, 31, 78, 20}, {94, 31, 694, 20},
                             {790, 31, 78, 20}, {870, 31, 28, 20}, {1170, 31, 28, 20}}}) {
    bar.OnSize(row.width, 54);
    EXPECT_EQ(PlaceOf(bar.GetRuler()), row.ruler) << row.width;
    EXPECT_EQ(PlaceOf(bar.GetField(0x1800)), row.frame) << row.width;
    EXPECT_EQ(PlaceOf(bar.GetField(0x1810)), row.start) << row.width;
    EXPECT_EQ(PlaceOf(bar.GetRangeBar()), row.range) << row.width;
    EXPECT_EQ(PlaceOf(bar.GetField(0x1820)), row.end) << row.width;
    EXPECT_EQ(PlaceOf(bar.GetButton(0xD000)), row.firstButton) << row.width;
    EXPECT_EQ(PlaceOf(bar.GetButton(0xD040)), row.lastButton) << row.width;
    // The buttons follow one another 30 pixels apart in their building order.
    EXPECT_EQ(bar.GetButton(0xD030)->GetX(), row.width - 90);
    EXPECT_EQ(bar.GetButton(0xD020)->GetX(), row.width - 60);
  }
  // The drag rectangle ends at 11, just left of the controls, which start at column 14.
  EXPECT_EQ(bar.GetDragRect().right, 11);
  // Narrower than the bar can be, nothing gets a negative size.
  bar.OnSize(300, 54);
  // At 300 pixels the range bar would come to 300 - 506 = -206 and is held at 0, while the ruler
  // still gets 300 - 98 = 202.
  EXPECT_EQ(bar.GetRangeBar()->GetWidth(), 0);
  EXPECT_EQ(bar.GetRuler()->GetWidth(), 202);
}

TEST_F(TimelineBar, StepsReachBothEndsOfThePlayRangeAndWrapOnlyFromThem) {
  Bar bar(nullptr);
  struct Row {
    std::int32_t frame, start, end, previous, next;
  };
  // Inside the range a step moves one frame, and from an end it wraps to the other end. From
  // outside, a step forwards goes to the start and one backwards to the end. The reversed range
  // 100 to 1 follows the same rule: frame 50 counts as outside, so forwards gives 100 and
  // backwards gives 1.
  for (const Row& row : {Row{2, 1, 100, 1, 3}, Row{1, 1, 100, 100, 2}, Row{99, 1, 100, 98, 100},
                         Row{100, 1, 100, 99, 1}, Row{50, 50, 50, 50, 50},
                         // A frame outside the range steps into it.
                         Row{150, 1, 100, 100, 1}, Row{-5, 1, 100, 100, 1},
                         // Ranges read from a file: the int32 ends and reversed bounds.
                         Row{kMax, 0, kMax, kMax - 1, 0}, Row{kMin, kMin, kMax, kMax, kMin + 1},
                         Row{50, 100, 1, 1, 100}}) {
    for (const bool forwards : {false, true}) {
      // Set anew for both directions, because the first command has already moved the frame.
      SetTime(row.frame, row.start, row.end);
      log.sent.clear();
      bar.OnWindowCommand(forwards ? 0xD011 : 0xD002);
      EXPECT_EQ(Frame(), forwards ? row.next : row.previous) << row.frame << " in " << row.start << "-" << row.end;
      EXPECT_TRUE(Sent(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE));
    }
  }
  // The frame lies strictly between the ends, so both jumps have to move it.
  SetTime(30, 10, 40);
  bar.OnWindowCommand(0xD000);
  EXPECT_EQ(Frame(), 10);
  bar.OnWindowCommand(0xD013);
  EXPECT_EQ(Frame(), 40);
}

TEST_F(TimelineBar, KeyJumpsFindTheNearestKeyOfTheSelectionWithinThePlayRange) {
  Bar bar(nullptr);
  // The key at 40000 is there for the last two rows: searching forwards from 150 does not reach
  // it, and searching backwards from 45000 passes over it to 150.
  KeyedGroup({5, 30, 150, 40000});
  struct Row {
    std::int32_t command, frame, end, expected;
  };
  // The rows with frame 30 differ in the range end: up to 100 the key at 150 is out of reach and
  // the frame stays, up to 200 it is found. Frame 5 going back and frame 3 going back stay put
  // too, as no earlier key exists.
  for (const Row& row : {Row{0xD012, 1, 100, 5}, Row{0xD012, 5, 100, 30}, Row{0xD012, 30, 100, 30},
                         Row{0xD012, 30, 200, 150}, Row{0xD001, 30, 100, 5}, Row{0xD001, 100, 100, 30},
                         Row{0xD001, 5, 100, 5}, Row{0xD001, 3, 100, 3},
                         // No search looks past frame 36000.
                         Row{0xD012, 150, 50000, 150}, Row{0xD001, 45000, 50000, 150}}) {
    SetTime(row.frame, 1, row.end);
    log.sent.clear();
    bar.OnWindowCommand(row.command);
    EXPECT_EQ(Frame(), row.expected) << std::hex << row.command << std::dec << " from " << row.frame;
    EXPECT_TRUE(Sent(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE)) << "sent also when no key is found";
  }
  EXPECT_TRUE(bar.HasKeyAt(30));
  EXPECT_FALSE(bar.HasKeyAt(31));
  // The group and its keys stay in the scene; dropping the selection alone makes the same frame
  // report no key.
  Objects().DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
  EXPECT_FALSE(bar.HasKeyAt(30));
  SetTime(1, 1, 100);
  bar.OnWindowCommand(0xD012);
  EXPECT_EQ(Frame(), 1) << "keys of objects not selected do not count";
}

TEST_F(TimelineBar, KeySearchesOverTheWidestRangesEndPromptly) {
  Bar bar(nullptr);
  KeyedGroup({7});
  // There is no clock in this test. A search that visited the frames of the widest range one at a
  // time would go through about four billion of them and show up as a run that does not end.
  for (const auto& [frame, start, end] : {std::tuple{kMax, kMin, kMax}, std::tuple{kMin, kMin, kMax},
                                          std::tuple{kMax, 0, kMax}, std::tuple{-5, kMin, -1}}) {
    for (const std::int32_t command : {0xD001, 0xD012}) {
      SetTime(frame, start, end);
      bar.OnWindowCommand(command);
      // The key at 7 is reached when it lies in the range and on the side the command searches.
      // From the largest frame, going back finds 7 and going forwards stays. In the range ending
      // at -1 neither direction finds it.
      const bool reaches = start <= 7 && end >= 7 && (command == 0xD001 ? frame > 7 : frame < 7);
      EXPECT_EQ(Frame(), reaches ? 7 : frame) << frame << " " << std::hex << command;
    }
  }
}

TEST_F(TimelineBar, PlayButtonsWriteThePlayStateAndShowItWithoutABroadcast) {
  Bar bar(nullptr);
  struct Row {
    std::int32_t press, state, backwardsIcon, forwardsIcon;
  };
  // The rows build on one another, each press starting from the state the last one left. Pressing
  // the active direction stops, as from 1 to 0, while pressing the opposite one switches at once,
  // as from -1 to 1. The button of the active direction shows 0x218.
  for (const Row& row : {Row{0xD010, 1, 0x213, 0x218}, Row{0xD010, 0, 0x213, 0x214}, Row{0xD003, -1, 0x218, 0x214},
                         Row{0xD010, 1, 0x213, 0x218}, Row{0xD003, -1, 0x218, 0x214}, Row{0xD003, 0, 0x213, 0x214}}) {
    log.sent.clear();
    bar.ControlNotifyCommand(bar.GetButton(row.press), -1);
    EXPECT_EQ(Scene().GetPlayState(), row.state) << std::hex << row.press;
    EXPECT_EQ(Icon(bar, 0xD003), row.backwardsIcon) << row.state;
    EXPECT_EQ(Icon(bar, 0xD010), row.forwardsIcon) << row.state;
    EXPECT_EQ(bar.IsControlChecked(bar.GetButton(0xD003)), row.state == -1);
    EXPECT_EQ(bar.IsControlChecked(bar.GetButton(0xD010)), row.state == 1);
    EXPECT_FALSE(Sent(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE));
  }
  // The checked look follows the state at every paint, however it was set.
  Attributes().SetInt32(DocumentScene::kPlayStateId, -1);
  EXPECT_TRUE(bar.IsControlChecked(bar.GetButton(0xD003)));
  // The checked look was already right without a message, whereas the icon is read after a
  // rebuild.
  bar.OnMessage(MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, 0);
  EXPECT_EQ(Icon(bar, 0xD003), 0x218);
  // A play state of another kind reads as stopped.
  Attributes().SetString(DocumentScene::kPlayStateId, u"playing");
  bar.OnWindowCommand(0xD010);
  EXPECT_EQ(Scene().GetPlayState(), 1);
}

TEST_F(TimelineBar, SpaceKAndDeleteReachTheBarThroughItsShortcuts) {
  Bar bar(nullptr);
  KeyedGroup({});
  // The focus goes to a different window on purpose, so the keys can reach the bar through its
  // shortcuts and not through the focus.
  WindowToolBarTools focused(nullptr, WindowToolBar::kVertical);
  library.keyboard->SetFocusWindow(&focused);
  library.keyboard->OnKeyDown(kKeySpace, -1, false);
  EXPECT_EQ(Scene().GetPlayState(), 1);
  library.keyboard->OnKeyDown(KeyCodeOf('K'), -1, false);
  // The count of 1 also shows that starting to play left no undo step; the one step comes from K.
  // Delete then adds the second.
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), 1);
  library.keyboard->OnKeyDown(kKeyDelete, -1, false);
  EXPECT_EQ(CountNamed(u"Keyed"), 0);
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), 2);
  // The focus is given up before the local window goes out of scope, so the keyboard manager is
  // not left pointing at it.
  library.keyboard->SetFocusWindow(nullptr);
}

TEST_F(TimelineBar, AutomaticKeysToggleTheDocumentModeAndItsIcon) {
  Bar bar(nullptr);
  for (const bool on : {true, false, true}) {
    bar.OnWindowCommand(0xD020);
    EXPECT_EQ(Scene().IsAutoKeyOn(), on);
    EXPECT_EQ(Icon(bar, 0xD020), on ? 0x21C : 0x219);
    EXPECT_EQ(bar.IsControlChecked(bar.GetButton(0xD020)), on);
  }
  // Three toggles leave the history empty, so the mode is not something a user can undo.
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), 0);
  // The loop ended with the mode on. A bar built now has to take its icon from the document, as it
  // has seen no toggle itself.
  Bar rebuilt(nullptr);
  EXPECT_EQ(Icon(rebuilt, 0xD020), 0x21C);
}

TEST_F(TimelineBar, EachRecordingOfKeysIsOneUndoStep) {
  Bar bar(nullptr);
  Node* group = KeyedGroup({});
  DataContainer* xform = group->GetXFormAttributes();
  ASSERT_NE(xform, nullptr);
  // The frame is chosen before the recording, since that is where the keys go. Frames 1 and 50
  // become the two steps that are undone below.
  bar.GoToFrame(1);
  bar.OnWindowCommand(0xD030);
  bar.GoToFrame(50);
  xform->SetVector(Node::kTranslationId, Vector{5.0, 0.0, 0.0, 0.0});
  log.sent.clear();
  bar.OnWindowCommand(0xD030);
  EXPECT_TRUE(Sent(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE));

  ManagerHistory& history = *Scene().GetHistory();
  ASSERT_EQ(history.GetUndoCount(), 2);
  EXPECT_EQ(history.GetUndo(0)->GetLabel(), String(u"Record Keys"));
  // One recording keys all four transform values, even though the translation alone was changed.
  for (const std::int32_t id : {Node::kTranslationId, Node::kRotationId, Node::kScaleId, Node::kShearId}) {
    EXPECT_TRUE(xform->Find(id)->HasKeyAt(1) && xform->Find(id)->HasKeyAt(50)) << std::hex << id;
  }
  history.Undo();
  // The container is fetched again after each undo, so the checks do not read through a pointer
  // taken before it.
  xform = group->GetXFormAttributes();
  EXPECT_TRUE(xform->Find(Node::kTranslationId)->HasKeyAt(1));
  EXPECT_FALSE(xform->Find(Node::kTranslationId)->HasKeyAt(50));
  history.Undo();
  xform = group->GetXFormAttributes();
  EXPECT_FALSE(xform->Find(Node::kTranslationId)->HasKeyAt(1));

  // Nothing to key pushes nothing: only the root selected, or nothing at all.
  Select(Scene().GetRootNode());
  bar.OnWindowCommand(0xD030);
  Objects().DeselectAll(ClassLibrary::kSelectionNodes, nullptr);
  bar.OnWindowCommand(0xD030);
  // Both steps were undone above, so a recording that pushed an empty step would turn this 0 into
  // 1 or 2.
  EXPECT_EQ(history.GetUndoCount(), 0);
}

TEST_F(TimelineBar, FieldChangesKeepTheRangesOrderedAndShowTheTypedFrame) {
  Bar bar(nullptr);
  Node* group = KeyedGroup({});
  bar.GoToFrame(1);
  bar.OnWindowCommand(0xD030);
  bar.GoToFrame(50);
  group->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{5.0, 0.0, 0.0, 0.0});
  bar.OnWindowCommand(0xD030);

  ControlEdit* current = bar.GetField(DocumentScene::kCurrentFrameId);
  // Writing through the field's data changes the document value itself, as typing would. The
  // notification that follows is what makes the bar act on it.
  current->GetData(0)->SetInt32(25);
  bar.ControlNotifyChange(current);
  EXPECT_EQ(Frame(), 25);
  const double x = group->GetXFormAttributes()->GetVector(Node::kTranslationId).x;
  // Keys of 0 at frame 1 and 5 at frame 50 surround frame 25, so a value strictly between them
  // shows that the scene was evaluated there. The exact value depends on the curve and is left
  // open.
  EXPECT_GT(x, 0.0);
  EXPECT_LT(x, 5.0);

  ControlEdit* end = bar.GetField(DocumentScene::kSceneEndId);
  end->GetData(0)->SetInt32(20);
  log.sent.clear();
  bar.ControlNotifyChange(end);
  // Ending the scene at 20 pulls the play end down to 20 and then the current frame from 25 to 20.
  EXPECT_EQ(Scene().GetPlayEndFrame(), 20);
  EXPECT_EQ(Frame(), 20);
  EXPECT_TRUE(Sent(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE));
  // The ruler moved the frame itself; the bar only orders the ranges around it.
  Attributes().SetInt32(DocumentScene::kCurrentFrameId, 90);
  bar.ControlNotifyChange(bar.GetRuler());
  EXPECT_EQ(Frame(), 20);
}

TEST_F(TimelineBar, RebuildsRebindTheFieldsWhileUpdatesKeepThem) {
  Bar bar(nullptr);
  ControlEdit* before = bar.GetField(DocumentScene::kSceneStartId);
  bar.OnMessage(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, 0);
  bar.OnMessage(MESSAGE_UI_UPDATE, 0);
  // The same pointer shows that update messages leave the controls in place. A rebuild may replace
  // them, so fields are looked up again after one.
  EXPECT_EQ(bar.GetField(DocumentScene::kSceneStartId), before);

  // With this value cleared a rebuild still has to make all sixteen controls, leaving just the
  // frame field without data.
  Attributes().FindAny(DocumentScene::kCurrentFrameId)->Clear();
  for (const std::int32_t message : {MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD, MESSAGE_UI_REBUILD}) {
    bar.OnMessage(message, 0);
    ASSERT_EQ(bar.GetControlCount(), 16);
    EXPECT_EQ(bar.GetField(DocumentScene::kSceneStartId)->GetData(0), Attributes().Find(DocumentScene::kSceneStartId));
    EXPECT_EQ(bar.GetField(DocumentScene::kCurrentFrameId)->GetData(0), nullptr) << "a missing value binds nothing";
  }
  // Opens a second document. The attributes read below are then those of the new scene, and the
  // bar must have followed without a message from the test.
  CommandHandler::ExecuteCommand(0x1000);
  ASSERT_EQ(library.documents.GetCount(), 2);
  EXPECT_EQ(bar.GetField(DocumentScene::kSceneEndId)->GetData(0), Attributes().Find(DocumentScene::kSceneEndId))
      << "a new document is shown by the bar";
  EXPECT_NE(bar.GetField(DocumentScene::kCurrentFrameId)->GetData(0), nullptr);
}

class TimelineAudio : public TimelineBar {
 protected:
  void SetUp() override {
    // The driver has to be chosen before the audio system is initialised. SDL's dummy driver needs
    // no sound device, so the tests also run on machines without one.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TimelineBar::SetUp();
    ASSERT_NE(library.audio, nullptr);
    library.audio->Init(nullptr);
  }
  void TearDown() override {
    // GoogleTest runs this even after a failed assertion in SetUp, when there may be no audio
    // system. The release comes before the base fixture takes the library down.
    if (library.audio) library.audio->Release();
    TimelineBar::TearDown();
  }
  std::string Wave(const std::string& name) {
    const std::string path = Path(name);
    EXPECT_TRUE(QEL::Test::WriteWaveFile(path, 44100, 2, 16, QEL::Test::SquareWave(44100, 2, 1000, 100)));
    return path;
  }
  // Must be called before the action that opens the dialog. Each byte becomes one UTF-16 unit,
  // which keeps ASCII paths intact.
  static void Answer(const std::string& path) { CFileDialog::QueueAnswer(std::u16string(path.begin(), path.end())); }
};

TEST_F(TimelineAudio, ALoadedFileSwitchesRealTimeOnAndShowsOnTheButton) {
  Bar bar(nullptr);
  EXPECT_EQ(Icon(bar, 0xD040), 0x21B);
  const std::string tone = Wave("tone.wav");
  Answer(tone);
  log.sent.clear();
  bar.OnWindowCommand(0xD040);
  EXPECT_EQ(Scene().GetAudioFile(), Text(tone));
  EXPECT_TRUE(Scene().IsRealTimeOn());
  EXPECT_TRUE(library.audio->IsAudioAvailable());
  EXPECT_EQ(Icon(bar, 0xD040), 0x21D);
  EXPECT_TRUE(Sent(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE));
  // Choosing a sound changes the document but adds no undo step.
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), 0);

  // Playing with audio loaded runs it; both directions of play keep the file.
  bar.OnWindowCommand(0xD010);
  // Counting the press above, the play state goes through 1, -1, 1 and finally 0, because the last
  // press repeats the active direction.
  bar.OnWindowCommand(0xD003);
  bar.OnWindowCommand(0xD010);
  bar.OnWindowCommand(0xD010);
  EXPECT_EQ(Scene().GetPlayState(), 0);

  // A cancelled choice changes nothing.
  Answer("");
  bar.OnWindowCommand(0xD040);
  EXPECT_EQ(Scene().GetAudioFile(), Text(tone));
  EXPECT_EQ(Icon(bar, 0xD040), 0x21D);
}

TEST_F(TimelineAudio, AFileThatCannotBeLoadedStaysStoredAndShowsNotLoaded) {
  Bar bar(nullptr);
  const std::string broken = Path("broken.wav");
  {
    // The block closes the file before the bar opens it, so the text is on disk in full.
    std::FILE* file = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a sound", file);
    std::fclose(file);
  }
  Answer(broken);
  bar.OnWindowCommand(0xD040);
  EXPECT_EQ(Scene().GetAudioFile(), Text(broken));
  EXPECT_FALSE(library.audio->IsAudioAvailable());
  // The path was stored, yet the icon is still 0x21B: the button shows whether a sound is loaded,
  // not whether a path is set.
  EXPECT_EQ(Icon(bar, 0xD040), 0x21B);
  // A stored path of another kind starts the chooser nowhere in particular.
  Attributes().SetInt32(DocumentScene::kAudioFileId, 7);
  Answer("");
  bar.OnWindowCommand(0xD040);
  EXPECT_EQ(Icon(bar, 0xD040), 0x21B);
}

// The project settings' own file button is the other way to choose the sound: it stores the
// path and decodes the file as the bar's button does.
TEST_F(TimelineAudio, AFileChosenInTheProjectSettingsIsStoredAndDecoded) {
  WindowProjectSettings settings;
  // The row needs a laid out window, since the click below is aimed at the rectangle of its file
  // button.
  settings.SetSize(400, 900);
  Control* found = nullptr;
  for (std::int32_t i = 0; i < settings.GetControlCount() && !found; ++i) {
    Control* control = settings.GetControl(i);
    // The id alone is not enough, as another control of the row could carry it too. The cast picks
    // the edit field and the loop ends at the first one.
    if (control->GetId() == DocumentScene::kAudioFileId && dynamic_cast<ControlEdit*>(control)) found = control;
  }
  auto* edit = static_cast<ControlEdit*>(found);
  ASSERT_NE(edit, nullptr);
  const RectInt button = edit->GetBrowseRect();
  ASSERT_GT(button.right, button.left) << "the row has a file button";
  // The button's rectangle is in the window's coordinates while the mouse handlers take points
  // local to the control. A button from 300 to 320 in a control at 100 is therefore pressed at 310
  // - 100 = 210.
  const PointInt at{(button.left + button.right) / 2 - edit->GetX(), (button.top + button.bottom) / 2 - edit->GetY()};
  const std::string tone = Wave("chosen.wav");
  Answer(tone);
  edit->OnMouseLButtonDown(0, at);
  edit->OnMouseLButtonUp(0, at);
  EXPECT_EQ(Scene().GetAudioFile(), Text(tone));
  EXPECT_TRUE(Scene().IsRealTimeOn());
  ASSERT_NE(library.audio->GetWaveform(), nullptr);
  // A level above zero shows that samples were decoded and not merely that the path was stored.
  EXPECT_GT(library.audio->GetWaveformLevel(0.0, 30.0), 0.0);
}

}  // namespace
}  // namespace QEL::test
