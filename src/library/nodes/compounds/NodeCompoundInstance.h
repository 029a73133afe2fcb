#pragma once
// A compound that keeps one copy of its source, shown at the instance's own transform:
// the copy is made again at every geometry evaluation, so it follows every edit of the
// source.
#include <cstdint>

#include "library/nodes/compounds/NodeCompound.h"

namespace QEL {

class NodeCompoundInstance : public NodeCompound {
 public:
  static constexpr std::int32_t kClassId = 0x1B11;
  // Stored and shown; nothing reads it.
  static constexpr std::int32_t kEnabledId = 0x4000;

  static BaseClass* NewObject();
  static Node* Create(Document* document);
  // Builds and registers the "Instance" template (the class's template callback).
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  SourceDefinitionList* GetSourceDefinitions() override;
  // Always makes the copy anew, whatever the flag.
  void Regenerate(bool rebuild) override;
  Node* GetSourceObject() override;

  // The instance's attribute panel; the caller owns the builder, null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
};

}  // namespace QEL
