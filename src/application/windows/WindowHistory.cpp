/*
 * Fills two framed lists, undo above redo, from the history of the current document. BuildControls
 * makes the panel, frames and lists, and GetListColumns and GetListRows supply the contents of
 * whichever list they are asked about. OnMessage throws the controls away and builds them again on
 * a rebuild message, but only repaints on an update message. The window keeps no copy of the
 * history and looks it up each time rows are requested, so without a document the lists are simply
 * empty.
 */
#include "application/windows/WindowHistory.h"

#include <new>

#include "application/Shortcut.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/ListRow.h"

namespace QEL {

namespace {

ManagerHistory* CurrentHistory() {
  Document* document = Services().GetCurrentDocument();
  return document ? document->GetHistory() : nullptr;
}

}  // namespace

WindowHistory::WindowHistory() {
  title = GetString(kTitleId);
  SetHasTitleBar(false);
  SetSizeLimits(320, 240, 640, -1);
  BuildControls(false);
  CreateTopLevel(kPlaceInWorkArea, title, RectInt{100, 100, 480, 600}, kClassId, false, false);
  Redraw(u"WindowHistory", kRedrawAll);
  RegisterOpenWindow(this);
}

WindowHistory::~WindowHistory() { UnregisterOpenWindow(this); }

// The area is read while the old panel still exists. The member pointers are cleared right after
// RemoveControls, so none of them refers to a removed control if an allocation further down fails.
void WindowHistory::BuildControls(bool rebuild) {
  const RectInt area = rebuild && panel ? GetClientArea() : RectInt{0, 0, 256, 256};
  RemoveControls(false);
  GetSelectedControls().Clear();
  panel = nullptr;
  undoFrame = redoFrame = nullptr;
  undoList = redoList = nullptr;
  panel = new (std::nothrow) ControlGroup(this);
  if (!panel) return;
  panel->SetStretch(true);
  panel->SetMarginRight(4);
  panel->SetGroupKind(ControlGroup::kKindPlain);
  panel->Bind(nullptr, nullptr, kPanelId, 0, kClassId);
  panel->Create(area.left + 2, area.top + 2, area.right - area.left - 2, area.bottom - area.top - 2, 0);
  AddControl(panel);
  // The frame id also selects the list id and the members to set. When an allocation fails the
  // list member stays null, which OnSize and the two list callbacks test for.
  for (const std::int32_t frameId : {kUndoFrameId, kRedoFrameId}) {
    auto* frame = new (std::nothrow) ControlGroup(this);
    if (!frame) continue;
    frame->SetGroupKind(ControlGroup::kKindCaption);
    frame->Bind(nullptr, nullptr, frameId, 0, kClassId);
    frame->Create(0, 0, 0, 0, 1);
    AddControl(frame);
    panel->AddRow(new (std::nothrow) GroupRow(nullptr, frame));
    auto* list = new (std::nothrow) ControlList(this);
    if (!list) continue;
    list->Bind(nullptr, nullptr, frameId == kUndoFrameId ? kUndoListId : kRedoListId, 0, kClassId);
    list->Create(0, 0, 0, 200, 2);
    AddControl(list);
    frame->AddRow(new (std::nothrow) GroupRow(nullptr, list));
    (frameId == kUndoFrameId ? undoFrame : redoFrame) = frame;
    (frameId == kUndoFrameId ? undoList : redoList) = list;
  }
  SetPanelFocusControl(panel);
  if (rebuild) InitControls();
}

bool WindowHistory::GetListColumns(Control* control) {
  auto* list = control == undoList ? undoList : control == redoList ? redoList : nullptr;
  if (!list) return false;
  list->AddColumn(new (std::nothrow) ListColumn(u"ID", 50));
  list->AddColumn(new (std::nothrow) ListColumn(u"Command Description", 260));
  return true;
}

bool WindowHistory::GetListRows(Control* control) {
  auto* list = control == undoList ? undoList : control == redoList ? redoList : nullptr;
  if (!list) return false;
  ManagerHistory* history = CurrentHistory();
  const bool undo = list == undoList;
  // No document or no history counts as zero steps. The method still returns true, because the
  // list is one of its own and is validly empty.
  const std::int32_t count = !history ? 0 : undo ? history->GetUndoCount() : history->GetRedoCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const HistoryCommand* command = undo ? history->GetUndo(i) : history->GetRedo(i);
    ListRow* row = command ? list->NewRow() : nullptr;
    // Both cells are written below, so a row with fewer than two is left blank.
    if (!row || row->cells.GetCount() < 2) continue;
    row->cells[0].text = String::FromIntDefault(command->GetSequenceNumber());
    row->cells[1].text = command->GetLabel();
  }
  return true;
}

// The redo list takes the odd pixel: a height of 601 gives 270 and 271, so the two together are
// always the height less 60.
void WindowHistory::OnSize(std::int32_t width, std::int32_t height) {
  if (undoList) undoList->SetRect(0, 0, 0, height / 2 - 30);
  if (redoList) redoList->SetRect(0, 0, 0, (height + 1) / 2 - 30);
  Window::OnSize(width, height);
}

void WindowHistory::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_WINDOW_HISTORY_REBUILD:
      BuildControls(true);
      Relayout();
      break;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_WINDOW_HISTORY_UPDATE:
      Redraw(u"WindowHistory::MessageHandler", 16);
      break;
    default:
      break;
  }
}

}  // namespace QEL
