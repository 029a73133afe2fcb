#pragma once
// A window that hands its mouse input to its menu bar, in the bar's coordinates, as the
// window's input routing does for controls; a release elsewhere opens the window menu there.
// Records its window commands and counts its deletion.
#include <cstdint>
#include <vector>

#include "library/gui/ControlMenu.h"
#include "library/gui/Window.h"

namespace QEL {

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
