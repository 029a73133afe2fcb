#pragma once
// The box generator: six patch faces of their own segment counts, each in its own shading
// group and texture space, welded along the shared edges on request. A negative extent
// mirrors the box and turns the corner order so that every face still faces outward.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyCube : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1521;
  static constexpr std::int32_t kIconId = 18;

  static constexpr std::int32_t kWidthId = 0x5000;
  static constexpr std::int32_t kHeightId = 0x5010;
  static constexpr std::int32_t kDepthId = 0x5020;
  static constexpr std::int32_t kWidthSegmentsId = 0x5030;
  static constexpr std::int32_t kHeightSegmentsId = 0x5040;
  static constexpr std::int32_t kDepthSegmentsId = 0x5050;
  static constexpr std::int32_t kSurfaceTopId = 0x5100;
  static constexpr std::int32_t kSurfaceBottomId = 0x5110;
  static constexpr std::int32_t kSurfaceLeftId = 0x5120;
  static constexpr std::int32_t kSurfaceRightId = 0x5130;
  static constexpr std::int32_t kSurfaceFrontId = 0x5140;
  static constexpr std::int32_t kSurfaceBackId = 0x5150;
  static constexpr std::int32_t kWeldSeamsId = 0x5200;
  static constexpr std::int32_t kOriginCenterId = 0x5210;

  // A new initialised cube of the document, not yet in its store; null when the class is
  // not registered or the cube cannot be made.
  static NodeSurfacePolyCube* Create(Document* document);
  // The registered factory; null when out of memory.
  static BaseClass* New();
  // The class's template callback: builds and registers "Cube".
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  // The class's rows of the panel.
  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
