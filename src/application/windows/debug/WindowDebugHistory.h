#pragma once
// The history records window: the current document's undo and redo steps with their
// sequence numbers, labels and memory use, and the records of the step the user clicks.
// Rows name steps by sequence number, so a click never reaches a step the history has
// since freed.
#include <cstdint>

#include "application/windows/debug/WindowDeveloper.h"
#include "library/core/Array.h"
#include "library/core/String.h"

namespace QEL {

class HistoryCommand;
struct HistoryData;

class WindowDebugHistory : public WindowDeveloper {
 public:
  static constexpr std::int32_t kClassId = 0x420;
  static constexpr std::int32_t kUndoFrameId = 0x1010;
  static constexpr std::int32_t kRedoFrameId = 0x1020;
  static constexpr std::int32_t kRecordsFrameId = 0x1030;
  static constexpr std::int32_t kUndoListId = 0x1040;
  static constexpr std::int32_t kRedoListId = 0x1050;
  static constexpr std::int32_t kRecordsListId = 0x1060;
  // No step is shown.
  static constexpr std::int32_t kNoStep = -1;

  WindowDebugHistory();

  String GetClassName() const override { return u"WindowDebugHistory"; }
  std::int32_t GetClassId() const override { return kClassId; }

  // " YES " or " --- " and the like: what the records list writes for a record.
  static String GetFlagsText(std::int32_t kind);
  // The step of the current document's history with that sequence number; null when gone.
  static HistoryCommand* FindStep(std::int32_t sequenceNumber);

  // Shows the records of the step; null shows none.
  void ShowCommand(const HistoryCommand* step);
  HistoryCommand* GetShownStep() const { return FindStep(shownStep); }

  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlList* GetUndoList() const { return undoList; }
  ControlList* GetRedoList() const { return redoList; }
  ControlList* GetRecordsList() const { return recordsList; }

 private:
  void BuildControls();
  void FillSteps(ControlList* list, bool undo);
  void FillRecords();

  ControlGroup* undoFrame = nullptr;
  ControlGroup* redoFrame = nullptr;
  ControlGroup* recordsFrame = nullptr;
  ControlList* undoList = nullptr;
  ControlList* redoList = nullptr;
  ControlList* recordsList = nullptr;
  // The sequence numbers of the rows of the two step lists.
  Array<std::int32_t> undoSteps;
  Array<std::int32_t> redoSteps;
  std::int32_t shownStep = kNoStep;
};

}  // namespace QEL
