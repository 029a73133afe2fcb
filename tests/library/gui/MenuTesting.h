#pragma once
// What the menu tests share: a message dispatcher for the program's services, clicks given
// as the user gives them, the centres of laid-out entries, and a window that routes its input
// to its menu bar.
#include <cstdint>
#include <vector>

#include "library/core/MessageDispatcher.h"
#include "library/core/ProgramServices.h"
#include "library/gui/ControlMenu.h"
#include "library/gui/MenuData.h"
#include "library/gui/Window.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {

struct WithDispatcher final : ProgramServices {
  MessageDispatcher* GetMessageDispatcher() const override { return dispatcher; }
  MessageDispatcher* dispatcher = nullptr;
};

// A press and a release of the left button at the screen point, queued.
inline void ClickAt(const PointInt& screen) {
  VirtualScreen::MouseMove(screen.x, screen.y);
  VirtualScreen::MouseButton(0, true);
  VirtualScreen::MouseButton(0, false);
}

// The first window takes the focus, then gives it to the second, each change dispatched.
inline void MoveFocus(HWND from, HWND to) {
  SetFocus(from);
  VirtualScreen::Pump();
  SetFocus(to);
  VirtualScreen::Pump();
}

// The centre of the entry at the index, in the coordinates its rectangle is in.
inline PointInt EntryCentre(const ListPtr<MenuItem>& entries, std::int32_t index) {
  auto* node = entries.GetHead();
  for (std::int32_t i = 0; i < index; ++i) node = node->next;
  const RectInt& rect = node->item->rect;
  return PointInt{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Hands its mouse input to its menu bar, in the bar's coordinates, as the window's input
// routing does for controls; a release elsewhere opens the window menu there. Records its
// window commands and counts its deletion.
struct BarWindow : Window {
  explicit BarWindow(int* deleted = nullptr) : deleted(deleted) {}
  ~BarWindow() override {
    if (deleted) ++*deleted;
  }
  PointInt InBar(const PointInt& point) const {
    const RectInt rect = GetMenuBar()->GetRect();
    return PointInt{point.x - rect.left, point.y - rect.top};
  }
  bool ForBar(const PointInt& point) const {
    ControlMenu* bar = GetMenuBar();
    return bar && (bar->GetPopup() || bar->HitTest(point));
  }
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override {
    if (ForBar(point)) GetMenuBar()->OnMouseLButtonDown(flags, InBar(point));
  }
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override {
    if (ForBar(point)) {
      GetMenuBar()->OnMouseLButtonUp(flags, InBar(point));
    } else {
      RunWindowMenu(ClientToScreen(point));
    }
  }
  void OnMouseMove(std::int32_t flags, const PointInt& point) override {
    if (ForBar(point)) GetMenuBar()->OnMouseMove(flags, InBar(point));
  }
  void OnWindowCommand(std::int32_t commandId) override {
    commands.push_back(commandId);
    Window::OnWindowCommand(commandId);
  }
  int* deleted;
  std::vector<std::int32_t> commands;
};

}  // namespace QEL
