#pragma once
// The face tools of an editable polygon mesh in face mode: extrude, inset and bevel. A left
// or middle press away from the tool's handle runs the face operation on the selected faces
// (left: connected regions share their new corners) and records it as the drag's undo step;
// the drag then pushes, shrinks or bevels the new faces. A press on the handle continues the
// last operation while that is still the mesh's last change. A drag is measured along the
// selection's normal on the screen, or upward where the normal points at the viewer. The
// total is shown beside the gizmo and can be typed in the panel.
#include <cstdint>

#include "library/tools/Tool.h"

namespace QEL {

class ToolSurfaceFaceTool : public Tool {
 public:
  static constexpr std::int32_t kAmountId = 0x3100;
  static constexpr std::int32_t kFaceMode = 3;

  std::int32_t GetClassLevel() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsEnabled() const override;
  bool UpdateHover(ControlView3D* view, const PointInt& point) override;
  void OnLButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) override;
  void OnMButtonDown(ControlView3D* view, std::int32_t flags, const PointInt& point) override;

  // The face-operation start: false when the press does not start a new operation.
  virtual bool BeginFaceOperation(ControlView3D* view, std::int32_t flags, const PointInt& point);
  virtual void AddToolOptions(Dialog* dialog, Control* parent) = 0;

  double ReadValue(std::int32_t id, double fallback) const;
  void WriteValue(std::int32_t id, double value);
  std::int32_t GetHoveredHandle() const;

 protected:
  // The kernel's copy of the edit mesh with the new faces, or null.
  virtual CustomDataSurfacePoly* RunKernel(const CustomDataSurfacePoly& mesh, bool regions, bool newGroups) const;
  virtual std::int32_t GetKeepGroupsId() const { return 0x3000; }
  virtual bool RecomputesNormalsAfterKernel() const { return false; }
  DataContainer* EnsureGroup();
  bool ReadFlag(std::int32_t id, bool fallback) const;
  // The selection's world normal taken through the gizmo frame and the world step of the
  // pointer along it; false when the view cannot measure a step.
  bool MeasureStep(ControlView3D* view, std::int32_t dx, std::int32_t dy, double& along) const;
  // Whether a press on the handle goes on with the last operation: the tool ran it on the
  // node, no Reset came since, and the mesh still has the faces it left.
  bool ContinuesOperation(NodeSurfacePolyEdit* node) const;
  void EndOperation();
  // The point and arrow handle every face tool draws, with the drag's guides.
  void DrawHandle(ControlView3D* view, bool boxTip, bool segmentGuide);
  void AddGroupRows(Dialog& dialog, Control* parent, std::int32_t classId);

 private:
  std::int32_t liveNode = -1;
  std::int32_t liveFaces = -1;
};

class ToolSurfaceInset : public ToolSurfaceFaceTool {
 public:
  static constexpr std::int32_t kClassId = 0x43A0;
  static constexpr std::int32_t kKeepGroupsId = 0x3000;
  static constexpr std::int32_t kSnapCarryId = 0x3A10;
  static constexpr std::int32_t kAppliedScaleId = 0x3A20;
  static BaseClass* New();
  static bool RegisterTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetIconId() const override { return 257; }
  bool Init() override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  void SetDragging(ControlView3D* view, bool on) override;
  String GetToolName() const override;
  String GetToolTitle() const override;
  void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
              std::int32_t dxPress, std::int32_t dyPress) override;
  void Reset() override;
  void DrawGizmo(ControlView3D* view) override;
  std::int32_t GetHoverCursor(ControlView3D*, const PointInt&) override { return 50; }
  std::int32_t GetDragCursor(ControlView3D*, const PointInt&) override { return 178; }
  void AddToolOptions(Dialog* dialog, Control* parent) override;
  // Scales the weighted points within the selection's plane about its centre.
  virtual void ApplyScale(ControlView3D* view, double factor);
};

class ToolSurfaceExtrude : public ToolSurfaceFaceTool {
 public:
  static constexpr std::int32_t kClassId = 0x4390;
  static constexpr std::int32_t kKeepGroupsId = 0x3000;
  static constexpr std::int32_t kAppliedId = 0x3A10;
  static BaseClass* New();
  static bool RegisterTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetIconId() const override { return 256; }
  bool Init() override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  void SetDragging(ControlView3D* view, bool on) override;
  String GetToolName() const override;
  String GetToolTitle() const override;
  void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
              std::int32_t dxPress, std::int32_t dyPress) override;
  void Reset() override;
  void DrawGizmo(ControlView3D* view) override;
  std::int32_t GetHoverCursor(ControlView3D*, const PointInt&) override { return 49; }
  std::int32_t GetDragCursor(ControlView3D*, const PointInt&) override { return 177; }
  void AddToolOptions(Dialog* dialog, Control* parent) override;
  // Moves the weighted points by the distance along the direction.
  virtual void ApplyOffset(ControlView3D* view, const Vector& direction, double distance);
};

class ToolSurfaceBevel : public ToolSurfaceFaceTool {
 public:
  static constexpr std::int32_t kClassId = 0x43B0;
  static constexpr std::int32_t kModeId = 0x3000;
  static constexpr std::int32_t kKeepGroupsId = 0x3010;
  static constexpr std::int32_t kAppliedId = 0x3A10;
  static constexpr double kSmallestCorner = 0.01;
  static BaseClass* New();
  static bool RegisterTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetIconId() const override { return 258; }
  bool Init() override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  void SetDragging(ControlView3D* view, bool on) override;
  String GetToolName() const override;
  String GetToolTitle() const override;
  void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
              std::int32_t dxPress, std::int32_t dyPress) override;
  void Reset() override;
  void DrawGizmo(ControlView3D* view) override;
  std::int32_t GetHoverCursor(ControlView3D*, const PointInt&) override { return 48; }
  std::int32_t GetDragCursor(ControlView3D*, const PointInt&) override { return 176; }
  void AddToolOptions(Dialog* dialog, Control* parent) override;
  // One bevel step: the corners of the selected faces towards their centroids, along the
  // faces' normals or both, cut so that no face shrinks below the smallest corner distance.
  virtual void ApplyBevel(ControlView3D* view, double step);

 protected:
  CustomDataSurfacePoly* RunKernel(const CustomDataSurfacePoly& mesh, bool regions, bool newGroups) const override;
  std::int32_t GetKeepGroupsId() const override { return kKeepGroupsId; }
  bool RecomputesNormalsAfterKernel() const override { return true; }
};

}  // namespace QEL
