#pragma once
// The teapot: a fixed mesh of a body (with spout, handle and bottom) and an optional lid,
// copied from built-in tables and scaled; nothing is tessellated when it builds. Body and
// lid stay separate pieces.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

struct TeapotTable;

class NodeSurfacePolyTeapot : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1528;
  static constexpr std::int32_t kIconId = 31;

  static constexpr std::int32_t kSizeScaleId = 0x5000;
  static constexpr std::int32_t kTopOrientationId = 0x5010;

  static NodeSurfacePolyTeapot* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // Keeps the default orientation: a teapot stands upright whatever the view.
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);

  // One piece: positions scaled, texture values (u, 1 - v, 0, 1), the corner records as
  // they are; welded, which merges nothing in the built-in tables. Null when out of memory.
  static CustomDataSurfacePoly* BuildTeapotMesh(double scale, const double (*positions)[3],
                                                const double (*textureValues)[3],
                                                const std::int32_t (*faceCorners)[4],
                                                const std::int32_t (*textureCorners)[4], std::int32_t positionCount,
                                                std::int32_t textureCount, std::int32_t faceCount,
                                                std::int32_t textureFaceCount);
  static CustomDataSurfacePoly* BuildTeapotMesh(double scale, const TeapotTable& table);
};

}  // namespace QEL
