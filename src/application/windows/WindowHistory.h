#pragma once
// The current document's undo and redo steps, newest first, each with its sequence number
// and label. It only shows them; the lists are filled again on a rebuild message, which the
// history sends whenever it pushes, undoes or redoes a step.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class ControlGroup;
class ControlList;

class WindowHistory : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x340;
  static constexpr std::int32_t kTitleId = 0xF000;
  static constexpr std::int32_t kPanelId = 0x1000;
  static constexpr std::int32_t kUndoFrameId = 0x1010;
  static constexpr std::int32_t kRedoFrameId = 0x1020;
  static constexpr std::int32_t kUndoListId = 0x1030;
  static constexpr std::int32_t kRedoListId = 0x1040;

  WindowHistory();
  ~WindowHistory() override;

  String GetClassName() const override { return u"WindowHistory"; }
  std::int32_t GetClassId() const override { return kClassId; }

  // Without rebuild (before the native window exists) the controls are laid out in a
  // 256-pixel square and not initialised.
  void BuildControls(bool rebuild);
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlList* GetUndoList() const { return undoList; }
  ControlList* GetRedoList() const { return redoList; }

 private:
  ControlGroup* panel = nullptr;
  ControlGroup* undoFrame = nullptr;
  ControlList* undoList = nullptr;
  ControlGroup* redoFrame = nullptr;
  ControlList* redoList = nullptr;
};

}  // namespace QEL
