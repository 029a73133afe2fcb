#pragma once
// The regular solids centred on the origin, chosen by family and scaled by the radius:
// tetrahedron, octahedron, icosahedron, dodecahedron and the two spiked solids that raise
// every face of the last two to a point. Shaded flat by default; every face maps its first
// three corners onto one texture triangle.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyHedra : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x152A;
  static constexpr std::int32_t kIconId = 29;

  static constexpr std::int32_t kFamilyId = 0x5000;
  static constexpr std::int32_t kRadiusId = 0x5010;
  static constexpr std::int32_t kCoefficientPId = 0x5020;
  static constexpr std::int32_t kCoefficientQId = 0x5030;
  // Families 0 to 5 have a solid; the template offers 0 to 3, yet stored 4 and 5 build.
  static constexpr std::int32_t kLastFamily = 5;

  static NodeSurfacePolyHedra* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Double sided and flat: the angle limit off, its value 120 after the presets, for the
  // user who turns it on.
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  // Channel 5 anew: for each face three values (0, 0), (1, 0), (0, 1) and the corners
  // (3f, 3f + 1, 3f + 2, 3f + 2).
  virtual void BuildFaceUVs(CustomDataSurfacePoly& mesh);

  void AddGeneratorPanel(Dialog& dialog, Control* parent);

  // The family builders: channel 0 only, welded; null when out of memory.
  static CustomDataSurfacePoly* BuildTetrahedron(double radius);
  static CustomDataSurfacePoly* BuildOctahedron(double radius);
  static CustomDataSurfacePoly* BuildIcosahedron(double radius);
  static CustomDataSurfacePoly* BuildDodecahedron(double radius);
  static CustomDataSurfacePoly* BuildSpikedIcosahedron(double radius);
  static CustomDataSurfacePoly* BuildSpikedDodecahedron(double radius);
  // The builder of the family, which is clamped to 0..5 first.
  static CustomDataSurfacePoly* BuildFamily(std::int32_t family, double radius);
};

}  // namespace QEL
