#pragma once
// A document's undo and redo lists with their depth limit.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/List.h"
#include "library/core/String.h"

namespace QEL {

class Document;
class HistoryCommand;

// The modified flag is a member of the application's document, which installs how the
// manager reads and sets it; without accessors every push counts as the first change.
using DocumentModifiedGetter = bool (*)(const Document* document);
using DocumentModifiedSetter = void (*)(Document* document, bool modified);
void SetDocumentModifiedAccess(DocumentModifiedGetter getter, DocumentModifiedSetter setter);
// What every change of a document's content ends with, undoable or not: the first change
// sets the modified flag and has the title bar updated, then the document announces the
// change. Nothing for null.
void MarkDocumentChanged(Document* document);

class ManagerHistory : public CoreClass {
 public:
  enum Mode : std::int32_t { kIdle = 0, kUndoing = 1, kRedoing = 2 };
  static constexpr std::int32_t kDefaultDepthLimit = 8;
  static constexpr std::int32_t kMaximumDepthLimit = 32;

  ManagerHistory();
  ~ManagerHistory() override;

  String GetClassName() const override;

  // Ownership passes to the manager.
  void PushUndo(HistoryCommand* command);
  void PushRedo(HistoryCommand* command);
  void Undo();
  void Redo();
  void RemoveLatestUndo();
  void ClearUndo();
  void ClearRedo();
  // Values are kept within 1..32: the command just pushed always survives trimming, since
  // callers may fill it after pushing.
  void SetDepthLimit(std::int32_t value);

  std::int32_t GetDepthLimit() const { return depthLimit; }
  std::int32_t GetMode() const { return mode; }
  std::int32_t GetUndoCount() const { return undoList.GetCount(); }
  std::int32_t GetRedoCount() const { return redoList.GetCount(); }
  // Newest first; null out of range.
  HistoryCommand* GetUndo(std::int32_t i) const;
  HistoryCommand* GetRedo(std::int32_t i) const;

 private:
  void Push(ListPtr<HistoryCommand>& list, HistoryCommand* command);
  void Trim(ListPtr<HistoryCommand>& list);
  void SendListMessages();

  ListPtr<HistoryCommand> undoList;
  ListPtr<HistoryCommand> redoList;
  std::int32_t mode = kIdle;
  std::int32_t nextSequenceNumber = 0;
  std::int32_t depthLimit = kDefaultDepthLimit;
};

}  // namespace QEL
