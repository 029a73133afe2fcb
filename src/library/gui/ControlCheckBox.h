#pragma once
// A 13 x 13 box bound to a Bool value; a left click toggles it. A value of another kind shows
// unchecked and is never written.
#include <cstdint>

#include "library/gui/Control.h"

namespace QEL {

class ControlCheckBox : public Control {
 public:
  explicit ControlCheckBox(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlCheckBox"; }
  std::int32_t GetControlType() const override { return kTypeCheckBox; }
  std::int32_t GetHeight() const override { return 18; }

  virtual void ReadValue();
  virtual void WriteValue();
  bool IsBoxChecked() const { return checked; }

  void Paint(DrawContext& context) override;
  bool Refresh() override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;

 private:
  bool checked = false;
  bool pressed = false;
  bool hot = false;
  bool painted = false;
  bool paintedChecked = false;
  bool paintedEnabled = false;
};

}  // namespace QEL
