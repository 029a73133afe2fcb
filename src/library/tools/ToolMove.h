#pragma once
// The move tool: translates the selected objects, the weighted points of the edited curve or
// the weighted vertices of the edited mesh by dragging its arrows, planes and centre box, or
// by typed offsets. The offsets accumulate in the gizmo frame until the tool is reset.
#include <cstdint>

#include "library/tools/Tool.h"

namespace QEL {

class ToolMove : public Tool {
 public:
  static constexpr std::int32_t kClassId = 0x4120;
  static constexpr std::int32_t kOffsetXId = 0x3100;
  static constexpr std::int32_t kOffsetYId = 0x3110;
  static constexpr std::int32_t kOffsetZId = 0x3120;
  static constexpr std::int32_t kOffsetNormalId = 0x3130;
  static constexpr std::int32_t kOffsetTangentId = 0x3140;
  static constexpr std::int32_t kGroupCaptionId = 0x3A00;
  // Handles: axes, planes, centre box.
  enum Handle : std::int32_t { kNone = 0, kX = 1, kY = 2, kZ = 3, kXY = 4, kXZ = 5, kYZ = 6, kCentre = 7 };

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

  // The stored working values; zero vectors when missing, of another kind or not finite.
  Vector GetTotalOffset() const;
  Vector GetSnapRemainder() const;
  // 0 for a stored handle outside 1..7.
  std::int32_t GetActiveHandle() const;

  // The three moves; the flags say along which gizmo axes the step is constrained, for
  // snapping. Without a view nothing snaps.
  void MoveObjects(ControlView3D* view, const Vector& worldDelta, const Vector& frameDelta, bool x, bool y, bool z);
  void MoveCurvePoints(ControlView3D* view, const Vector& rawDelta, const Vector& worldDelta,
                       const Vector& frameDelta, bool x, bool y, bool z);
  void MoveMeshVertices(ControlView3D* view, const Vector& worldDelta, const Vector& frameDelta, bool x, bool y,
                        bool z);

 private:
  void SetVector(std::int32_t id, const Vector& value);
  void AddToTotal(const Vector& frameDelta);
  void MirrorPanel();
  // A typed or 3-D mouse change: the difference in the gizmo frame, applied without a view.
  void ApplyFrameDifference(const Vector& difference);
};

}  // namespace QEL
