#pragma once
// The flat grid generator: a double-sided rectangle in the node's XZ plane. Its corner
// order is the reverse of a cube patch over the same axes, so that it faces +y; one
// negative extent turns it back.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyPlane : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1526;
  static constexpr std::int32_t kIconId = 17;

  static constexpr std::int32_t kWidthId = 0x5000;
  static constexpr std::int32_t kDepthId = 0x5010;
  static constexpr std::int32_t kWidthSegmentsId = 0x5020;
  static constexpr std::int32_t kDepthSegmentsId = 0x5030;
  static constexpr std::int32_t kOriginCenterId = 0x5040;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyPlane* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  // A new grid of widthSegments x depthSegments quads, column by column; null when out of
  // memory.
  static CustomDataSurfacePoly* BuildPlaneGrid(double width, double depth, std::int32_t widthSegments,
                                               std::int32_t depthSegments, bool flip, bool originCenter);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Also turns "Properties - Double Sided" on: a plane is seen from both sides.
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
