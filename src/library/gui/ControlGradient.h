#pragma once
// A colour gradient attribute as a colour bar with one handle per key: a double click adds a
// key, a drag moves it, a double click on a handle recolours it and a right click deletes
// it. Each gesture that changes the gradient is one undo step.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/gui/Control.h"

namespace QEL {

class CustomDataGradient;
struct GradientKey;

class ControlGradient : public Control {
 public:
  static constexpr std::int32_t kCursorHand = 0x90;

  explicit ControlGradient(Window* window) : Control(window) {}
  ~ControlGradient() override;

  String GetClassName() const override { return u"ControlGradient"; }
  std::int32_t GetControlType() const override { return kTypeGradient; }
  std::int32_t GetHeight() const override { return 36; }

  // Null unless the first bound value holds a gradient.
  CustomDataGradient* GetGradient() const;
  virtual RectInt GetKeyRect(const GradientKey& key) const;
  // The first key whose handle holds the point (control coordinates).
  virtual void PickKey(const PointInt& point);
  GradientKey* GetSelectedKey() const { return selectedKey; }
  // The bar in window coordinates, as laid out by the last paint or input.
  RectInt GetBarRect() const { return barRect; }
  void LayoutBar();

  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;

 private:
  // The undo snapshot, once per gesture and before its first change.
  void BeginChange();
  void SortKeys(CustomDataGradient& gradient);
  // -1 when the gradient holds no such key.
  std::int32_t KeyIndex(const GradientKey* key) const;
  double PositionAt(std::int32_t windowX) const;

  RectInt barRect{};
  GradientKey* selectedKey = nullptr;
  std::int32_t lastX = 0;
  std::int32_t lastY = 0;
  bool leftHeld = false;
  bool doublePending = false;
  bool rightHeld = false;
  bool changeBegun = false;
};

}  // namespace QEL
