#pragma once
// The base of the surface deformer tools. A deformer reshapes the weighted points of the
// single edited polygon mesh in place: every amount step recomputes the points from a
// snapshot of the mesh with the total amount since the snapshot, so dragging the amount back
// to 0 gives the snapshot back bit for bit. A reset commits: the current mesh becomes the new
// snapshot and the amount returns to 0. Its gizmo moves the centre, turns the direction and
// drags the two bounds of the deformed region, shown as a lattice box.
#include <cstdint>
#include <vector>

#include "library/tools/Tool.h"

namespace QEL {

class ToolSurfaceDeformer : public Tool {
 public:
  static constexpr std::int32_t kClassId = 0x4400;
  // Options of the level-2 container.
  static constexpr std::int32_t kAmountId = 0x3000;
  static constexpr std::int32_t kStrengthId = 0x3010;
  static constexpr std::int32_t kAxisId = 0x3020;
  static constexpr std::int32_t kDirectionId = 0x3030;
  static constexpr std::int32_t kBoundsOnId = 0x3100;
  static constexpr std::int32_t kUpperBoundId = 0x3110;
  static constexpr std::int32_t kLowerBoundId = 0x3120;
  // Run-time values of the same container.
  static constexpr std::int32_t kSnapRemainderId = 0x3A20;
  static constexpr std::int32_t kCentreOffsetId = 0x3A30;
  // Panel rows.
  static constexpr std::int32_t kBoundsGroupId = 0x3B00;
  static constexpr std::int32_t kDeformerGroupId = 0x4A00;
  static constexpr std::int32_t kSeparatorId = 0x4B00;
  enum Handle : std::int32_t {
    kNone = 0, kAmount = 1, kAxisX = 2, kAxisY = 3, kAxisZ = 4, kCentre = 5, kRing = 6, kUpper = 7, kLower = 8
  };
  // The gizmo half-size until a view has drawn the gizmo.
  static constexpr double kInitialHalfSize = 1.0;

  static BaseClass* New();
  static bool RegisterTemplate();

  ToolSurfaceDeformer();
  ~ToolSurfaceDeformer() override;
  ToolSurfaceDeformer(const ToolSurfaceDeformer&) = delete;
  ToolSurfaceDeformer& operator=(const ToolSurfaceDeformer&) = delete;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  // Restored attributes (undo, redo) commit the restored mesh.
  void OnOptionsChanged(std::int32_t attributeId) override;
  void SetDragging(ControlView3D* view, bool on) override;
  bool IsEnabled() const override;
  void OnDrag(ControlView3D* view, const PointInt& point, std::int32_t dxLast, std::int32_t dyLast,
              std::int32_t dxPress, std::int32_t dyPress) override;
  void Reset() override;
  void DrawGizmo(ControlView3D* view) override;
  bool UpdateHover(ControlView3D* view, const PointInt& point) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;

  // The deformer's operations.
  virtual bool NeedsNormals() const { return false; }
  virtual void ReadParameters(ControlView3D* view, bool idleRefresh);
  virtual void BeginApply(ControlView3D*) {}
  // The point deformed by the amount; the base leaves it as it is.
  virtual Vector& DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector& normal,
                              double amount, bool middleButton);
  virtual Vector& DeformPointAt(Vector& out, ControlView3D* view, const Vector& point, std::int32_t index,
                                double amount, bool middleButton);
  // Raises the live amount by the delta and recomputes the weighted points from the snapshot.
  virtual void ApplyAmount(ControlView3D* view, double delta);
  virtual void MoveCenter(ControlView3D* view, const Vector& delta, bool alongX, bool alongY, bool alongZ);
  virtual void BuildBoundsPanel(Dialog* dialog, Control* parent);
  virtual bool HasDirection() const { return false; }
  virtual void BuildDeformerPanel(Dialog* dialog, Control* parent);

  // The unit vector of the axis: 3 is the view's axis (of the last drawing without a view),
  // 4 to 6 the zero vector.
  Vector GetAxisVector(ControlView3D* view, std::int32_t axis) const;
  static Vector RotateAboutAxis(std::int32_t axis, const Vector& p, double radians);
  Vector GetDirectionVector(ControlView3D* view, std::int32_t axis) const;
  void UpdateDirectionMatrices(ControlView3D* view, std::int32_t axis, double degrees);

