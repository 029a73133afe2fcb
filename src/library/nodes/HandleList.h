#pragma once
// What a node offers the create tool: the values stored into its attributes when it is
// placed, then the drag values that size it, grouped into phases of consecutive equal
// phase numbers. The values point into the node's attributes, so a list lives no longer
// than the node; the caller of Node::GetHandles deletes it.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/data/CreationValue.h"

namespace QEL {

class Data;

class HandleList {
 public:
  // The node keeps its default orientation instead of being turned to face the view.
  static constexpr std::int32_t kKeepOrientation = 1;

  HandleList() = default;
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;

  // False when memory runs out; a null target is stored and applies as nothing.
  bool AddStartValue(Data* target, double value);
  bool AddHandle(const CreationDragValue& handle);
  // Every start value, in order.
  void ApplyStartValues() const;

  std::int32_t GetStartValueCount() const { return startValues.GetCount(); }
  std::int32_t GetCount() const { return handles.GetCount(); }
  // Null outside the lists.
  const CreationValue* GetStartValue(std::int32_t index) const;
  const CreationDragValue* GetHandle(std::int32_t index) const;

  std::int32_t flags = 0;

 private:
  ArrayPtr<CreationValue> startValues;
  ArrayPtr<CreationDragValue> handles;
};

}  // namespace QEL
