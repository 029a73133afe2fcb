#pragma once
// Solid slabs of the linked profile curves: every fragment swept straight along its curve's
// plane normal, with an optional bevelled edge below and above the straight part (chamfered,
// convex or hollow), closed by a top and a bottom cap. The curves are placed by their nodes'
// local matrices.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class MeshBudget;

class NodeSurfacePolyBevel : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1530;
  static constexpr std::int32_t kIconId = 33;

  static constexpr std::int32_t kExtrudeSegmentsId = 0x5110;
  static constexpr std::int32_t kSidesSegmentsId = 0x5120;
  static constexpr std::int32_t kSidesWidthId = 0x5130;
  static constexpr std::int32_t kSidesDepthId = 0x5140;
  static constexpr std::int32_t kExtrudeDepthId = 0x5150;
  static constexpr std::int32_t kSidesEdgesId = 0x5160;
  static constexpr std::int32_t kSurfacePositionId = 0x5170;
  static constexpr std::int32_t kTopSideId = 0x5180;
  static constexpr std::int32_t kBottomSideId = 0x5190;
  static constexpr std::int32_t kWeldSeamsId = 0x51A0;
  static constexpr std::int32_t kFlipNormalsId = 0x51B0;
  static constexpr std::int32_t kShapeSectionId = 0x5A30;
  static constexpr std::int32_t kSidesSectionId = 0x5A40;

  // "Sides Edges".
  enum Edge : std::int32_t { EdgeChamfer = 0, EdgeConvex = 1, EdgeHollow = 2 };
  // "Surface Position": where the profile lies on the slab.
  enum Position : std::int32_t { PositionCentre = 0, PositionTop = 1, PositionBottom = 2 };

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyBevel* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Both ends capped.
  bool Init() override;
  void OnDependencyChanged(std::int32_t changeFlags) override;
  std::int32_t GetIconId() const override;
  CustomData* BuildGeometry(bool rebuild) override;
  // The surface before the finishing sequence; null when out of memory. Counts each part into the
  // budget before making it, and stops once it is passed.
  CustomDataSurfacePoly* BuildSurface(MeshBudget& budget);
  // The same under a budget of its own: past it, the parts made before it was passed.
  CustomDataSurfacePoly* BuildSurface();
  SourceDefinitionList* GetSourceDefinitions() override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
