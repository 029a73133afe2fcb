#pragma once
// Acts on a picker while its modal loop runs: a window of the test whose timer finds the
// window that has the keyboard focus and hands it, once, to the test's step.
#include <functional>

#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlList.h"
#include "library/gui/Window.h"
#include "library/gui/WindowTimer.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {

// Empty outside the rows and columns.
inline String CellText(const ControlList& list, std::int32_t row, std::int32_t column) {
  const ListRow* found = list.GetRow(row);
  return found && column >= 0 && column < found->cells.GetCount() ? found->cells[column].text : String();
}

// A press and release of the left button at the middle of the row; one more press for a
// double click, as the native window delivers it.
inline void ClickRow(ControlList& list, std::int32_t row, bool twice) {
  const PointInt point{40, ControlList::kHeaderBottom + row * ControlList::kRowHeight + 9 - list.GetScrollY()};
  list.OnMouseLButtonDown(0, point);
  list.OnMouseLButtonUp(0, point);
  if (!twice) return;
  list.OnMouseLButtonDouble(0, point);
  list.OnMouseLButtonUp(0, point);
}

struct PickerDriver : Window {
  template <typename Picker>
  void Arm(std::function<void(Picker&)> pickerStep) {
    done = false;
    step = [pickerStep](Window* window) {
      auto* picker = dynamic_cast<Picker*>(window);
      if (picker) pickerStep(*picker);
      return picker != nullptr;
    };
    SetTimer(&timer, WindowTimer::kRepeating, 10);
    VirtualScreen::AdvanceClock(10);
  }
  void Disarm() { KillTimer(&timer); }

  void OnTimer(WindowTimer*, std::int32_t) override {
    if (done) return;
    auto* host = dynamic_cast<CQELWinWindow*>(CWnd::FromHandle(::GetFocus()));
    Window* focused = host ? host->GetWindow() : nullptr;
    if (focused && focused != this && step(focused)) done = true;
  }

  std::function<bool(Window*)> step;
  WindowTimer timer;
  bool done = false;
};

}  // namespace QEL
