#pragma once
// The common ground of the pivot tool and the curve point tools: offsets X, Y and Z in the
// panel that mirror the movement accumulated since the last reset, the snap remainder that
// is cleared whenever a drag starts or ends, the hover over the gizmo's handles, and the
// drag of the weighted points of the edited curve.
#include <cstdint>

#include "library/tools/Tool.h"

namespace QEL {

class ToolOffsetDrag : public Tool {
 public:
  static constexpr std::int32_t kOffsetXId = 0x3100;
  static constexpr std::int32_t kOffsetYId = 0x3110;
  static constexpr std::int32_t kOffsetZId = 0x3120;
  static constexpr std::int32_t kGroupCaptionId = 0x3A00;

  // A template of the three offsets under the name and class id.
  static bool RegisterOffsetTemplate(const char16_t* name, std::int32_t classId);

  void SetDragging(ControlView3D* view, bool on) override;
  void Reset() override;
  bool UpdateHover(ControlView3D* view, const PointInt& point) override;

  // The stored working values; zero vectors when missing, of another kind or not finite.
  Vector GetTotalOffset() const;
  Vector GetSnapRemainder() const;
  // The typed offset of the panel; 0 when missing or not finite.
  double GetOffset(std::int32_t id) const;
  // 0 for a stored handle outside 1..4.
  std::int32_t GetActiveHandle() const;

 protected:
  // The class's own group from its template, with the working values at their start.
  bool InitOffsetGroup(std::int32_t classId);
  // The coordinate-system group, the falloff group when asked, then the offsets.
  Dialog* BuildOffsetDialog(Window* window, Control* parent, std::int32_t classId, bool withFalloff);
  // What the panel's offsets ask beyond the accumulated movement, as a gizmo-frame step.
  Vector GetTypedDifference() const;
  void SetVector(std::int32_t id, const Vector& value);
  void AddToTotal(const Vector& frameDelta);
  void MirrorPanel();
  // The snap flags of a free step in the view: the axis along the view's depth stays free.
  static void FreeSnapFlags(ControlView3D* view, bool& x, bool& y, bool& z);
  // Moves every weighted point of the single edited curve by the world step (its weight and
  // w scaling it); snaps only with a view, the local toggle on and one selected point.
  void MoveCurvePoints(ControlView3D* view, const Vector& worldDelta, bool x, bool y, bool z);
  // The curve tools' drag step.
  void DragCurvePoints(ControlView3D* view, std::int32_t dxLast, std::int32_t dyLast);
};

}  // namespace QEL
