#pragma once
// The mirror modifier: a mesh mirrored in the owner's object space across one coordinate
// plane through its origin, or turned half about one axis, optionally beside its unmirrored
// source. It hands the whole mesh to the mesh's own mirror operation, so it has no point
// loop, no transform rows, no gizmo and no pick; its own X-Form has no effect.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class NodeModifierMirror : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x1815;
  static constexpr std::int32_t kGroupCaptionId = 0x4A00;
  static constexpr std::int32_t kIconId = 120;
  // 0..2 across the YZ, XZ and XY planes, 3..5 half turns about Z, X and Y.
  static constexpr std::int32_t kAxisId = 0x4000;
  static constexpr std::int32_t kKeepSourceId = 0x4010;
  static constexpr std::int32_t kAxisCount = 6;

  static NodeModifierMirror* Create(Document* document);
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
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  // The mesh's own mirror operation in place of the point loops; an axis outside the six
  // items leaves the geometry as it is.
  void ApplyByGeometryKind(Node* owner, CustomData*& geometry) override;
};

}  // namespace QEL
