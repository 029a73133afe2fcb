#pragma once
// Two small controls of windows with panes: a gripper bar whose drag tells its window how far
// the pointer moved from the press (the window moves the panes and the gripper with them),
// and a scrollable block of status lines that the window appends to.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/ControlScroll.h"

namespace QEL {

class ControlGripper : public Control {
 public:
  static constexpr std::int32_t kHorizontal = 0;
  static constexpr std::int32_t kVertical = 1;

  ControlGripper(Window* window, std::int32_t barOrientation) : Control(window), orientation(barOrientation) {}
  ~ControlGripper() override;

  String GetClassName() const override { return u"ControlGripper"; }
  std::int32_t GetControlType() const override { return kTypeGripper; }
  std::int32_t GetOrientation() const { return orientation; }
  bool IsDragging() const { return dragging; }

  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  // The action record's row carries the offset along the drag axis.
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;

 private:
  std::int32_t orientation;
  PointInt pressPoint{};
  bool dragging = false;
};

class ControlStatus : public ControlScroll {
 public:
  explicit ControlStatus(Window* window) : ControlScroll(window) {}
  ~ControlStatus() override;

  String GetClassName() const override { return u"ControlStatus"; }
  std::int32_t GetControlType() const override { return kTypeStatus; }

  virtual void AddLine(const String& line);
  virtual void ClearLines();
  std::int32_t GetLineCount() const { return lines.GetCount(); }
  // Empty out of range.
  String GetLine(std::int32_t index) const;

  void LayoutContent() override;
  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;

 private:
  ArrayPtr<String> lines;
};

}  // namespace QEL
