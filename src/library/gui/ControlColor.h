#pragma once
// A colour attribute as a swatch; a click opens the colour picker and a confirmed new colour
// is written with its undo step and, in auto-key mode, a key.
#include <cstdint>

#include "library/core/Color.h"
#include "library/gui/Control.h"

namespace QEL {

class ControlColor : public Control {
 public:
  explicit ControlColor(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlColor"; }
  std::int32_t GetControlType() const override { return kTypeColor; }
  std::int32_t GetHeight() const override { return 18; }

  virtual void SetFlagged() { flagged = true; }
  virtual bool IsFlagged() const { return flagged; }
  // Only a bound Color is read; any other value leaves the last colour shown.
  virtual void LoadColor();
  // Writes the colour unless the bound value already holds exactly it.
  virtual void StoreColor();
  const Color& GetColor() const { return color; }
  void SetColor(const Color& value) { color = value; }

  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;

 private:
  Color color{0.8, 0.5, 0.3, 1.0};
  bool flagged = false;
  bool pressed = false;
};

// Each channel limited to 0 .. 1 (NaN as 0) before it becomes a byte.
std::uint32_t ClampedColorRef(const Color& color);

}  // namespace QEL
