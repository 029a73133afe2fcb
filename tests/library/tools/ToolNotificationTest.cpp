/*
 * Checks what the tools tell the rest of the program: which window messages a step sends, in which
 * order, and when it opens an undo step. Mouse drags and space-mouse motion act on one selected
 * cube, and the fixture's log records the messages as they pass. Two things are replaced for the
 * tests, the access to the document's modified flag and, in the last test, the window services;
 * both are put back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ToolFixture.h"
#include "library/core/Messages.h"
#include "library/gui/Window.h"
#include "library/gui/WindowServices.h"

namespace QEL::test {
namespace {

// File-level state, since the two access functions below have no other place to keep it. SetUp
// resets it for each test.
bool modifiedFlag = false;
bool IsModified(const Document*) { return modifiedFlag; }
void SetModified(Document*, bool value) { modifiedFlag = value; }

class ToolNotification : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    SetDocumentModifiedAccess(IsModified, SetModified);
    modifiedFlag = false;
    cube = AddCube(Vector{0, 0, 0, 1});
    Select({cube});
  }
  void TearDown() override {
    SetDocumentModifiedAccess(nullptr, nullptr);
    ToolTest::TearDown();
  }
  std::vector<std::int32_t> Ids() const {
    std::vector<std::int32_t> ids;
    for (const auto& message : log.messages) ids.push_back(message.first);
    return ids;
  }
  Node* cube = nullptr;
};

TEST_F(ToolNotification, EveryDragStepTellsTheWindowsInOrderAndTheTitleOnlyOnce) {
  Use<ToolMove>(0x4120);
  Paint();
  const PointInt at = PixelOf(DocumentValues().GetVector(0x1550));
  view.OnMouseMove(0, at);
  view.OnMouseLButtonDown(0, at);
  // Drops the messages of selecting, painting and pressing, so that only the two moves are
  // counted.
  log.messages.clear();
  view.OnMouseMove(0, PointInt{at.x + 3, at.y});
  view.OnMouseMove(0, PointInt{at.x + 6, at.y});
  const std::vector<std::int32_t> ids = Ids();
  // The first move sets the modified flag and updates the title; the second finds the flag already
  // set.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), MESSAGE_UI_TITLEBAR_UPDATE), 1);
  EXPECT_TRUE(modifiedFlag);
  // Only the end of the log is fixed, in this order. Other messages may come before it.
  const std::vector<std::int32_t> tail = {MESSAGE_DOCUMENT_CHANGED, MESSAGE_UI_VIEW_UPDATE, MESSAGE_UI_WINDOW_ANIMATION_UPDATE,
                                          MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, MESSAGE_UI_MANAGER_TOOLS_UPDATE};
  ASSERT_GE(ids.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), ids.end() - tail.size())) << ::testing::PrintToString(ids);
  view.OnMouseLButtonUp(0, PointInt{at.x + 6, at.y});
}

TEST_F(ToolNotification, TheSpaceMouseMovesTheSelectionInOneUndoStepPerBurst) {
  auto* move = Use<ToolMove>(0x4120);
  const std::int32_t steps = History().GetUndoCount();
  const double motion[6] = {0.5, 0.25, 0, 0, 0, 0};
  // Two equal motions add up to 2 * 0.5 = 1 in X and 2 * 0.25 = 0.5 in Y, yet share one undo step.
  document.tools.OnSpaceMouseMotion(2, motion);
  document.tools.OnSpaceMouseMotion(2, motion);
  EXPECT_NEAR(Translation(cube).x, 1.0, 1e-9);
  EXPECT_NEAR(Translation(cube).y, 0.5, 1e-9);
  EXPECT_EQ(History().GetUndoCount(), steps + 1);
  EXPECT_EQ(NewestLabel(), move->GetName());
  EXPECT_NEAR(move->GetLevel2Attributes()->GetFloat64(ToolMove::kOffsetXId), 1.0, 1e-9);
  document.tools.OnSpaceMouseMotion(1, motion);
  EXPECT_NEAR(Translation(cube).x, 1.0, 1e-9) << "mode 1 moves the view, not the selection";

  auto* rotate = Use<ToolRotate>(0x4130);
  // The last of the six values turns about Z, and 1.0 gives 90 degrees. The cube's X axis then
  // points along Y.
  const double turn[6] = {0, 0, 0, 0, 0, 1.0};
  document.tools.OnSpaceMouseMotion(3, turn);
  EXPECT_EQ(History().GetUndoCount(), steps + 2);
  EXPECT_NEAR(rotate->GetLevel2Attributes()->GetFloat64(ToolRotate::kAngleZId), 90.0, 1e-9);
  EXPECT_NEAR(ToolMath::Column(cube->GetWorldRotationMatrix(), 0).y, 1.0, 1e-9);
  History().Undo();
  EXPECT_NEAR(ToolMath::Column(cube->GetWorldRotationMatrix(), 0).x, 1.0, 1e-9);
}

// A space-mouse step tells the windows only while a view window is active.
TEST_F(ToolNotification, TheSpaceMouseTellsTheWindowsOnlyWithAnActiveView) {
  struct WithView final : WindowServices {
    Window* GetLastActiveView() const override { return view; }
    Window* view = nullptr;
  };
  Window viewWindow;
  WithView services;
  // The services live on this test's stack, so the previous ones must be attached again before it
  // returns.
  const WindowServices* previous = AttachWindowServices(&services);
  Use<ToolMove>(0x4120);
  const double motion[6] = {0.5, 0, 0, 0, 0, 0};
  for (const bool active : {false, true}) {
    services.view = active ? &viewWindow : nullptr;
    log.messages.clear();
    document.tools.OnSpaceMouseMotion(2, motion);
    const std::vector<std::int32_t> ids = Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), MESSAGE_UI_MANAGER_TOOLS_UPDATE), active ? 1 : 0) << active;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE), active ? 1 : 0) << active;
  }
  AttachWindowServices(previous);
}

}  // namespace
}  // namespace QEL::test
