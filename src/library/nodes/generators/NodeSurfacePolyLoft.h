#pragma once
// A surface skinned through the first fragments of the linked section curves, in link
// order: every section sampled at the same parameters, each one forwards or reversed by its
// row's toggle, and rings between neighbouring sections on a line, or on the parabola or
// cubic through the nearest three or four sections. The sections are placed in world space.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class MeshBudget;

class NodeSurfacePolyLoft : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1533;
  static constexpr std::int32_t kIconId = 37;

  static constexpr std::int32_t kCurveSegmentsId = 0x5010;
  static constexpr std::int32_t kSectionSegmentsId = 0x5020;
  static constexpr std::int32_t kSmoothId = 0x5030;
  static constexpr std::int32_t kWeldSeamsId = 0x5040;
  static constexpr std::int32_t kFlipNormalsId = 0x5050;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyLoft* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Neither end capped.
  bool Init() override;
  void OnDependencyChanged(std::int32_t changeFlags) override;
  std::int32_t GetIconId() const override;
  CustomData* BuildGeometry(bool rebuild) override;
  // The surface before the finishing sequence; empty when fewer than two sections are linked or any
  // linked section has no usable curve, null when out of memory. Counts each part into the budget
  // before making it, and stops once it is passed.
  CustomDataSurfacePoly* BuildSurface(MeshBudget& budget);
  // The same under a budget of its own: past it, the parts made before it was passed.
  CustomDataSurfacePoly* BuildSurface();
  SourceDefinitionList* GetSourceDefinitions() override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
