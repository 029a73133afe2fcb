#pragma once
// The field of a link attribute: it shows the name of the linked object and drops down a
// list of " --- " and every object the link may point to. Objects dragged from other
// controls can be dropped on it. With a create-menu kind a button at its left opens a menu
// that creates a new object and links it at once; kind 1 makes textures.
#include <cstdint>

#include "library/core/List.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/Control.h"
#include "library/gui/DragDropClient.h"
#include "library/gui/MenuData.h"
#include "library/gui/WindowCombo.h"

namespace QEL {

class BaseClass;
class Link;
class WindowMenu;

class ControlLink : public Control, public ComboHost, public MenuHost, public DragDropClient {
 public:
  static constexpr std::int32_t kNoTarget = -2;
  static constexpr std::int32_t kCreateMenuTextures = 1;
  static constexpr std::int32_t kCreateStringClass = 35;
  static constexpr std::int32_t kCommandFromFile = 0x7120;
  static constexpr std::int32_t kButtonWidth = 18;

  explicit ControlLink(Window* owner);
  // The open list and menu, the menu data and the items go with the control; its drop client
  // leaves the list.
  ~ControlLink() override;

  String GetClassName() const override { return u"ControlLink"; }
  std::int32_t GetControlType() const override { return kTypeLink; }
  std::int32_t GetHeight() const override;

  virtual void SetCurrentId(std::int32_t value) { currentId = value; }
  virtual std::int32_t GetCurrentId() const { return currentId; }
  virtual void SetCreateMenuKind(std::int32_t value) { createMenuKind = value; }
  virtual std::int32_t GetCreateMenuKind() const { return createMenuKind; }
  // A new menu for kind 1, which the caller owns; null for every other kind.
  virtual MenuData* BuildCreateMenu();
  virtual void OnCreateCommand(std::int32_t command);
  // False when nothing was created: no file chosen, a command that makes nothing, or a
  // class that could not be made.
  virtual bool CreateLinkedObject(std::int32_t command);
  virtual void OnObjectCreated(BaseClass*) {}
  // One undo step that adds the object to the store and selects it as the only texture.
  virtual void RegisterCreatedObject(BaseClass* object, bool showAttributes);
  // Every item from the store; skipped while the list is open.
  virtual void RebuildItems();
  // Nothing without a link value or when the link already points there.
  virtual void SetTargetId(std::int32_t id);
  virtual std::int32_t AddItem(String text, std::int32_t id, std::int32_t iconId);
  virtual bool DeleteItemAt(std::int32_t index);
  virtual void DeleteItems();
  virtual void DrawCreateButton(DrawContext& context, const RectInt& rect);

  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;

  // The drop-down list.
  std::int32_t GetItemCount() override { return items.GetCount(); }
  ComboItem* GetItem(std::int32_t index) override;
  void OnSelect(std::int32_t id) override;

  // The create menu: everything enabled, nothing checked, texts as they are.
  bool IsCommandEnabled(std::int32_t, bool) override { return true; }
  bool IsCommandVisible(std::int32_t, bool defaultValue) override { return defaultValue; }
  bool IsCommandChecked(std::int32_t, bool) override { return false; }
  String GetCommandText(std::int32_t, String text) override { return text; }
  void OnMenuCommand(std::int32_t commandId) override;

  // One dragged object the link accepts.
  bool CanDrop(void* source, const PointInt& screenPoint) override;
  void Drop(void* source, const PointInt& screenPoint) override;

  // The link of the first bound value; null when that is no link value.
  Link* GetLink() const;
  std::int32_t GetCurrentIndex() const { return currentIndex; }
  const RectInt& GetFieldRect() const { return fieldRect; }
  const RectInt& GetButtonRect() const { return buttonRect; }
  WindowCombo* GetOpenList() const { return openList; }
  WindowMenu* GetOpenMenu() const { return openMenu; }
  bool IsPressed() const { return pressed; }

 private:
  // What a paint needs of the list without building it: the current target and its row
  // are those of a full rebuild, since the target is always listed when the store holds it.
  void UpdateCurrent();
  void CloseList();
  void CloseMenu();
  PointInt ToScreen(const PointInt& point) const;

  WindowCombo* openList = nullptr;
  ListPtr<ComboItem> items;
  RectInt fieldRect = kEmptyRectSentinel;
  std::int32_t createMenuKind = 0;
  RectInt buttonRect = kEmptyRectSentinel;
  MenuData* menuData = nullptr;
  WindowMenu* openMenu = nullptr;
  std::int32_t currentIndex = -1;
  std::int32_t currentId = -1;
  bool pressed = false;
  // Whether the kind last painted has a menu, so that a paint builds none to find out.
  std::int32_t probedKind = 0;
  bool probedButton = false;
};

}  // namespace QEL
