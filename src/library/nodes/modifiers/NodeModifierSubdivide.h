#pragma once
// The subdivide modifier: the mesh that reaches it replaced by the mesh smoothed "Iterations"
// times with the mesh geometry's subdivision kernel. It can draw the owner's own mesh, before
// any of its modifiers, as a cyan wire cage.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class CustomDataSurfacePoly;

class NodeModifierSubdivide : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x1818;
  static constexpr std::int32_t kGroupCaptionId = 0x4A00;
  static constexpr std::int32_t kIconId = 121;
  static constexpr std::int32_t kIterationsId = 0x4000;
  static constexpr std::int32_t kWeightId = 0x4010;
  static constexpr std::int32_t kPreserveShadingGroupsId = 0x4020;
  static constexpr std::int32_t kFreezeContourId = 0x4030;
  static constexpr std::int32_t kDisplayInputId = 0x4040;

  static NodeModifierSubdivide* Create(Document* document);
  static BaseClass* NewObject();
  static bool BuildAttributeTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // The input cage, then the node's own drawing.
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  // "Iterations" passes of the kernel, each on the last one's result; the slot receives a new
  // mesh. The kernel's result keeps the normals it carries. A result past the mesh budget is
  // not built: the slot receives an empty mesh and the event log says why.
  void DeformSurfacePoints(Node* owner, CustomData*& geometry) override;
};

}  // namespace QEL
