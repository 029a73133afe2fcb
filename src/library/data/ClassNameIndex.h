#pragma once
// The store's objects by name, so that a unique name for a new object is found without
// reading the name of every object. The store keeps it in step: objects enter in the
// store's order, and every change of a registered object's name refreshes its entry.
#include "library/core/String.h"

namespace QEL {

class BaseClass;

class ClassNameIndex {
 public:
  ClassNameIndex();
  ~ClassNameIndex();
  ClassNameIndex(const ClassNameIndex&) = delete;
  ClassNameIndex& operator=(const ClassNameIndex&) = delete;

  // False when the index could not take the object (out of memory, or the object is
  // already in it): the index no longer answers for the store, which then reads the names.
  bool Add(BaseClass* object);
  void Remove(const BaseClass* object);
  // Re-reads the name of an object in the index; others are ignored.
  bool Refresh(BaseClass* object);
  // The first object in the store's order whose name is the name, as a scan would find it;
  // false when the index cannot answer (out of memory).
  bool Find(const String& name, BaseClass*& found) const;
  void Clear();

 private:
  struct Tables;
  Tables* tables;
};

}  // namespace QEL
