#pragma once
// The single top of a document's scene tree. It is a group that is never selected, never
// shown as an object of its own and takes no dropped children.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

class NodeRoot : public Node {
 public:
  // The factory of class id 0x1F00; null when allocation fails.
  static BaseClass* NewObject();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool IsGroup() const override;
  bool IsRoot() const override;
};

}  // namespace QEL
