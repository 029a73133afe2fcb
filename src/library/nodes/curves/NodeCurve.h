#pragma once
// Base of every curve node: the generators and the editable curve. Group 0x200 holds the
// settings all curves share (how fragments that inherit them are interpolated, subdivided
// and cut to their visible region, and how the curve is shown) beside the base curve the
// node builds and the evaluated curve its tags leave; a generator keeps its own values in
// group 0x300.
//
// While the view shows curves the node draws and picks its tags, its evaluated curve and
// then its children, so that a child never vanishes because a display switch changed.
#include <cstdint>

#include "library/core/String.h"
#include "library/geometry/CurveFragment.h"
#include "library/nodes/Node.h"

namespace QEL {

class CustomDataCurve;

class NodeCurve : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1700;
  static constexpr std::int32_t kEditClassId = 0x1710;
  static constexpr std::int32_t kGroupKey = 0x200;
  static constexpr std::int32_t kBaseGeometryId = 0x3000;
  static constexpr std::int32_t kGeometryId = 0x3010;
  static constexpr std::int32_t kInterpolationId = 0x3100;
  static constexpr std::int32_t kSubdivisionId = 0x3200;
  static constexpr std::int32_t kInterpolationCountId = 0x3210;
  static constexpr std::int32_t kInterpolationAngleId = 0x3220;
  static constexpr std::int32_t kInterpolationLengthId = 0x3230;
  static constexpr std::int32_t kUseNodeColorId = 0x3300;
  static constexpr std::int32_t kShowDirectionId = 0x3310;
  static constexpr std::int32_t kShowPointsId = 0x3320;
  static constexpr std::int32_t kTangentWhiskersId = 0x3330;
  static constexpr std::int32_t kNormalWhiskersId = 0x3340;
  static constexpr std::int32_t kVisibleStartId = 0x3400;
  static constexpr std::int32_t kVisibleEndId = 0x3410;
  // The document's switch that lets curves be picked.
  static constexpr std::int32_t kDocumentCurvePickId = 0x1620;

  // The factory of class id 0x1700; null when allocation fails.
  static BaseClass* New();
  // Builds and registers the "Curve" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  // The node and curve rows, then AddExtraPanel.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // A curve under anything but a group or the root is rebuilt on every change and time step.
  void InvalidateAttribute(std::int32_t attributeId) override;
  void OnTimeChanged() override;

  bool IsGeometryAnimated() override;
  void OnGeometryEvaluated() override;
  CustomData* GetGeometry() override;
  CustomData* GetEvaluatedGeometry() override;
  // Both take the geometry; without group 0x200 it is deleted.
  void SetGeometry(CustomData* geometry) override;
  void SetEvaluatedGeometry(CustomData* geometry) override;
  // Control points, and control points less one per fragment that has any, of the
  // evaluated curve; a closed fragment counts as an open one.
  std::int32_t GetVertexCount() override;
  std::int32_t GetEdgeCount() override;
  // The children's bounds with the evaluated curve's under the matrix.
  BoundingBox GetBounds(const Matrix& matrix) override;
  // Replaces the node by an editable curve that starts from its base curve; this node, and
  // the document untouched, when the editable curve cannot be made.
  Node* MakeEditable(HistoryCommand* command) override;
  bool HasEditableGeometry() const override { return true; }
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The rows every curve panel starts with.
  void AddCurvePanel(Dialog& dialog, Control* parent);
  // Room for rows of a plain curve node after its curve rows.
  virtual void AddExtraPanel(Dialog& dialog, Control* parent);

  // Null when the value, its payload or the group is missing or of another kind.
  CustomDataCurve* GetBaseCurve() const;
  CustomDataCurve* GetCurve() const;
  // What fragments that inherit the node's settings read; a count outside the template's
  // range is clamped and a value that is not finite reads as its default.
  CurveNodeSettings GetCurveSettings() const;
  // Flags the GPU copies of the evaluated curve for rebuilding.
  void InvalidateResources();

  // The point at angle phi (radians) and radius r in the generators' axis plane: 0 XY, 1 XZ,
  // 2 YZ; any other plane the origin.
  static Vector PlanePoint(std::int32_t plane, double phi, double r);
  // Appends a control point as every generator makes it.
  static void AddControlPoint(CurveFragment& fragment, const Vector& position);

 protected:
  // A new curve of one empty fragment; null when out of memory.
  static CustomDataCurve* NewSingleFragmentCurve(CurveFragment*& fragment);
  // Spans and samples of every fragment from the node's settings.
  void FinishCurve(CustomDataCurve& curve) const;
  // The samples of every fragment under one mesh budget: a curve whose samples would pass
  // it keeps its control points and spans, has no samples, and the event log says why.
  void TessellateWithinBudget(CustomDataCurve& curve, const CurveNodeSettings& settings) const;

 private:
  CustomDataCurve* GroupCurve(std::int32_t id) const;
  void StoreGroupCurve(std::int32_t id, CustomData* geometry);
  bool CurvesShown(ControlView3D* view) const;
};

}  // namespace QEL
