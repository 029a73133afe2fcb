#pragma once
// Root of every class with virtual operations: class name, class id with its mask and
// level, an informational reference count, the message handler and message sending.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class CoreClass {
 public:
  CoreClass() = default;
  CoreClass(const CoreClass&) = delete;
  CoreClass& operator=(const CoreClass&) = delete;
  virtual ~CoreClass() = default;

  virtual String GetClassName() const = 0;
  virtual std::int32_t GetClassId() const { return 0; }
  virtual std::int32_t GetClassIdMask() const { return 0; }
  virtual std::int32_t GetClassLevel() const { return 0; }
  virtual std::int32_t GetReferenceCount() const { return referenceCount; }
  virtual void OnMessage(std::int32_t id, std::int64_t parameter);
  // Broadcast through the program-wide dispatcher; every listener has handled the message
  // when the call returns.
  virtual void SendMessage(std::int32_t id, std::int64_t parameter);
  virtual void SendTextMessage(String text, std::int32_t value);

  // True when this object's class id equals classId in the digits the mask keeps.
  bool IsClassId(std::int32_t classId, std::int32_t mask) const;

  // The object store lowers the count right before it destroys an object; destruction
  // never waits for it.
  void DecrementReferenceCount() { --referenceCount; }

 protected:
  // 0 for every CoreClass; document objects start at 1.
  std::int32_t referenceCount = 0;
};

}  // namespace QEL
