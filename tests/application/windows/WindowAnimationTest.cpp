/*
 * Drives the animation editor window and checks how its commands change the keys of animation
 * tracks. The fixture adds one node, lets the window collect the scene's tracks and keeps pointers
 * to two floating-point tracks of that node. The tests fill those tracks directly, select a track
 * or a key through the window, issue a command, and then read back the keys, the selection and the
 * undo count. Selection has to come after filling, because a selected key is a pointer taken from
 * the track.
 */
#include "application/windows/animation/WindowAnimation.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "WindowsFixture.h"
#include "application/windows/animation/AnimationViews.h"
#include "library/image/Bitmap.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "library/core/Messages.h"
#include "library/data/AnimationTrack.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/data/WindowHost.h"

namespace QEL::test {
namespace {

using Keys = std::vector<std::pair<std::int32_t, double>>;

class AnimationKeys : public WindowsFixture {
 protected:
  // The base class must run first, since adding a node needs the started library and its scene. A
  // failed assertion here skips the test body but not TearDown, which then deletes a null or
  // half-used window without harm.
  void SetUp() override {
    WindowsFixture::SetUp();
    node = AddGroup(u"Mover");
    ASSERT_NE(node, nullptr);
    window = new WindowAnimation(nullptr, false);
    window->CollectTracks();
    // Finds the node's first two float tracks in list order. The assignment goes to first while
    // that is still null and to second afterwards, and the loop ends once both are set. Entries of
    // other objects, entries without a track and tracks of other value types are passed over.
    for (std::int32_t i = 0; i < window->GetTracks().GetCount(); ++i) {
      const AnimationTrackEntry& entry = window->GetTracks()[i];
      if (entry.objectId != node->GetObjectId() || !entry.track) continue;
      if (entry.track->GetType() != AnimationTrack::ValueFloat64 && entry.track->GetType() != AnimationTrack::ValueFloat32)
        continue;
      (first ? second : first) = entry.track;
      if (second) break;
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
  }
  // The window is deleted before the base class shuts down the library it was built on.
  void TearDown() override {
    delete window;
    WindowsFixture::TearDown();
  }
  // Writes the keys straight into the track and not through the window, so filling adds no undo
  // step and the counts in the tests cover window commands only. Earlier keys are dropped first.
  static void Fill(AnimationTrack& track, const Keys& keys) {
    track.ClearKeys();
    for (const auto& k : keys) {
      AnimationKey key;
      key.frame = k.first;
      key.value = k.second;
      key.flags = WindowAnimation::kNewKeyFlags;
      track.SetKey(key);
    }
  }
  // Gives frame and value in the track's own key order, so comparing with a Keys list also checks
  // the sorting. Flags are left out.
  static Keys Read(const AnimationTrack& track) {
    Keys keys;
    for (std::int32_t i = 0; i < track.GetKeyCount(); ++i) keys.emplace_back(track.GetKey(i).frame, track.GetKey(i).value);
    return keys;
  }
  void SelectTrack(AnimationTrack* track) {
    window->SetSelection(AnimationSelection::kTrack, node->GetObjectId(), track, nullptr);
  }
  // The key pointer is fetched at the time of the call; after a track is refilled the key has to
  // be selected again.
  void SelectKey(AnimationTrack* track, std::int32_t index) {
    window->SetSelection(AnimationSelection::kKey, node->GetObjectId(), track, track->EditKey(index));
  }
  std::int32_t Steps() { return Scene().GetHistory()->GetUndoCount(); }

  Node* node = nullptr;
  WindowAnimation* window = nullptr;
  AnimationTrack* first = nullptr;
  AnimationTrack* second = nullptr;
};

TEST_F(AnimationKeys, ARightClickAddsASnappedKeyOnlyWithATrackSelected) {
  // With nothing selected there is no track to receive the key, so neither the keys nor the
  // history may change.
  window->AddInsertKey({12.7, 3.26});
  EXPECT_EQ(first->GetKeyCount(), 0);
  EXPECT_EQ(Steps(), 0);

  SelectTrack(first);
  // The click is snapped to a whole frame and to one decimal of value: 12.7 becomes frame 13 and
  // 3.26 becomes 3.3.
  window->AddInsertKey({12.7, 3.26});
  ASSERT_EQ(first->GetKeyCount(), 1);
  EXPECT_EQ(first->GetKey(0).frame, 13);
  EXPECT_NEAR(first->GetKey(0).value, 3.3, 1e-12);
  EXPECT_EQ(first->GetKey(0).flags, 12);
  EXPECT_EQ(window->GetSelection().kind, AnimationSelection::kKey);
  EXPECT_EQ(Steps(), 1);
  EXPECT_TRUE(Sent(MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD));

  // Insert mode takes the curve's value there, within the track's limits.
  Fill(*first, {{0, 0.0}, {20, 2.0}});
  SelectTrack(first);
  window->OnWindowCommand(WindowAnimation::kCommandInsertMode);
  ASSERT_TRUE(window->IsInsertMode());
  // Evaluated before the insertion, while only the keys at 0 and 20 shape the curve. The click at
  // 10.2 snaps to frame 10, and its height of 77.0 must play no part in the result.
  const double curve = first->Evaluate(10);
  window->AddInsertKey({10.2, 77.0});
  ASSERT_EQ(first->GetKeyCount(), 3);
  double expected = curve;
  if (expected < first->GetMinimum()) expected = first->GetMinimum();
  if (expected > first->GetMaximum()) expected = first->GetMaximum();
  EXPECT_DOUBLE_EQ(first->GetKey(1).value, expected);
}

TEST_F(AnimationKeys, DeleteTakesTheSelectedKeyThenTheWholeTrack) {
  Fill(*first, {{10, 1.0}, {20, 2.0}});
  SelectKey(first, 0);
  // Deleting the key at frame 10 moves the selection from the key to its track, which is why the
  // second call below clears all remaining keys. Each call is one undo step.
  window->EditDelete();
  EXPECT_EQ(Read(*first), (Keys{{20, 2.0}}));
  EXPECT_EQ(window->GetSelection().kind, AnimationSelection::kTrack);
  EXPECT_EQ(window->GetFrameValue()->GetInt32(), 0);
  window->EditDelete();
  EXPECT_EQ(first->GetKeyCount(), 0);
  EXPECT_EQ(window->GetSelection().kind, AnimationSelection::kTrack);
  EXPECT_EQ(Steps(), 2);
}

TEST_F(AnimationKeys, PasteAfterAndBeforeMoveTheClipboardOntoTheTargetsEnds) {
  struct Case {
    std::int32_t command;
    Keys target;
    Keys expected;
  };
  const Keys clipboard{{10, 5.0}, {20, 7.0}};
  // Paste after puts the clipboard's first key on the target's last: (10, 5) lands on (50, 2), a
  // shift of +40 frames and -3 in value, so (20, 7) becomes (60, 4). Paste before puts the
  // clipboard's last key on the target's first: (20, 7) lands on (0, 1), so (10, 5) becomes (-10,
  // -1). A plain paste keeps frames and values and merges by frame.
  for (const Case& c : {Case{WindowAnimation::kCommandPasteAfter, {{0, 0.0}, {50, 2.0}}, {{0, 0.0}, {50, 2.0}, {60, 4.0}}},
                        Case{WindowAnimation::kCommandPasteBefore, {{0, 1.0}, {30, 3.0}}, {{-10, -1.0}, {0, 1.0}, {30, 3.0}}},
                        Case{WindowAnimation::kCommandPaste, {{15, 9.0}}, {{10, 5.0}, {15, 9.0}, {20, 7.0}}}}) {
    Fill(*second, clipboard);
    SelectKey(second, 0);
    window->OnWindowCommand(WindowAnimation::kCommandCopy);
    ASSERT_NE(window->GetKeyClipboard(), nullptr);
    EXPECT_EQ(window->GetKeyClipboard()->GetKeyCount(), 2) << "a copy takes the whole track";
    Fill(*first, c.target);
    SelectTrack(first);
    // The history keeps growing over the cases, so each one is measured against its own starting
    // count.
    const std::int32_t before = Steps();
    window->OnWindowCommand(c.command);
    EXPECT_EQ(Read(*first), c.expected) << std::hex << c.command;
    EXPECT_EQ(Steps(), before + 1);
  }
  // Onto a track without keys, before and after paste nothing.
  first->ClearKeys();
  SelectTrack(first);
  const std::int32_t before = Steps();
  window->EditPaste(WindowAnimation::kPasteAfter);
  EXPECT_EQ(first->GetKeyCount(), 0);
  EXPECT_EQ(Steps(), before);
}

TEST_F(AnimationKeys, TheValueFieldsStopAKeyAtItsNeighboursAndShowThreeDecimals) {
  Fill(*first, {{10, 0.0}, {20, 1.0}, {30, 2.0}});
  SelectKey(first, 1);
  // Frame 35 lies past the next key at 30, so the key stops at 30 and may share that frame. The
  // value has no such neighbour limit and arrives as 4.5. One notification from the frame field
  // applies both fields.
  window->GetFrameValue()->SetInt32(35);
  window->GetKeyValue()->SetFloat64(4.5);
  auto* field = window->FindControl(0, WindowAnimation::kFrameEditId);
  ASSERT_NE(field, nullptr);
  window->ControlNotifyChange(field);
  EXPECT_EQ(first->GetKey(1).frame, 30);
  EXPECT_EQ(first->GetKey(1).value, 4.5);

  // The key is changed behind the window's back, and selecting it is what loads the fields:
  // -1.23456 is shown as -1.235.
  first->EditKey(0)->value = -1.23456;
  SelectKey(first, 0);
  EXPECT_DOUBLE_EQ(window->GetKeyValue()->GetFloat64(), -1.235);
  EXPECT_EQ(window->GetFrameValue()->GetInt32(), 10);
}

TEST_F(AnimationKeys, AKeyCommandIsOneUndoStepThatRestoresTheWholeContainer) {
  Fill(*first, {{10, 1.0}});
  Fill(*second, {{5, 3.0}});
  SelectTrack(first);
  window->AddInsertKey({40.0, 2.0});
  ASSERT_EQ(Steps(), 1);
  EXPECT_NE(Scene().GetHistory()->GetUndo(0)->GetLabel().ToUtf8().find("(Mover::"), std::string::npos);
  Scene().GetHistory()->Undo();
  // The undo puts back the container, so the tracks are collected anew and not read through first
  // and second. One key in each of two tracks shows that the added key is gone and the untouched
  // track survived.
  window->CollectTracks();
  std::vector<std::int32_t> counts;
  for (std::int32_t i = 0; i < window->GetTracks().GetCount(); ++i) {
    const AnimationTrackEntry& entry = window->GetTracks()[i];
    if (entry.objectId == node->GetObjectId() && entry.track->GetKeyCount() > 0)
      counts.push_back(entry.track->GetKeyCount());
  }
  EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 1}));

