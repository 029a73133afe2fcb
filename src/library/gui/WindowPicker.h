#pragma once
// The base of the modal pickers a browse button opens: no title bar or menu row of its own, a
// root group as the default control, controls bound in the picker's string class, and a modal
// run that makes the native window first. The run's caller gives the keyboard focus back.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/gui/Window.h"

struct HWND__;

namespace QEL {

class ControlGroup;
class ControlList;
class Data;

class WindowPicker : public Window {
 public:
  static constexpr std::int32_t kResultOk = 1;
  static constexpr std::int32_t kResultCancel = 2;
  static constexpr std::int32_t kRootId = 0x1000;

  // The keyboard manager's focused window, as the picker opens. Restore gives it the focus
  // back and redraws it, unless it has gone meanwhile.
  class FocusReturn {
   public:
    FocusReturn();
    void Restore(const char16_t* source) const;

   private:
    Window* window;
    HWND__* handle;
  };

  using Window::AddControl;
  std::int32_t RunModalLoop() override;
  bool OnModalStart() override { return true; }

 protected:
  // The client size of the modal window and the widest the user may make it.
  WindowPicker(const SizeInt& modalSize, std::int32_t maxWidth);

  // Bound to the value under the id in the picker's string class, made at (0, 0) on the layer.
  void AddControl(Control* control, std::int32_t width, std::int32_t height, Data* value, std::int32_t id,
                  std::int32_t layer = 1);
  // The root group of the kind on layer 0, made the default control.
  ControlGroup* AddRoot(std::int32_t kind);
  // The list drops its rows and asks the window for them again.
  static void SendRebuild(Control* list);
  static void AddListColumn(ControlList* list, const char16_t* caption, std::int32_t width);

 private:
  SizeInt modalSize;
};

}  // namespace QEL
