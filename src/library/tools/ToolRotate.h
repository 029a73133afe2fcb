#pragma once
// The rotate tool: turns the selected objects about the selection centre, or the weighted
// points of the edited curve and vertices of the edited mesh about their selection centre,
// by dragging its rings (the angle follows the pointer around the centre where the press met
// the ring's plane) or by typed angles. Angles snap to the document's rotation steps.
#include <cstdint>

#include "library/tools/Tool.h"

namespace QEL {

class ToolRotate : public Tool {
 public:
  static constexpr std::int32_t kClassId = 0x4130;
  static constexpr std::int32_t kAngleXId = 0x3100;
  static constexpr std::int32_t kAngleYId = 0x3110;
  static constexpr std::int32_t kAngleZId = 0x3120;
  static constexpr std::int32_t kAngleNormalId = 0x3130;
  static constexpr std::int32_t kGroupCaptionId = 0x3A00;
  enum Handle : std::int32_t { kNone = 0, kRingX = 1, kRingY = 2, kRingZ = 3, kRingView = 4 };

  static BaseClass* New();
  static bool RegisterTemplate();
  static const AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeVisible(std::int32_t attributeId) override;
  bool FillListControl(ControlCombo* list) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  void SetDragging(ControlView3D* view, bool on) override;
  String GetToolName() const override;
  String GetToolTitle() const override;
  void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
              std::int32_t dxPress, std::int32_t dyPress) override;
  void Reset() override;
  void DrawGizmo(ControlView3D* view) override;
  bool UpdateHover(ControlView3D* view, const PointInt& point) override;
  std::int32_t GetHoverCursor(ControlView3D* view, const PointInt& point) override;
  std::int32_t GetDragCursor(ControlView3D* view, const PointInt& point) override;
  bool AcceptsSpaceMouseMotion() const override { return true; }
  bool ApplySpaceMouseMotion(bool worldAxes, const double (&values)[6]) override;

  // 0 for a stored handle outside 1..4.
  std::int32_t GetActiveHandle() const;
  // The per-ring totals since the last reset; zero when missing or not finite.
  Vector GetTotals() const;
  bool IsRingHit() const { return ringHit; }

  // Angles in degrees about a unit direction.
  void RotateObjects(ControlView3D* view, const Vector& axis, double angle);
  void RotateCurvePoints(const Vector& axis, double angle, bool axisInNodeFrame);
  void RotateMeshVertices(const Vector& axis, double angle, bool axisInNodeFrame);

 private:
  // The plane of the pressed ring and where the press met it; the drawing does it after a
  // drag starts, a move that comes first does it itself.
  void RecordRingPlane(ControlView3D* view);
  double ReadDouble(std::int32_t id) const;
  void SetDouble(std::int32_t id, double value);
  void MirrorPanel();
  // A typed or 3-D mouse change: the difference of the totals, as one rotation vector.
  void ApplyTotalsDifference(const Vector& difference);

  bool ringHit = false;
};

}  // namespace QEL
