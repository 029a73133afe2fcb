#pragma once
// The pivot tool: moves the point the other tools turn and scale about, never the geometry.
// In object mode the pivot of the one selected object (its transform compensated, so the
// object keeps its place) or, for several objects or a custom centre, only the document's
// selection centre; in the element modes the selection reference point of the edited curve
// or mesh. Axis drags and typed offsets accumulate in the panel until the tool is reset.
#include <cstdint>

#include "library/tools/ToolOffsetDrag.h"

namespace QEL {

class ToolPivot : public ToolOffsetDrag {
 public:
  static constexpr std::int32_t kClassId = 0x4550;
  // Document attribute: the selection centre is the user's, not the objects'.
  static constexpr std::int32_t kCustomCentreId = 0x1540;
  enum Handle : std::int32_t { kNone = 0, kX = 1, kY = 2, kZ = 3, kCentre = 4 };

  static BaseClass* New();
  static bool RegisterTemplate();
  static const AttributeTemplate* FindTemplate();
  // The drag label: at least three integer digits, two decimals, further digits cut off.
  static String FormatDistance(double distance);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool FillListControl(ControlCombo* list) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  String GetToolName() const override;
  String GetToolTitle() const override;
  void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
              std::int32_t dxPress, std::int32_t dyPress) override;
  void DrawGizmo(ControlView3D* view) override;
  std::int32_t GetHoverCursor(ControlView3D* view, const PointInt& point) override;
  std::int32_t GetDragCursor(ControlView3D* view, const PointInt& point) override;

  // The three targets of a step: m the world move, o the gizmo-frame offset it adds to the
  // panel, the flags the axes that snap. Without a view nothing snaps.
  void MoveObjectPivot(ControlView3D* view, const Vector& move, const Vector& offset, bool x, bool y, bool z);
  void MoveCurveReference(ControlView3D* view, const Vector& move, const Vector& offset, bool x, bool y, bool z);
  void MoveMeshReference(ControlView3D* view, const Vector& move, const Vector& offset, bool x, bool y, bool z);

 private:
  void Apply(ControlView3D* view, const Vector& move, const Vector& offset, bool x, bool y, bool z);
};

}  // namespace QEL
