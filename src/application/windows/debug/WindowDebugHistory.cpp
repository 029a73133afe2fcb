/*
 * Fills three lists on demand: two with the steps of the current document's history, one with the
 * records inside a clicked step. The lists are filled through GetListColumns and GetListRows, and
 * FillSteps notes the sequence numbers behind the rows as it writes them. A click turns its row
 * back into such a number, ShowCommand stores it and refills the records list, and FillRecords
 * looks the step up afresh. History messages refill the three lists, and the window holds no step
 * pointer between calls.
 */
#include "application/windows/debug/WindowDebugHistory.h"

#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/HistoryData.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/ListRow.h"

namespace QEL {

namespace {

constexpr std::int32_t kTitleString = 0x10F0;

ManagerHistory* CurrentHistory() {
  Document* document = Services().GetCurrentDocument();
  return document ? document->GetHistory() : nullptr;
}

String YesOrNot(bool yes) { return yes ? String(u" YES ") : String(u" --- "); }

String Decimal(std::int64_t value) { return String::FromIntDefault(static_cast<std::int32_t>(value)); }

}  // namespace

// The bits are tested one by one and may combine: kind 0x5 gives "CREATE REPLACE " with its
// trailing blank. Zero gives an empty text, and bits above 0x10 add nothing.
String WindowDebugHistory::GetFlagsText(std::int32_t kind) {
  String text;
  if (kind & 0x1) text = text + String(u"CREATE ");
  if (kind & 0x2) text = text + String(u"DELETE ");
  if (kind & 0x4) text = text + String(u"REPLACE ");
  if (kind & 0x8) text = text + String(u"XFORM ");
  if (kind & 0x10) text = text + String(u"SHAPE ");
  return text;
}

// Searches the undo steps and then the redo steps, since undo and redo move a step from one side
// to the other. The history is fetched again on each call, so after a change of document the
// number is looked up in the new one.
HistoryCommand* WindowDebugHistory::FindStep(std::int32_t sequenceNumber) {
  ManagerHistory* history = CurrentHistory();
  if (!history || sequenceNumber == kNoStep) return nullptr;
  for (std::int32_t i = 0; i < history->GetUndoCount(); ++i) {
    if (HistoryCommand* step = history->GetUndo(i); step && step->GetSequenceNumber() == sequenceNumber) return step;
  }
  for (std::int32_t i = 0; i < history->GetRedoCount(); ++i) {
    if (HistoryCommand* step = history->GetRedo(i); step && step->GetSequenceNumber() == sequenceNumber) return step;
  }
  return nullptr;
}

WindowDebugHistory::WindowDebugHistory() : WindowDeveloper(kTitleString, 320, 240, -1, -1) {
  BuildControls();
  Open(860, 700);
}

void WindowDebugHistory::BuildControls() {
  undoFrame = AddFrame(kUndoFrameId);
  undoList = AddList(undoFrame, kUndoListId, false);
  redoFrame = AddFrame(kRedoFrameId);
  redoList = AddList(redoFrame, kRedoListId, false);
  recordsFrame = AddFrame(kRecordsFrameId);
  recordsList = AddList(recordsFrame, kRecordsListId, false);
}

// Keeps the number and not the pointer, so the step may be freed after this call. With kNoStep
// stored, FindStep answers null and the records list stays empty.
void WindowDebugHistory::ShowCommand(const HistoryCommand* step) {
  shownStep = step ? step->GetSequenceNumber() : kNoStep;
  Refill(recordsList);
}

bool WindowDebugHistory::GetListColumns(Control* control) {
  if (control == undoList || control == redoList) {
    auto* list = static_cast<ControlList*>(control);
    // The old columns go first, or a second request would add the same three again.
    list->RemoveAllColumns();
    AddListColumn(list, u"ID", 60);
    AddListColumn(list, u"Description", 240);
    AddListColumn(list, u"Size", 80);
    return true;
  }
  if (control == recordsList) {
    recordsList->RemoveAllColumns();
    AddListColumn(recordsList, u"Description", 200);
    AddListColumn(recordsList, u"Class ID", 80);
    AddListColumn(recordsList, u"Class Name", 140);
    AddListColumn(recordsList, u"Source", 60);
    AddListColumn(recordsList, u"Copy", 60);
    AddListColumn(recordsList, u"Flags", 120);
    AddListColumn(recordsList, u"Size", 100);
    return true;
  }
  return Window::GetListColumns(control);
}

// ControlNotifyAction reads the number for row n from steps[n], so rows and numbers must be added
// in step. A null step takes neither, and the array is emptied before each fill.
void WindowDebugHistory::FillSteps(ControlList* list, bool undo) {
  Array<std::int32_t>& steps = undo ? undoSteps : redoSteps;
  steps.Clear();
  ManagerHistory* history = CurrentHistory();
  const std::int32_t count = !history ? 0 : undo ? history->GetUndoCount() : history->GetRedoCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const HistoryCommand* step = undo ? history->GetUndo(i) : history->GetRedo(i);
    if (!step) continue;
    ListRow* row = list->NewRow();
    if (!row || row->cells.GetCount() < 3) continue;
    steps.Add(step->GetSequenceNumber());
    row->cells[0].text = Decimal(step->GetSequenceNumber());
    row->cells[1].text = step->GetLabel();
    row->cells[2].text = Decimal(step->GetMemorySize());
  }
}

