#pragma once
// The event log window: the events the program-wide log still holds, oldest first, tinted
// and filtered by type, with buttons that clear the log and read it again. New events show
// only when the user reads the log again.
#include <cstdint>

#include "application/windows/debug/WindowDeveloper.h"
#include "library/core/Color.h"
#include "library/core/String.h"

namespace QEL {

class AttributeTemplate;
class DataContainer;
class ManagerEvent;

class WindowDebugEvents : public WindowDeveloper {
 public:
  static constexpr std::int32_t kClassId = 0x3E0;
  static constexpr std::int32_t kFilterGroupId = 0x1000;
  static constexpr std::int32_t kListFrameId = 0x1010;
  static constexpr std::int32_t kListId = 0x1020;
  static constexpr std::int32_t kClearId = 0x1110;
  static constexpr std::int32_t kRefreshId = 0x1120;
  // One Bool per event type 0-6, 0x10 apart.
  static constexpr std::int32_t kFirstFilterId = 0x1200;
  static constexpr std::int32_t kFilterCount = 7;

  // Reads the program's event log.
  WindowDebugEvents();
  // Reads that log; for a log the program does not own.
  explicit WindowDebugEvents(ManagerEvent* log);
  ~WindowDebugEvents() override;

  String GetClassName() const override { return u"WindowDebugEvents"; }
  std::int32_t GetClassId() const override { return kClassId; }

  // Types outside 0-6 take the last tint.
  static Color GetTypeColor(std::int32_t type);
  bool IsTypeShown(std::int32_t type) const;
  void SetTypeShown(std::int32_t type, bool shown);

  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  ControlList* GetList() const { return list; }
  ControlGroup* GetFilterGroup() const { return filters; }
  ControlGroup* GetListFrame() const { return frame; }

 private:
  void BuildAttributes();
  void BuildFilterPanel();
  void BuildControls();

  ManagerEvent* log;
  AttributeTemplate* attributes = nullptr;
  DataContainer* values = nullptr;
  ControlGroup* filters = nullptr;
  ControlGroup* frame = nullptr;
  ControlList* list = nullptr;
};

}  // namespace QEL
