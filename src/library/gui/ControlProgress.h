#pragma once
// The small display controls of attribute panels: a progress bar over a Float64 fraction and
// an etched separator line.
#include <cstdint>

#include "library/gui/Control.h"

namespace QEL {

class ControlProgress : public Control {
 public:
  explicit ControlProgress(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlProgress"; }
  std::int32_t GetControlType() const override { return kTypeProgress; }

  // The whole percent the bound fraction shows, saturated to 0 .. 100; 0 for a value that is
  // not a Float64 or not a number.
  std::int32_t GetPercent() const;

  void Paint(DrawContext& context) override;
};

class ControlSeparator : public Control {
 public:
  static constexpr std::int32_t kHorizontal = 0;
  static constexpr std::int32_t kVertical = 1;

  explicit ControlSeparator(Window* window) : Control(window) {}

  String GetClassName() const override { return u"ControlSeparator"; }
  std::int32_t GetControlType() const override { return kTypeSeparator; }

  void SetOrientation(std::int32_t value) { orientation = value; }
  std::int32_t GetOrientation() const { return orientation; }

  void Paint(DrawContext& context) override;

 private:
  std::int32_t orientation = kHorizontal;
};

}  // namespace QEL