  // The document's own tracks change without a step.
  window->RecordAnimationChange(-1, first, WindowAnimation::kLabelAddKey);
  // The undo above already brought the count down to 0, so a 0 here means that nothing was
  // recorded.
  EXPECT_EQ(Scene().GetHistory()->GetUndoCount(), 0);
}

TEST_F(AnimationKeys, TheTreePaneStaysBetween80And480Pixels) {
  auto* gripper = window->FindControl(0, WindowAnimation::kGripperId);
  ASSERT_NE(gripper, nullptr);
  ListAction drag;
  // The row carries the distance dragged, not a position. From 80, a drag of 1000 would give 1080
  // and stops at 480; then -30 gives 450.
  drag.row = -1000;
  window->ControlNotifyAction(gripper, drag);
  EXPECT_EQ(window->GetTreeWidth(), 80);
  drag.row = 1000;
  window->ControlNotifyAction(gripper, drag);
  EXPECT_EQ(window->GetTreeWidth(), 480);
  drag.row = -30;
  window->ControlNotifyAction(gripper, drag);
  EXPECT_EQ(window->GetTreeWidth(), 450);
}

// The curve editor's place shows the views' background, not the base view's red.
TEST_F(AnimationKeys, TheCurveViewPaintsTheBackgroundColour) {
  auto* view = dynamic_cast<ControlAnimationView*>(window->FindControl(0, WindowAnimation::kViewId));
  ASSERT_NE(view, nullptr);
  window->Show(true);
  window->Redraw(u"test", Window::kRedrawAll);
  VirtualScreen::Pump();
  ASSERT_NE(view->GetBackBitmap(), nullptr);
  Color pixel;
  view->GetBackBitmap()->GetPixel(pixel, PointInt{5, 5});
  // Three channels within 0.01 of each other make a grey, which a red fill could not pass.
  EXPECT_LT(pixel.red, 0.6);
  EXPECT_NEAR(pixel.red, pixel.green, 0.01);
  EXPECT_NEAR(pixel.red, pixel.blue, 0.01);
}

