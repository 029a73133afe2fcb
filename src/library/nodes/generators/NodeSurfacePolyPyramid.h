#pragma once
// The four-sided pyramid over a rectangle in the x-z plane, its apex above the base centre:
// four triangular sides divided into rows from the apex and an optional flat bottom. A
// negative extent mirrors it and turns the corner order so that every face still faces
// outward.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyPyramid : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1527;
  static constexpr std::int32_t kIconId = 19;

  static constexpr std::int32_t kWidthId = 0x5000;
  static constexpr std::int32_t kDepthId = 0x5010;
  static constexpr std::int32_t kHeightId = 0x5020;
  static constexpr std::int32_t kWidthSegmentsId = 0x5030;
  static constexpr std::int32_t kDepthSegmentsId = 0x5040;
  static constexpr std::int32_t kHeightSegmentsId = 0x5050;
  static constexpr std::int32_t kCapId = 0x5060;
  static constexpr std::int32_t kWeldSeamsId = 0x5070;
  static constexpr std::int32_t kOriginCenterId = 0x5080;

  static NodeSurfacePolyPyramid* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);

  // One side: rows from the apex origin + apexOffset/2 (row 0, all of its points there) to
  // the base edge origin + baseOffset -/+ baseAxis/2; an apex triangle and quads below it
  // per base segment; not welded. Counts are the caller's clamped ones; null when out of
  // memory.
  static CustomDataSurfacePoly* BuildPyramidSide(const Vector& origin, const Vector& baseAxis,
                                                 const Vector& apexOffset, const Vector& baseOffset,
                                                 std::int32_t baseSegments, std::int32_t heightSegments, bool flip);
  // The pyramid from its extents and segment counts, the faces wound by flip; the build
  // passes flip for an odd number of negative extents.
  static CustomDataSurfacePoly* BuildPyramid(double width, double depth, double height, std::int32_t widthSegments,
                                             std::int32_t depthSegments, std::int32_t heightSegments, bool cap,
                                             bool originCenter, bool flip);
};

}  // namespace QEL
