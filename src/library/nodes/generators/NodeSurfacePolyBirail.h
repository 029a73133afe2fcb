#pragma once
// Profile curves swept between two rail curves. Each profile is a key at the rail position
// nearest to its node; at every rail row each key is fitted between the rails, its ends on
// them, and the row is the blend of the keys around it, on lines or on the parabola or cubic
// through neighbouring keys. Without profiles the surface is ruled between the rails. Rails
// and profiles are placed in world space.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class MeshBudget;

class NodeSurfacePolyBirail : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1538;
  static constexpr std::int32_t kIconId = 34;

  static constexpr std::int32_t kRailSamplesId = 0x5010;
  static constexpr std::int32_t kProfileSamplesId = 0x5020;
  static constexpr std::int32_t kSmoothId = 0x5030;
  static constexpr std::int32_t kProportionalId = 0x5040;
  static constexpr std::int32_t kWeldSeamsId = 0x5050;
  static constexpr std::int32_t kFlipNormalsId = 0x5060;

  static constexpr std::int32_t kFirstRailId = 16;
  static constexpr std::int32_t kSecondRailId = 32;
  static constexpr std::int32_t kProfilesId = 48;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyBirail* Create(Document* document);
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
  // The surface before the finishing sequence; empty without both rails, null when out of memory.
  // Counts each part into the budget before making it, and stops once it is passed.
  CustomDataSurfacePoly* BuildSurface(MeshBudget& budget);
  // The same under a budget of its own: past it, the parts made before it was passed.
  CustomDataSurfacePoly* BuildSurface();
  SourceDefinitionList* GetSourceDefinitions() override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