  double GetLiveAmount() const;
  std::int32_t GetCurrentHandle() const;
  double GetHalfSize() const { return halfSize; }
  // The half-size a drawing left, as the next drag step uses it.
  void SetHalfSize(double value);
  double GetUpperBound() const { return upperBound; }
  double GetLowerBound() const { return lowerBound; }
  const CustomDataSurfacePoly* GetSnapshot() const { return snapshot; }
  std::int32_t GetSnapshotGeneration() const { return snapshotGeneration; }

 protected:
  // The strength blend of the deformed local point, taken back through the pivot matrix.
  Vector Blend(const Vector& point, const Vector& local) const;
  // The point relative to the centre and its axial coordinate.
  Vector Local(const Vector& point) const;
  double Axial(ControlView3D* view, const Vector& local) const;
  double ClampAxial(double t) const;
  // t over the bound range; 0 where the range is empty.
  double Normalised(double t) const;
  double ReadOption(std::int32_t id, double fallback) const;
  double ReadOption(std::int32_t id, double fallback, double minimum, double maximum) const;
  std::int32_t ReadChoice(std::int32_t id, std::int32_t fallback, std::int32_t minimum, std::int32_t maximum) const;
  void WriteOption(std::int32_t id, double value);
  void WriteHandle(std::int32_t handle);
  // The tool's own options (level 3), with the template's defaults where they are missing.
  double ReadOwnOption(std::int32_t id, double fallback, double minimum, double maximum) const;
  bool ReadOwnFlag(std::int32_t id, bool fallback) const;
  std::int32_t ReadOwnChoice(std::int32_t id, std::int32_t fallback, std::int32_t minimum, std::int32_t maximum) const;
  DataContainer* GetDeformerGroup() const;
  DataContainer* EnsureGroup(std::int32_t level, std::int32_t classId);
  // A panel of the six axis tools: the deformer group with the rows of the tool's own.
  Control* AddDeformerGroup(Dialog& dialog, Control* parent, std::int32_t classId);
  void AddAxisTemplateRows(Dialog& dialog, Control* group);
  // Whether the snapshot still belongs to the shown mesh.
  bool IsSnapshotCurrent() const;
  void DrawLattice(ControlView3D* view, const Matrix& gizmo, double half, double upper, double lower,
                   const Color& upperColor, const Color& lowerColor, const Color& boxColor);
  Vector GetDeformCentre() const;
  void UpdateCentreMatrices();
  bool IsMiddleButtonDrag() const { return GetPressedButton() == 1; }

  Matrix pivot = Matrix::Identity();
  Matrix pivotInverse = Matrix::Identity();
  Matrix direction = Matrix::Identity();
  Matrix directionInverse = Matrix::Identity();
  CustomDataSurfacePoly* snapshot = nullptr;
  std::vector<Vector> snapshotNormals;
  std::int32_t axis = 1;
  double directionAngle = 0.0;
  double strength = 1.0;
  double dragHalfSize = kInitialHalfSize;
  bool boundsOn = false;
  double upperBound = kInitialHalfSize;
  double lowerBound = -kInitialHalfSize;

 private:
  void TakeSnapshot();
  void StoreWrittenPositions();
  void UpdateBounds();
  bool StepRing(ControlView3D* view, const PointInt& point, const Matrix& gizmo);
  void DrawDragLabels(ControlView3D* view, const Matrix& gizmo, const Vector& centre);

  double halfSize = kInitialHalfSize;
  std::int32_t lastViewKind = -1;
  Vector lastViewDirection;
  std::int32_t snapshotNodeId = -1;
  const CustomDataSurfacePoly* snapshotMesh = nullptr;
  std::int32_t snapshotGeneration = 0;
  // The positions of the edit mesh as this tool last left them: anything else that changed
  // the mesh since (an undo of another tool's step) makes the snapshot stale.
  std::vector<Vector> writtenPositions;
};

}  // namespace QEL
