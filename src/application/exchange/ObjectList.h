#pragma once
// The objects of a class family as the class library lists them. The list only borrows its
// objects, so only its storage is freed, on every way out of the caller.
#include <cstdint>

#include "library/core/Array.h"
#include "library/data/ClassLibrary.h"

namespace QEL {

class BaseClass;

class ObjectList {
 public:
  ObjectList(const ClassLibrary* library, std::int32_t classId, std::int32_t mask)
      : list(library ? library->GetObjectsOfClass(classId, mask) : nullptr) {}
  ~ObjectList() {
    if (!list) return;
    list->ReleaseStorage();
    delete list;
  }
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  std::int32_t GetCount() const { return list ? list->GetCount() : 0; }
  BaseClass* Get(std::int32_t index) const { return (*list)[index]; }

 private:
  ArrayPtr<BaseClass>* list;
};

}  // namespace QEL
