#pragma once
// The profile curves swept straight by a distance or along the first fragment of a path
// curve, twisted and scaled from the first ring to the last, with both open ends capped:
// the start cap on the last ring, the end cap on the first.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class MeshBudget;

struct Matrix;

class NodeSurfacePolyExtrude : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1532;
  static constexpr std::int32_t kIconId = 35;

  static constexpr std::int32_t kStyleId = 0x5200;
  static constexpr std::int32_t kOriginId = 0x5210;
  static constexpr std::int32_t kDirectionId = 0x5220;
  static constexpr std::int32_t kDistanceId = 0x5230;
  static constexpr std::int32_t kSegmentsId = 0x5240;
  static constexpr std::int32_t kTwistId = 0x5260;
  static constexpr std::int32_t kScaleId = 0x5270;
  static constexpr std::int32_t kWeldSeamsId = 0x5290;
  static constexpr std::int32_t kFlipNormalsId = 0x52A0;
  // Kept in the template and the panel; the build shades by the surface's smoothing angle.
  static constexpr std::int32_t kSmoothShadingId = 0x52B0;
  static constexpr std::int32_t kDistanceSectionId = 0x5A20;
  static constexpr std::int32_t kShapeSectionId = 0x5A40;

  enum Style : std::int32_t { StyleDistance = 0, StylePath = 1, StylePathTurned = 2 };
  // Which point of the profile follows the path.
  enum Origin : std::int32_t { OriginSweepNode = 0, OriginProfile = 1, OriginProfileNode = 2 };

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyExtrude* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  void OnDependencyChanged(std::int32_t changeFlags) override;
  std::int32_t GetIconId() const override;
  CustomData* BuildGeometry(bool rebuild) override;
  // The surface before the finishing sequence (weld, edges, normals); null when out of memory.
  // Counts each part into the budget before making it, and stops once it is passed.
  CustomDataSurfacePoly* BuildSurface(MeshBudget& budget);
  // The same under a budget of its own: past it, the parts made before it was passed.
  CustomDataSurfacePoly* BuildSurface();
  SourceDefinitionList* GetSourceDefinitions() override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

// The rotation that carries axis A onto axis B and the part of up A across axis A onto
// the part of up B across axis B; the axes are not normalised. The identity when either
// frame is degenerate.
Matrix RotationBetweenFrames(const Vector& axisA, const Vector& upA, const Vector& axisB, const Vector& upB);

}  // namespace QEL
