#pragma once
// A tag that drives its owner's transform: it sits in the owner's tag list (the owner is
// also its parent) and writes only the owner's X-Form vectors, in one of the three stages
// of the owner's transform update. All its state is attributes: the master switch and the
// twelve per-axis flags in its 0x200 group, the kind's own values and links in 0x300.
//
// Every kind has a factory Create (null when allocation fails) and CreateAndInit, the typed
// form of CreateOfClass for its class id.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/core/Vector.h"
#include "library/nodes/Node.h"

namespace QEL {

class AttributeTemplate;
class Dialog;

class NodeConstraint : public Node {
 public:
  // The "Constraint" template.
  static constexpr std::int32_t kEnableId = 0x3000;
  static constexpr std::int32_t kTranslationXId = 0x3100;
  static constexpr std::int32_t kTranslationYId = 0x3110;
  static constexpr std::int32_t kTranslationZId = 0x3120;
  static constexpr std::int32_t kRotationXId = 0x3130;
  static constexpr std::int32_t kScaleXId = 0x3160;
  static constexpr std::int32_t kShearXId = 0x3190;
  static constexpr std::int32_t kShearZId = 0x31B0;
  // Panel rows.
  static constexpr std::int32_t kConstraintGroup = 0x3A00;
  static constexpr std::int32_t kKindGroup = 0x4A00;
  // The first link of the kinds that hold links.
  static constexpr std::int32_t kTargetLinkId = 0x4000;

  // The factory of class id 0x1900; null when allocation fails.
  static BaseClass* Create();
  // Builds and registers the "Constraint" template.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  // Node::CreateOfClass, refusing a node outside the constraint family.
  static NodeConstraint* CreateOfClass(Document* document, std::int32_t classId);
  // The node as a constraint: null for null and for nodes outside the constraint family.
  static NodeConstraint* FromNode(Node* node);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  // The base answers 0xFF00 and level 0x200; every kind 0xFFFF and level 0x300.
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  // Passes on only the transform bit: a target's geometry does not move the owner.
  void OnDependencyChanged(std::int32_t changeFlags) override;
  void OnTimeChanged() override;
  void InvalidateAttribute(std::int32_t attributeId) override;
  // A constraint is evaluated only through its owner.
  void Evaluate(std::int32_t pass) override;
  std::int32_t GetIconId() const override;
  void ApplyConstraint(Node* owner, std::int32_t stage) override;
  bool IsTag() const override;
  bool CanAttachTo(Node* node) override;

  // Which channels the kind drives; they decide only which flags the panel enables.
  virtual bool UsesTranslation() const;
  virtual bool UsesRotation() const;
  virtual bool UsesScale() const;
  virtual bool UsesShear() const;
  // 0..5: +X, +Y, +Z, -X, -Y, -Z; any other index the zero vector.
  static Vector GetAxisVector(std::int32_t index);

  // The kind's panel: the constraint group, then the kind's own rows. The caller owns the
  // builder; null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void AddConstraintPanel(Dialog& dialog, Control* parent);

  // Missing flags and values of another kind read false.
  bool IsEnabled() const;
  bool IsTranslationXEnabled() const;
  bool IsTranslationYEnabled() const;
  bool IsTranslationZEnabled() const;
  // Any of the twelve flags 0x3100..0x31B0.
  bool IsFlagEnabled(std::int32_t flagId) const;
  // Points a link of the 0x300 group at the node (null empties it); the owner re-evaluates
  // and the document re-sorts, since the dependencies changed.
  void SetLinkTarget(std::int32_t linkId, const Node* target);
  // The node the link of the 0x300 group points at in this document, or null.
  Node* GetLinkedNode(std::int32_t linkId) const;

 protected:
  // What every kind but the average keeps in its 0x300 group.
  // Stores a new empty link of the kind (0x7100 node, 0x7120 curve node) under the id.
  bool AddEmptyLink(std::int32_t linkId, bool curve);
  DataContainer* GetKindAttributes() const { return GetLevel3Attributes(); }
  // Section fold states of this class's panel, kept for the run of the program: the four
  // constraint sections, then the kind's sections 0x4A10, 0x4A20 and 0x4A30.
  std::uint8_t* PanelFoldStates() const;
  // A section of the kind's group with its own fold state.
  Control* AddKindSection(Dialog& dialog, Control* group, std::int32_t captionId);
  // The kind's own rows under its group 0x4A00.
  virtual void AddKindRows(Dialog& dialog, Control* group);

  static Vector Transformed(const Matrix& matrix, const Vector& v);
  // Writes the owner's Translation so that its world position becomes the point.
  static void PlaceOwnerAt(Node* owner, const Vector& point);
  // Writes the owner's Rotation so that its axes in world space become the columns of the
  // rotation, compensating the rotation of the owner's parent.
  static void TurnOwnerTo(Node* owner, const Matrix& worldRotation);
};

}  // namespace QEL
