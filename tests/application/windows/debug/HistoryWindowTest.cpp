/*
 * Pushes steps into the document's own history and checks how the window lists them and the
 * records of a clicked one. Clicks are sent by hand through ControlNotifyAction, and the lists are
 * read back with Cell. The history owns the steps and may free them while the window still has
 * rows for them. The window learns of changes through messages, which one test cuts off for a
 * while to reach that state.
 */
#include "application/windows/debug/WindowDebugHistory.h"

#include "DeveloperFixture.h"
#include "library/core/Messages.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlGroup.h"

namespace QEL::test {
namespace {

class HistoryWindow : public DeveloperFixture {
 protected:
  // A step that snapshots the group, then moves it.
  void Edit(Node* group, const char16_t* label) {
    // The history takes over the raw pointer with the push, so nothing is deleted here. The
    // snapshot has to come before SetVector, or it would hold the new value.
    auto* step = new HistoryCommand(label);
    document->GetHistory()->PushUndo(step);
    step->AddSnapshot(group, u"Data Changed");
    group->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{1.0, 2.0, 3.0, 0.0});
  }
  // The row is not checked, so a test can also click beyond the list.
  static void Click(WindowDebugHistory& window, ControlList* list, std::int32_t row) {
    window.ControlNotifyAction(list, ListAction{ListNotification::kClick, row});
  }
  Node* Root() const { return Node::FromObject(document->GetRootNode()); }
};

TEST_F(HistoryWindow, ListsTheStepsNewestFirstAndTheRecordsOfAClickedStep) {
  Node* group = AddGroup(*document, Root(), Vector{});
  ASSERT_NE(group, nullptr);
  for (const char16_t* label : {u"First", u"Second", u"Third"}) Edit(group, label);
  {
    WindowDebugHistory window;
    ControlList& undo = *window.GetUndoList();
    ASSERT_EQ(undo.GetRowCount(), 3);
    EXPECT_EQ(window.GetRedoList()->GetRowCount(), 0);
    EXPECT_EQ(Utf8(Cell(undo, 0, 1)), "Third");
    // Just the order of the step numbers is compared: the newer step in row 0 has the higher one.
    EXPECT_GT(std::stoi(Utf8(Cell(undo, 0, 0))), std::stoi(Utf8(Cell(undo, 2, 0))));
    EXPECT_EQ(window.GetRecordsList()->GetRowCount(), 0);

    Click(window, &undo, 0);
    ControlList& records = *window.GetRecordsList();
    ASSERT_EQ(records.GetRowCount(), 1);
    EXPECT_EQ(Utf8(Cell(records, 0, 0)), "Data Changed");
    EXPECT_EQ(Utf8(Cell(records, 0, 1)), std::to_string(group->GetObjectId()));
    EXPECT_EQ(Utf8(Cell(records, 0, 2)), Utf8(group->GetName()));
    EXPECT_EQ(Utf8(Cell(records, 0, 4)), " YES ");
    EXPECT_EQ(Utf8(Cell(records, 0, 5)), "") << "a changed value has no kind flags";
    EXPECT_NE(Utf8(Cell(records, 0, 6)), "0");
    Click(window, &undo, 7);
    EXPECT_EQ(records.GetRowCount(), 0) << "a click on no row shows no step";
  }
  // The block has closed the first window, so the next one is built from the state after the undo:
  // three steps become two to undo and one to redo.
  document->GetHistory()->Undo();
  WindowDebugHistory window;
  EXPECT_EQ(window.GetUndoList()->GetRowCount(), 2);
  ASSERT_EQ(window.GetRedoList()->GetRowCount(), 1);
}

TEST_F(HistoryWindow, ARowWhoseStepWasFreedReadsNothingAndTheHistoryMessagesRefillTheLists) {
  Node* group = AddGroup(*document, Root(), Vector{});
  Edit(group, u"Move");
  WindowDebugHistory window;
  Click(window, window.GetUndoList(), 0);
  ASSERT_EQ(window.GetRecordsList()->GetRowCount(), 1);
  // The history frees the step before the window hears of it.
  services.messages = nullptr;
  document->GetHistory()->ClearUndo();
  // The dispatcher has to be back before the later push, which reaches the window by message.
  services.messages = dispatcher;
  ASSERT_EQ(window.GetUndoList()->GetRowCount(), 1);
  // This row still stands for a freed step. The click has to notice that the step is gone instead
  // of using it, and then shows no records.
  Click(window, window.GetUndoList(), 0);
  EXPECT_EQ(window.GetRecordsList()->GetRowCount(), 0);
  EXPECT_EQ(window.GetShownStep(), nullptr);
  // Sent by hand because the message of the clear itself was lost.
  window.OnMessage(MESSAGE_UI_WINDOW_HISTORY_REBUILD, 0);
  EXPECT_EQ(window.GetUndoList()->GetRowCount(), 0);

  Edit(group, u"Again");
  ASSERT_EQ(window.GetUndoList()->GetRowCount(), 1) << "the push told the window";
  EXPECT_EQ(Utf8(Cell(*window.GetUndoList(), 0, 1)), "Again");
}

TEST_F(HistoryWindow, ADeleteStepReadsCreateForTheRecordThatMakesTheObjectAgain) {
  Node* group = AddGroup(*document, Root(), Vector{});
  // The id is kept as text before the removal, so the group is not touched afterwards.
  const std::string id = std::to_string(group->GetObjectId());
  auto* step = new HistoryCommand(u"Delete");
  document->GetHistory()->PushUndo(step);
  // The removal writes its records into the step it is given. Undoing a deletion means making the
  // object again, hence the CREATE flag.
  document->GetClassLibrary()->RemoveObject(group, step);
  WindowDebugHistory window;
  Click(window, window.GetUndoList(), 0);
  ControlList& records = *window.GetRecordsList();
  std::int32_t created = 0;
  for (std::int32_t i = 0; i < records.GetRowCount(); ++i) {
    // The step may hold other records too, so these are skipped and exactly one has to match. Each
    // flag word brings its own trailing space.
    if (Utf8(Cell(records, i, 5)) != "CREATE ") continue;
    ++created;
    EXPECT_EQ(Utf8(Cell(records, i, 1)), id);
    EXPECT_EQ(Utf8(Cell(records, i, 2)), " --- ") << "the object is no longer in the document";
  }
  EXPECT_EQ(created, 1);
}

TEST_F(HistoryWindow, FlagWordsAndTheHalvesOfTheWindow) {
  // Kinds are bits that can be combined, and their words follow one another. Snapshot and
  // selection have no word, so they give an empty text.
  const struct {
    std::int32_t kind;
    const char* text;
  } flags[] = {{HistoryData::kSnapshot, ""},
               {HistoryData::kCreate, "CREATE "},
               {HistoryData::kDelete | HistoryData::kReplace, "DELETE REPLACE "},
               {0x8 | 0x10, "XFORM SHAPE "},
               {HistoryData::kSelection, ""}};
  for (const auto& flag : flags) EXPECT_EQ(Utf8(WindowDebugHistory::GetFlagsText(flag.kind)), flag.text);

  WindowDebugHistory window;
  window.OnSize(320, 240);
  // Each half of the 240 pixels is 120 high, of which the list gets 90.
  EXPECT_EQ(window.GetUndoList()->GetHeight(), 90);
  EXPECT_EQ(window.GetRecordsList()->GetHeight(), 90);
}

}  // namespace
}  // namespace QEL::test
