#pragma once
// A node that collects other nodes under one transform. Its children depend on it, so
// moving the group moves them in the same update; it has no attributes of its own.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

class Dialog;

class NodeGroup : public Node {
 public:
  // The factory of class id 0x1100; null when allocation fails.
  static BaseClass* NewObject();
  // A new initialised group of the document, not yet in its object store; null when the
  // class is not registered or the group cannot be made.
  static Node* Create(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  // The group's attribute panel: name, colour, visibility and every X-Form section. The
  // caller owns the builder; null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  std::int32_t GetIconId() const override;
  bool IsGroup() const override;
  bool AcceptsChild(Node* node) override;
};

}  // namespace QEL
