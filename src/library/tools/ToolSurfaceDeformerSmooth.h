#pragma once
// The smooth and noise deformers: no axis and no gizmo. Smooth relaxes the weighted points
// towards their edge neighbours of the snapshot; noise displaces them by a repeatable
// pseudo-random amount, along each point's normal or in a random direction.
#include <cstdint>
#include <vector>

#include "library/tools/ToolSurfaceDeformer.h"

namespace QEL {

class ToolSurfaceDeformerSmooth : public ToolSurfaceDeformer {
 public:
  static constexpr std::int32_t kClassId = 0x4480;
  static constexpr std::int32_t kMaxNeighbours = 256;
  static BaseClass* New();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override { return 295; }
  String GetToolName() const override;
  String GetToolTitle() const override;
  std::int32_t GetHoverCursor(ControlView3D*, const PointInt&) override { return 54; }
  std::int32_t GetDragCursor(ControlView3D*, const PointInt&) override { return 182; }
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void DrawGizmo(ControlView3D*) override {}
  void ReadParameters(ControlView3D* view, bool idleRefresh) override;
  Vector& DeformPointAt(Vector& out, ControlView3D* view, const Vector& point, std::int32_t index, double amount,
                        bool middleButton) override;
  void BuildDeformerPanel(Dialog* dialog, Control* parent) override;

  // The weight of each neighbour for a point of n distinct neighbours.
  static double NeighbourWeight(std::int32_t n);

 private:
  void BuildNeighbours();

  // The snapshot's positions, and each point's distinct neighbours in them: the
  // neighbourCounts[i] of point i from neighbourStarts[i] on.
  const Vector* positions = nullptr;
  std::int32_t positionCount = 0;
  std::vector<std::int32_t> neighbourStarts;
  std::vector<std::int32_t> neighbourCounts;
  std::vector<std::int32_t> neighbours;
  // The snapshot the lists were built from; -1 when nothing is built.
  std::int32_t builtGeneration = -1;
};

class ToolSurfaceDeformerNoise : public ToolSurfaceDeformer {
 public:
  static constexpr std::int32_t kClassId = 0x4470;
  static constexpr std::int32_t kOffsetId = 0x4010;
  static constexpr std::int32_t kMinimumId = 0x4020;
  static constexpr std::int32_t kMaximumId = 0x4030;
  static constexpr std::int32_t kModeId = 0x4040;
  static BaseClass* New();
  static bool RegisterTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override { return 294; }
  String GetToolName() const override;
  String GetToolTitle() const override;
  std::int32_t GetHoverCursor(ControlView3D*, const PointInt&) override { return 52; }
  std::int32_t GetDragCursor(ControlView3D*, const PointInt&) override { return 180; }
  bool Init() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void DrawGizmo(ControlView3D*) override {}
  bool NeedsNormals() const override { return true; }
  void ReadParameters(ControlView3D* view, bool idleRefresh) override;
  void BeginApply(ControlView3D*) override { counter = 0; }
  Vector& DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector& normal, double amount,
                      bool middleButton) override;
  // The next value of the sequence, clamped into [minimum, maximum].
  virtual double NextRandom();
  void BuildDeformerPanel(Dialog* dialog, Control* parent) override;

  void RestartSequence() { counter = 0; }
  // The sequence's value before the clamp, for the counter given.
  static double RandomAt(std::uint32_t counter);

 private:
  std::int32_t mode = 0;
  double offset = 0.5;
  double minimum = 0.0;
  double maximum = 1.0;
  std::uint32_t counter = 0;
};

}  // namespace QEL
