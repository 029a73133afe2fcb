#pragma once
// The shading-assignment tag as far as material drops need it: a tag whose own class level
// holds the link to the material it assigns. The modifier family gives it its evaluation
// and its panel.
#include <cstdint>

#include "library/core/ClassIds.h"
#include "library/nodes/Node.h"

namespace QEL {

class Link;

class NodeShadingAssign : public Node {
 public:
  static constexpr std::int32_t kClassId = ClassId::NodeShadingAssign;
  // The material link of the tag's own level.
  static constexpr std::int32_t kMaterialLinkId = 0x4000;

  // The factory of class id 0x1A10; null when allocation fails.
  static BaseClass* NewObject();
  // Registers the class's "Shading Assign" template (the class's template callback).
  static bool BuildAttributeTemplate();
  // A new initialised tag attached to the document, not yet in its store; null when the
  // class is not registered or the tag cannot be made.
  static NodeShadingAssign* Create(Document* document);
  // Null for null and for nodes of any other class.
  static NodeShadingAssign* FromNode(Node* node);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  bool IsTag() const override;
  bool CanAttachTo(Node* node) override;

  // Null when the level or its link is missing, as in a damaged file.
  Link* GetMaterialLink() const;
};

}  // namespace QEL