TEST_F(AnimationKeys, EnableRulesFollowTheSelectionAndTheClipboard) {
  EXPECT_FALSE(window->IsCommandEnabled(WindowAnimation::kCommandDelete));
  EXPECT_FALSE(window->IsCommandEnabled(WindowAnimation::kCommandPaste));
  Fill(*first, {{10, 1.0}});
  SelectTrack(first);
  EXPECT_TRUE(window->IsCommandEnabled(WindowAnimation::kCommandCopy));
  EXPECT_FALSE(window->IsCommandEnabled(WindowAnimation::kCommandPaste));
  // The copy is what enables pasting; the selected track alone was not enough. The frame field
  // also needs a selected key, not just a track.
  window->EditCopy();
  EXPECT_TRUE(window->IsCommandEnabled(WindowAnimation::kCommandPasteAfter));
  EXPECT_FALSE(window->IsControlEnabled(window->FindControl(0, WindowAnimation::kFrameEditId)));
  SelectKey(first, 0);
  EXPECT_TRUE(window->IsControlEnabled(window->FindControl(0, WindowAnimation::kFrameEditId)));
  // A rebuild clears the selection and the fields.
  window->OnMessage(MESSAGE_UI_WINDOW_ANIMATION_REBUILD, 0);
  EXPECT_EQ(window->GetSelection().kind, AnimationSelection::kNothing);
  EXPECT_EQ(window->GetKeyValue()->GetFloat64(), 0.0);
}

}  // namespace
}  // namespace QEL::test
