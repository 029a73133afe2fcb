#pragma once
// The three stage-1 constraints that place their owner by other nodes: at the weighted
// average of the world positions of its source nodes, at a set distance from a target
// along the line between them, or at a target's position plus an offset in world axes or
// in the target's own axes. All three write only the owner's Translation.
#include <cstdint>

#include "library/nodes/constraints/NodeConstraint.h"

namespace QEL {

class NodeConstraintNodeAverage : public NodeConstraint {
 public:
  static constexpr std::int32_t kClassId = 0x1912;
  // The source id of its entries; new entries weigh 1.
  static constexpr std::int32_t kSourceId = 16;

  static BaseClass* Create();
  static NodeConstraintNodeAverage* CreateAndInit(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetIconId() const override;
  void ApplyConstraint(Node* owner, std::int32_t stage) override;
  SourceDefinitionList* GetSourceDefinitions() override;
  bool UsesTranslation() const override;
  // The source list first, then the constraint group; no group of its own.
  Dialog* BuildDialog(Window* window, Control* parent) override;
};

class NodeConstraintNodeDistance : public NodeConstraint {
 public:
  static constexpr std::int32_t kClassId = 0x1913;
  static constexpr std::int32_t kDistanceId = 0x4100;

  static BaseClass* Create();
  // Builds and registers the "Distance Constraint" template.
  static bool BuildAttributeTemplate();
  static NodeConstraintNodeDistance* CreateAndInit(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // Moves on all three axes: the translation flags are not read.
  void ApplyConstraint(Node* owner, std::int32_t stage) override;

 protected:
  void AddKindRows(Dialog& dialog, Control* group) override;
};

class NodeConstraintNodeOffset : public NodeConstraint {
 public:
  static constexpr std::int32_t kClassId = 0x1914;
  static constexpr std::int32_t kOffsetId = 0x4100;
  static constexpr std::int32_t kLocalCoordinatesId = 0x4110;

  static BaseClass* Create();
  // Builds and registers the "Offset Constraint" template.
  static bool BuildAttributeTemplate();
  static NodeConstraintNodeOffset* CreateAndInit(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  void ApplyConstraint(Node* owner, std::int32_t stage) override;
  bool UsesTranslation() const override;

 protected:
  void AddKindRows(Dialog& dialog, Control* group) override;
};

}  // namespace QEL
