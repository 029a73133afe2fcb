#pragma once
// A skeleton joint: its only visible form is a bone from its parent to itself with a joint
// symbol at the parent's position. Each joint of a chain is the child of the previous one
// and linked to it; an unlinked joint is the root of its chain and draws nothing.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

class Dialog;

class NodeJoint : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1C00;
  static constexpr std::int32_t kLinkModeId = 0x3000;
  static constexpr std::int32_t kBoneShapeId = 0x3100;
  static constexpr std::int32_t kBoneSeeThroughId = 0x3110;
  static constexpr std::int32_t kBoneWidthId = 0x3120;
  static constexpr std::int32_t kSymbolShapeId = 0x3200;
  static constexpr std::int32_t kSymbolSizeId = 0x3210;
  // Bone shapes: none, inherit from the parent, bone gizmo, line, box gizmo. Symbol shapes:
  // none, inherit, axis tripod, cube gizmo, round gizmo.
  static constexpr std::int32_t kShapeNone = 0;
  static constexpr std::int32_t kShapeInherit = 1;

  // The factory registered for the class id; null when allocation fails.
  static BaseClass* NewObject();
  // Builds and registers the "Joint" template; true.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  // A new initialised joint of the document, not yet in its object store or the scene;
  // null when the class is missing or Init fails.
  static NodeJoint* CreateAndInit(Document* document);
  // The bone and symbol shapes of any node's level-2 group; 0 when absent.
  static std::int32_t GetBoneShape(const Node& node);
  static std::int32_t GetSymbolShape(const Node& node);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  bool IsAttributesAnimated() override;
  bool IsJoint() const override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  // The joint itself when unlinked; null when linked without a joint parent; else the
  // parent's chain root.
  virtual Node* GetChainRoot();

  // The joint's attribute panel; the caller owns the builder. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void AddJointPanel(Dialog& dialog, Control* parent);

  // 0 when the value is missing.
  std::int32_t GetLinkMode() const;

 private:
  DataContainer* GetJointAttributes() const;
};

}  // namespace QEL
