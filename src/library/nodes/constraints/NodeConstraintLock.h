#pragma once
// The two constraints that hold their owner fixed: Lock Position pins the owner's world
// position to a point axis by axis (stage 1), Lock XForm pins its X-Form values component
// by component (stage 0). Neither holds a link.
#include <cstdint>

#include "library/nodes/constraints/NodeConstraint.h"

namespace QEL {

class NodeConstraintLockPosition : public NodeConstraint {
 public:
  static constexpr std::int32_t kClassId = 0x1910;
  static constexpr std::int32_t kPositionId = 0x4000;

  static BaseClass* Create();
  // Builds and registers the "Lock Position Constraint" template.
  static bool BuildAttributeTemplate();
  static NodeConstraintLockPosition* CreateAndInit(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  void ApplyConstraint(Node* owner, std::int32_t stage) override;
  bool UsesTranslation() const override;

 protected:
  void AddKindRows(Dialog& dialog, Control* group) override;
};

class NodeConstraintLockXForm : public NodeConstraint {
 public:
  static constexpr std::int32_t kClassId = 0x1911;
  static constexpr std::int32_t kTranslationValueId = 0x4000;
  static constexpr std::int32_t kRotationValueId = 0x4010;
  static constexpr std::int32_t kScaleValueId = 0x4020;
  static constexpr std::int32_t kShearValueId = 0x4030;

  static BaseClass* Create();
  // Builds and registers the "Lock XForm Constraint" template.
  static bool BuildAttributeTemplate();
  static NodeConstraintLockXForm* CreateAndInit(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  void ApplyConstraint(Node* owner, std::int32_t stage) override;
  bool UsesTranslation() const override;
  bool UsesRotation() const override;
  bool UsesScale() const override;
  bool UsesShear() const override;

 protected:
  void AddKindRows(Dialog& dialog, Control* group) override;
};

}  // namespace QEL
