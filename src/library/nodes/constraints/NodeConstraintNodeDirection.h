#pragma once
// The stage-2 constraint that turns its owner: one chosen local axis points at a target
// node, a second one leans towards an up vector (a world axis, or the direction from the
// owner to an up object), and a roll about the aiming direction is added. The target
// cameras and lights get one aimed at a handle. It draws and picks the line from its
// owner to its target.
#include <cstdint>

#include "library/nodes/constraints/NodeConstraint.h"

namespace QEL {

class NodeConstraintNodeDirection : public NodeConstraint {
 public:
  static constexpr std::int32_t kClassId = 0x1915;
  static constexpr std::int32_t kAlignmentAxisId = 0x4100;
  static constexpr std::int32_t kAlignmentUpId = 0x4110;
  static constexpr std::int32_t kRollAngleId = 0x4200;
  static constexpr std::int32_t kUpVectorTypeId = 0x4210;
  static constexpr std::int32_t kUpObjectLinkId = 0x4220;
  // The "Up Vector Type" that takes the up object.
  static constexpr std::int32_t kUpObject = 6;

  static BaseClass* Create();
  // Builds and registers the "Direction Constraint" template.
  static bool BuildAttributeTemplate();
  static NodeConstraintNodeDirection* CreateAndInit(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  // The up object's row only while "Up Vector Type" takes it.
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // Writes only the Rotation. A target on the owner's position gives no direction, and an
  // alignment axis outside 0..5 no axis to aim: both leave the rotation as it was.
  void ApplyConstraint(Node* owner, std::int32_t stage) override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

 protected:
  void AddKindRows(Dialog& dialog, Control* group) override;
};

}  // namespace QEL
