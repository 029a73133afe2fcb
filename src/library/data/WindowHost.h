#pragma once
// Base of every object whose attributes a window shows: documents, document objects,
// preference pages, the render settings. A window shows at most one host at a time, the
// bound host; its controls ask and notify the host through the window, keyed by the
// control's attribute id.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/String.h"

namespace QEL {

class Control;
class Dialog;
class Window;
struct PointInt;

// What a list row reports to its host: the action code and the row it concerns.
struct ListAction {
  static constexpr std::int32_t kSelect = 1;
  static constexpr std::int32_t kMoveUp = 3;
  static constexpr std::int32_t kMoveDown = 4;
  static constexpr std::int32_t kAdd = 5;
  static constexpr std::int32_t kRemove = 6;

  std::int32_t code = 0;
  std::int32_t row = -1;
};

class WindowHost : public CoreClass {
 public:
  // How a host reaches its bound window. The window system installs them when it binds
  // a host; a host that was never bound has no window to reach.
  struct WindowOperations {
    void (*detach)(Window* window, WindowHost* host);
    void (*setControlValue)(Window* window, WindowHost* host, std::int32_t attributeId, std::int64_t value);
    void (*redrawAll)(Window* window);
    void (*groupsChanged)(Window* window);
    void (*panelLost)(Window* window);
  };

  WindowHost() = default;
  // Detaches from the bound window first.
  ~WindowHost() override;

  // The string-table text of (own class id, string id).
  virtual String GetString(std::int32_t stringId);
  // The attribute panel of this object in the window, under the parent control; null when
  // the object has none.
  virtual Dialog* BuildDialog(Window* window, Control* parent);
  virtual void OnWindowAttached(Window* window);
  virtual void OnWindowDetached(Window* window);
  // The class id of the template whose controls show this host's values; 0 for none.
  virtual std::int32_t GetTemplateClassId();
  virtual bool IsAttributeEnabled(std::int32_t attributeId);
  virtual bool IsAttributeVisible(std::int32_t attributeId);
  // A button whose attribute is checked is drawn pressed.
  virtual bool IsAttributeChecked(std::int32_t attributeId);
  virtual bool IsAttributeHighlighted(std::int32_t attributeId, bool* partial);
  virtual bool GetListColumns(Control* control);
  virtual bool GetListRows(Control* control);
  // -1 for every group.
  virtual void OnGroupToggled(std::int32_t groupId);
  // Called by a control right before it writes a new value into the attribute.
  virtual void RecordAttributesChange(std::int32_t attributeId, String label);
  virtual void OnControlCommand(std::int32_t attributeId, std::int32_t argument);
  // Called after a control has written a new value, before OnAttributesChanged, for what
  // must follow every written value whatever the host does with the change.
  virtual void OnControlValueWritten(std::int32_t attributeId);
  // Called after a control has changed the attribute.
  virtual void OnAttributesChanged(std::int32_t attributeId);
  virtual void OnControlSelected(std::int32_t attributeId, bool selected);
  virtual void OnControlAction(std::int32_t attributeId, const ListAction& action);
  virtual void OnControlContextMenu(std::int32_t attributeId, const PointInt* screenPoint);
  // The command hook of the object the attribute manager shows: each answers true when
  // the host answered (the state into the out value) or executed the command. The second
  // is a menu item's visibility.
  virtual bool IsCommandEnabled(std::int32_t commandId, bool* enabled);
  virtual bool IsCommandVisible(std::int32_t commandId, bool* visible);
  virtual bool IsCommandChecked(std::int32_t commandId, bool* checked);
  virtual bool ExecuteCommand(std::int32_t commandId);
  // The bound window hands the value to the control of the attribute.
  virtual void SetControlValue(std::int32_t attributeId, std::int64_t value);
  // The bound window repaints everything.
  virtual void SendControlRedraw();
  // The bound window learns that the groups of its panel changed.
  virtual void SendGroupsChanged();
  // The bound window drops the controls bound to this host's values, which are about to be
  // replaced by new objects, and builds its panel again.
  virtual void SendPanelLost();

  Window* GetWindow() const { return window; }
  // The window system's side of binding: the window is not owned.
  void BindWindow(Window* bound, const WindowOperations* operations);

 private:
  Window* window = nullptr;
  const WindowOperations* windowOperations = nullptr;
};

}  // namespace QEL
