/*
 * Runs undo and redo over two owning lists of commands. A pushed command gets a sequence number,
 * goes to the tail of its list, and pushes older ones off the head once the depth limit is passed.
 * Undoing executes the newest undo command while an inverse, already placed on the redo list, is
 * handed to it; redoing does the same in the other direction. The mode tells a push made by Redo
 * from a fresh edit, as only the latter may empty the redo list.
 */
#include "library/data/ManagerHistory.h"

#include <new>

#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"

namespace QEL {

// The lists keep their newest command at the tail, so that pushing is an append.

namespace {

DocumentModifiedGetter modifiedGetter = nullptr;
DocumentModifiedSetter modifiedSetter = nullptr;

}  // namespace

void SetDocumentModifiedAccess(DocumentModifiedGetter getter, DocumentModifiedSetter setter) {
  modifiedGetter = getter;
  modifiedSetter = setter;
}

void MarkDocumentChanged(Document* document) {
  if (!document) return;
  if (!modifiedGetter || !modifiedGetter(document)) {
    if (modifiedSetter) modifiedSetter(document, true);
    document->SendMessage(MESSAGE_UI_TITLEBAR_UPDATE, 0);
  }
  document->SendMessage(MESSAGE_DOCUMENT_CHANGED, 0);
}

ManagerHistory::ManagerHistory() = default;

ManagerHistory::~ManagerHistory() {
  ClearUndo();
  ClearRedo();
}

String ManagerHistory::GetClassName() const { return u"ManagerHistory"; }

namespace {

HistoryCommand* Newest(const ListPtr<HistoryCommand>& list) {
  return list.GetTail() ? list.GetTail()->item : nullptr;
}

// Turns a newest-first position into steps from the head: with 5 commands, i = 1 gives index 3,
// the second from the tail. An i of 5 gives -1 and so null.
HistoryCommand* NthNewest(const ListPtr<HistoryCommand>& list, std::int32_t i) {
  std::int32_t index = list.GetCount() - 1 - i;
  if (i < 0 || index < 0) return nullptr;
  auto* node = list.GetHead();
  while (index-- > 0) node = node->next;
  return node->item;
}

void ClearNewestFirst(ListPtr<HistoryCommand>& list) {
  while (HistoryCommand* command = Newest(list)) list.RemoveAndDelete(command);
}

}  // namespace

void ManagerHistory::Push(ListPtr<HistoryCommand>& list, HistoryCommand* command) {
  // Both lists draw from the one counter, so the numbers give the order of pushing across undo and
  // redo.
  command->SetSequenceNumber(nextSequenceNumber++);
  list.Add(command);
  if (Newest(list) != command) {
    // The list node could not be allocated: the command cannot be kept.
    delete command;
    return;
  }
  Trim(list);
}

// The oldest commands sit at the head and go first. As the limit is at least 1, the tail is never
// removed.
void ManagerHistory::Trim(ListPtr<HistoryCommand>& list) {
  while (list.GetCount() > depthLimit && list.GetHead()) list.RemoveAndDelete(list.GetHead()->item);
}

void ManagerHistory::SendListMessages() {
  SendMessage(MESSAGE_UI_WINDOW_HISTORY_REBUILD, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_MENU_REBUILD, 0);
  SendMessage(MESSAGE_UI_TOOLBAR_COMMAND_UPDATE, 0);
}

void ManagerHistory::PushUndo(HistoryCommand* command) {
  if (!command) return;
  Push(undoList, command);
  // During Redo the command being executed is still in the redo list, so clearing it here would
  // delete that command in use.
  if (mode == kIdle) ClearRedo();
  MarkDocumentChanged(Services().GetCurrentDocument());
  SendListMessages();
}

void ManagerHistory::PushRedo(HistoryCommand* command) {
  if (!command) return;
  Push(redoList, command);
  SendListMessages();
}

void ManagerHistory::Undo() {
  mode = kUndoing;
  if (HistoryCommand* command = Newest(undoList)) {
    HistoryCommand* inverse = new (std::nothrow) HistoryCommand(u"None");
    // The inverse is pushed before the command runs, so it already has its place and number when
    // Execute receives it.
    PushRedo(inverse);
    // Push deletes a command it cannot keep, so the pointer may be dangling by now. It is compared
    // with the tail, not dereferenced, and the command then runs with a null inverse.
    if (Newest(redoList) != inverse) inverse = nullptr;
    command->Execute(inverse);
    // The command may go only after Execute has returned, since the list owns it.
    undoList.RemoveAndDelete(command);
  }
  mode = kIdle;
  SendListMessages();
}

void ManagerHistory::Redo() {
  mode = kRedoing;
  if (HistoryCommand* command = Newest(redoList)) {
    HistoryCommand* inverse = new (std::nothrow) HistoryCommand(u"None");
    PushUndo(inverse);
    if (Newest(undoList) != inverse) inverse = nullptr;
    command->Execute(inverse);
    redoList.RemoveAndDelete(command);
  }
  mode = kIdle;
  SendListMessages();
}

// Drops the command without executing it, and sends no messages.
void ManagerHistory::RemoveLatestUndo() {
  if (HistoryCommand* command = Newest(undoList)) undoList.RemoveAndDelete(command);
}

void ManagerHistory::ClearUndo() { ClearNewestFirst(undoList); }

void ManagerHistory::ClearRedo() { ClearNewestFirst(redoList); }

void ManagerHistory::SetDepthLimit(std::int32_t value) {
  // A value of 0 becomes 1 and 100 becomes 32. Lowering the limit trims both lists at once.
  if (value < 1) value = 1;
  if (value > kMaximumDepthLimit) value = kMaximumDepthLimit;
  depthLimit = value;
  Trim(undoList);
  Trim(redoList);
}

HistoryCommand* ManagerHistory::GetUndo(std::int32_t i) const { return NthNewest(undoList, i); }

HistoryCommand* ManagerHistory::GetRedo(std::int32_t i) const { return NthNewest(redoList, i); }

}  // namespace QEL
