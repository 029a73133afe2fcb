#pragma once
// One level of a menu tree as a pop-up window of its own, placed beside an anchor rectangle
// or at a point and kept on the monitor that holds it. It asks its owner for each item's
// state, highlights the item under the pointer, opens submenus after a hover delay, scrolls
// when the list fits neither below nor above, and delivers the chosen command id (or -1):
// to the modal run of its root, or without one to the owner.
#include <cstdint>

#include "library/core/List.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/MenuData.h"
#include "library/gui/PopupScroll.h"
#include "library/gui/Window.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

class WindowMenu : public Window {
 public:
  static constexpr std::int32_t kHoverIdle = 1000;
  static constexpr std::int32_t kHoverTracking = 10;
  static constexpr std::int32_t kSubMenuTicks = 40;

  // At a screen point.
  WindowMenu(MenuHost* owner, MenuData* menu, const PointInt& point, std::int32_t menuId);
  // Beside a screen rectangle.
  WindowMenu(MenuHost* owner, MenuData* menu, const RectInt& anchor, std::int32_t menuId);
  // A modal run's menu and every submenu; at depth 0 without a root the menu is the root of
  // a modal run and takes the mouse capture.
  WindowMenu(MenuHost* owner, MenuData* menu, const RectInt& anchor, String title, WindowMenu* root,
             std::int32_t menuId, std::int32_t depth);
  // The open submenu goes first.
  ~WindowMenu() override;

  String GetClassName() const override { return u"WindowMenu"; }
  std::int32_t GetWindowType() const override { return 1; }
  bool OnModalStart() override;
  void OnPaint(DrawContext& context, const RectInt& clientRect) override;
  void OnFocusLost() override;
  // The run ends, choosing nothing: the mouse went to another window.
  void OnCaptureLost() override;
  void OnTimer(WindowTimer* entry, std::int32_t fireCount) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& screenPoint, std::int32_t delta) override;

  void BuildItems();
  bool IsItemDisabled(MenuData* node);
  // Edges included, the open submenus too.
  bool IsPointInMenuChain(const PointInt& screenPoint) const;
  void ScrollBy(std::int32_t pixels);
  // To the root's modal run, or to the owner without a root.
  void Deliver(std::int32_t result);

  MenuHost* GetOwner() const { return owner; }
  MenuData* GetMenu() const { return menu; }
  MenuData* GetHovered() const { return hovered; }
  WindowMenu* GetChild() const { return child; }
  WindowMenu* GetRoot() const { return root; }
  std::int32_t GetDepth() const { return depth; }
  std::int32_t GetMenuId() const { return menuId; }
  std::int32_t GetCountdown() const { return countdown; }
  const ListPtr<MenuItem>& GetItems() const { return items; }
  const RectInt& GetWindowRect() const { return windowRect; }
  const RectInt& GetItemsRect() const { return itemsRect; }
  const RectInt& GetUpButton() const { return scroll.upButton; }
  const RectInt& GetDownButton() const { return scroll.downButton; }
  bool IsScrolling() const { return scroll.scrolling; }
  std::int32_t GetScrollOffset() const { return scroll.scrollOffset; }
  std::int32_t GetMaxScroll() const { return scroll.maxScroll; }
  WindowTimer& GetHoverTimer() { return hoverTimer; }
  // False when the modal run of this root never started.
  bool HasModalStarted() const { return modalStarted; }

 private:
  void Open();
  bool IsItemVisible(MenuData* node);
  String ResolveText(MenuData* node);
  bool IsItemChecked(MenuData* node);
  MenuItem* ItemAt(const PointInt& point) const;
  RectInt ShownRect(const MenuItem& item) const;
  void ChooseItem(MenuItem* item);
  void CloseChild();

  MenuHost* owner;
  PointInt point{-1, -1};
  RectInt anchor{-1, -1, -1, -1};
  // The scroll timer, buttons, flags and offset.
  PopupScroll scroll;
  WindowTimer hoverTimer;
  std::int32_t menuId;
  bool focusLost = false;
  bool pressedInside = false;
  String title;
  MenuData* menu;
  MenuData* hovered = nullptr;
  WindowMenu* child = nullptr;
  MenuItem* pendingItem = nullptr;
  std::int32_t countdown = 0;
  ListPtr<MenuItem> items;
  RectInt windowRect{};
  RectInt itemsRect{};
  std::int32_t depth = 0;
  WindowMenu* root = nullptr;
  bool usesPoint = false;
  bool modalStarted = false;
};

}  // namespace QEL
