#pragma once
// Base of every object whose attributes a window panel shows: documents, document objects
// and preference pages. The bound window's controls notify and query the object through
// these operations, by the attribute id of the control.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/String.h"

namespace QEL {

class Control;
class Window;

class WindowHost : public CoreClass {
 public:
  WindowHost() = default;
  ~WindowHost() override;

  // The string-table text of (own class id, string id).
  virtual String GetString(std::int32_t stringId);
  virtual Window* CreateDialog(Window* window, Control* control);
  virtual void OnPanelOpened();
  virtual void OnPanelClosed();
  virtual std::int32_t GetPageId();
  virtual bool IsAttributeEnabled(std::int32_t attributeId);
  virtual bool IsAttributeAvailable(std::int32_t attributeId);
  virtual bool IsAttributeHighlighted(std::int32_t attributeId);
  virtual bool IsAttributeMarked(std::int32_t attributeId, std::int32_t argument);
  virtual bool GetListColumnState(Control* control);
  virtual bool GetListRowState(Control* control);
  // -1 for none.
  virtual void OnGroupToggled(std::int32_t groupId);
  // Called by a control right before it writes a new value into the attribute.
  virtual void RecordAttributesChange(std::int32_t attributeId, String label);
  virtual void OnAttributeButton(std::int32_t attributeId, std::int32_t value);
  // Called after a control has changed the attribute.
  virtual void OnAttributesChanged(std::int32_t attributeId);
  virtual void OnAttributeSelected(std::int32_t attributeId, bool selected);
  virtual void OnListAction(std::int32_t attributeId, std::int32_t action);
  virtual void OnAttributeNotify(std::int32_t attributeId, std::int64_t value);
  virtual bool QueryEditModeMenu1(std::int32_t commandId, bool& flag);
  virtual bool QueryEditModeMenu2(std::int32_t commandId, bool& flag);
  virtual bool QueryEditModeMenu3(std::int32_t commandId, bool& flag);
  virtual bool QueryEditModeMenu4(std::int32_t commandId, bool& flag);
  // Forward to the bound window once the window system binds one.
  virtual void NotifyWindow(std::int32_t attributeId, std::int64_t value);
  virtual void SendControlRedraw(std::int32_t attributeId);
  // Ends the edit in progress in the bound window's controls.
  virtual void EndWindowEditing();
  virtual void ForwardGroupNotification(std::int32_t groupId, std::int64_t value);
  // The command hook of the object the attributes manager shows: each answers true when
  // the host answered (enabled and checked into the out value) or executed the command.
  virtual bool IsCommandEnabled(std::int32_t commandId, bool* enabled);
  virtual bool IsCommandChecked(std::int32_t commandId, bool* checked);
  virtual bool ExecuteCommand(std::int32_t commandId);

  Window* GetWindow() const { return window; }
  void SetWindow(Window* bound) { window = bound; }

 private:
  Window* window = nullptr;
};


}  // namespace QEL