// The step is looked up by number on each fill. When it is gone the function adds no row, which is
// how a freed step disappears from the list.
void WindowDebugHistory::FillRecords() {
  const HistoryCommand* step = GetShownStep();
  if (!step) return;
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
  for (std::int32_t i = 0; i < step->GetDataCount(); ++i) {
    const HistoryData* record = step->GetData(i);
    if (!record) continue;
    ListRow* row = recordsList->NewRow();
    if (!row || row->cells.GetCount() < 7) continue;
    // Negative ids are not looked up. If the class library no longer finds the object, the id
    // still shows but the class name becomes " --- ".
    const BaseClass* object = objects && record->objectId >= 0 ? objects->FindObject(record->objectId) : nullptr;
    row->cells[0].text = record->label;
    row->cells[1].text = Decimal(record->objectId);
    row->cells[2].text = object ? object->GetName() : String(u" --- ");
    row->cells[3].text = YesOrNot(record->liveTree != nullptr);
    row->cells[4].text = YesOrNot(record->savedTree != nullptr);
    row->cells[5].text = GetFlagsText(record->kind);
    // The size is that of the saved tree; a record without one shows 0.
    row->cells[6].text = Decimal(record->savedTree ? record->savedTree->GetMemorySize() : 0);
  }
}

bool WindowDebugHistory::GetListRows(Control* control) {
  if (control == undoList || control == redoList) {
    FillSteps(static_cast<ControlList*>(control), control == undoList);
  } else if (control == recordsList) {
    FillRecords();
  } else {
    return Window::GetListRows(control);
  }
  control->Relayout();
  return true;
}

void WindowDebugHistory::ControlNotifyAction(Control* control, const ListAction& action) {
  if (action.code != ListNotification::kClick || (control != undoList && control != redoList)) return;
  const Array<std::int32_t>& steps = control == undoList ? undoSteps : redoSteps;
  const std::int32_t row = action.row;
  // A row outside the noted numbers, such as -1, passes null and so empties the records list.
  ShowCommand(row >= 0 && row < steps.GetCount() ? FindStep(steps[row]) : nullptr);
}

void WindowDebugHistory::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_WINDOW_HISTORY_REBUILD:
    case MESSAGE_UI_WINDOW_HISTORY_UPDATE:
      // Undo, redo and trimming free steps: the lists follow the history, and a shown
      // step that is gone shows nothing.
      Refill(undoList);
      Refill(redoList);
      Refill(recordsList);
      // An update keeps the layout and just redraws; the two rebuild messages lay the window out
      // again.
      if (id == MESSAGE_UI_WINDOW_HISTORY_UPDATE) {
        Redraw(u"WindowDebugHistory::MessageHandler", 16);
      } else {
        Relayout();
      }
      break;
    case MESSAGE_UI_UPDATE:
      Redraw(u"WindowDebugHistory::MessageHandler", 16);
      break;
    default:
      break;
  }
}

void WindowDebugHistory::OnSize(std::int32_t width, std::int32_t height) {
  // Half the height less 30: a height of 700 gives lists of 320, with the records frame starting
  // at 350. The lists are sized before the frames are placed, because PlaceFrame takes over the
  // height a frame has.
  const std::int32_t listHeight = height / 2 - 30;
  for (ControlList* list : {undoList, redoList, recordsList}) {
    if (list) list->SetHeight(listHeight);
  }
  PlaceFrame(undoFrame, 0, 0, width / 2);
  PlaceFrame(redoFrame, width / 2, 0, width / 2);
  PlaceFrame(recordsFrame, 0, height / 2, width);
  Window::OnSize(width, height);
}

}  // namespace QEL
