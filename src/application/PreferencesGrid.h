#pragma once
// The grid preference page: the construction grid of the 3-D views (also the snapping step
// of the move and create tools) and the grid of the animation curve editor and timeline.
// Drawing and snapping are the readers' work; the page keeps the values and tells the
// views when they change.
#include <cstdint>

#include "application/PreferencesPage.h"

namespace QEL {

class Control;

class PreferencesGrid : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8300;
  static constexpr std::int32_t kSpacingId = 0x3000;
  static constexpr std::int32_t kSubdivisionsId = 0x3010;
  static constexpr std::int32_t kExtentId = 0x3020;
  static constexpr std::int32_t kCurveTimeStepId = 0x3100;
  static constexpr std::int32_t kCurveValueStepId = 0x3110;
  static constexpr std::int32_t kCurveTimeSubdivisionsId = 0x3120;
  static constexpr std::int32_t kCurveValueSubdivisionsId = 0x3130;
  // The most grid lines a view draws in each direction.
  static constexpr std::int32_t kMaxLineCount = 128;

  PreferencesGrid() : PreferencesPage(kClassId, u"PreferencesGrid") {}

  // Builds and registers the "Preferences Grid" template; true.
  static bool RegisterTemplate();

  void OnAttributesChanged(std::int32_t attributeId) override;
  // A stored page lacks the values of an older program: their template defaults come
  // back, so that no reader divides by a zero spacing or subdivision.
  void OnAttributesRead() override { RestoreTemplateDefaults(); }
  // The page's panel; the caller owns it. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;

  // Each 0 (0.0) when missing or of another kind.
  double GetGridSpacing() const;
  std::int32_t GetGridSubdivisions() const;
  double GetCurveGridTimeStep() const;
  double GetCurveGridValueStep() const;
  std::int32_t GetCurveGridSubdivisions() const;
  std::int32_t GetCurveGridValueSubdivisions() const;

  // The grid of a perspective view from spacing, subdivisions and extent: lines per
  // direction (2 × subdivisions × floor(extent / spacing) + 1, at most 128) and their
  // distance; 0 lines for values no grid can be drawn from.
  struct ViewGrid {
    std::int32_t lineCount = 0;
    double lineDistance = 0.0;
  };
  ViewGrid GetViewGrid() const;
};

}  // namespace QEL
