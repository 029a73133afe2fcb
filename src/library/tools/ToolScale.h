#pragma once
// The scale tool: scales the selected objects along their own axes about the selection
// centre, or the weighted points of the edited curve and vertices of the edited mesh in the
// gizmo frame, by dragging its box-tipped axes, planes and centre box or by typed factors.
// The drag's running factor is the document's and shows as a percentage.
#include <cstdint>

#include "library/tools/Tool.h"

namespace QEL {

class ToolScale : public Tool {
 public:
  static constexpr std::int32_t kClassId = 0x4140;
  static constexpr std::int32_t kFactorXId = 0x3100;
  static constexpr std::int32_t kFactorYId = 0x3110;
  static constexpr std::int32_t kFactorZId = 0x3120;
  static constexpr std::int32_t kFactorNormalId = 0x3130;
  static constexpr std::int32_t kGroupCaptionId = 0x3A00;
  enum Handle : std::int32_t { kNone = 0, kX = 1, kY = 2, kZ = 3, kCentre = 4, kXY = 5, kXZ = 6, kYZ = 7 };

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
  // Objects always scale along their own axes.
  std::int32_t GetCoordinateSystem() const override;
  void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
              std::int32_t dxPress, std::int32_t dyPress) override;
  void Reset() override;
  void DrawGizmo(ControlView3D* view) override;
  bool UpdateHover(ControlView3D* view, const PointInt& point) override;
  std::int32_t GetHoverCursor(ControlView3D* view, const PointInt& point) override;
  std::int32_t GetDragCursor(ControlView3D* view, const PointInt& point) override;
  bool AcceptsSpaceMouseMotion() const override { return true; }
  bool ApplySpaceMouseMotion(bool worldAxes, const double (&values)[6]) override;

  std::int32_t GetActiveHandle() const;
  // The factors since the last reset; zero components where nothing is stored.
  Vector GetTotals() const;

  // Applies the per-axis factors; the step factor multiplies the document's running factor.
  // Without a view the selection centre is not recomputed.
  void ScaleSelection(ControlView3D* view, const Vector& factors, double stepFactor);

 private:
  void ScaleObjects(ControlView3D* view, const Vector& factors, double stepFactor);
  void ScaleMeshVertices(const Vector& factors, double stepFactor, ControlView3D* view);
  void ScaleCurvePoints(const Vector& factors, double stepFactor, ControlView3D* view);
  void MultiplyTotals(const Vector& factors, double stepFactor);
  // The gizmo frame the elements scale in, made local to the edited node with the toggle.
  Matrix ElementFrame(ControlView3D* view) const;
  double ReadDouble(std::int32_t id, double fallback) const;
  void SetDouble(std::int32_t id, double value);
  void MirrorPanel();
};

}  // namespace QEL
