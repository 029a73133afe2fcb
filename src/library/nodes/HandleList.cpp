/*
 * Keeps heap copies of start values and drag values in two lists, applies the former in order and
 * hands out either by index.
 */
#include "library/nodes/HandleList.h"

#include <new>

namespace QEL {

bool HandleList::AddStartValue(Data* target, double value) {
  auto* start = new (std::nothrow) CreationValue{target, value};
  if (!start) return false;
  // Once Add succeeds the list holds the pointer; when it fails, the entry belongs to nobody and
  // has to be deleted here.
  if (startValues.Add(start)) return true;
  delete start;
  return false;
}

bool HandleList::AddHandle(const CreationDragValue& handle) {
  auto* copy = new (std::nothrow) CreationDragValue(handle);
  if (!copy) return false;
  if (handles.Add(copy)) return true;
  delete copy;
  return false;
}

void HandleList::ApplyStartValues() const {
  for (std::int32_t i = 0; i < startValues.GetCount(); ++i) startValues[i]->Apply();
}

const CreationValue* HandleList::GetStartValue(std::int32_t index) const {
  return index >= 0 && index < startValues.GetCount() ? startValues[index] : nullptr;
}

const CreationDragValue* HandleList::GetHandle(std::int32_t index) const {
  return index >= 0 && index < handles.GetCount() ? handles[index] : nullptr;
}

}  // namespace QEL
