#pragma once
// Base of every attribute payload that does not fit the plain value kinds, and the
// program-wide registry that maps a stored class id back to a factory. A kind's record has
// no version and no length: the Custom value that holds it frames it with the class id.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/String.h"

namespace QEL {

class BaseClass;
class MemoryStream;
struct MergeOptions;

class CustomData : public CoreClass {
 public:
  static constexpr std::int32_t kClassId = 0x2000;

  CustomData() = default;
  ~CustomData() override = default;

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0; }
  std::int32_t GetClassLevel() const override { return 0; }
  void OnMessage(std::int32_t, std::int64_t) override {}

  virtual bool Write(MemoryStream& stream) const;
  virtual bool Read(MemoryStream& stream);
  // Deep copy from an object of the same kind; nothing when given the object itself.
  virtual void CopyFrom(const CustomData& source);
  // A new object of the same kind holding a copy; null when allocation fails.
  virtual CustomData* Clone() const;
  // The merge's id table translates old object ids; it is null when objects keep ids.
  virtual void RemapObjectIds(BaseClass* owner, const MergeOptions* merge);
  virtual std::int64_t GetMemorySize() const { return 0; }
  virtual bool IsAnimatable() const { return false; }
  virtual bool IsAnimated() { return false; }
  virtual bool HasKeyAt(std::int32_t) const { return false; }
};

using CustomDataFactory = CustomData* (*)();

struct CustomDataInfo {
  String name;
  std::int32_t classId = 0;
  CustomDataFactory factory = nullptr;
};

// Appends an entry; duplicate ids are kept, lookups find the earlier one. False when the
// entry cannot be allocated, with the registry unchanged.
bool RegisterCustomData(String name, std::int32_t classId, CustomDataFactory factory);
const CustomDataInfo* FindCustomDataInfo(std::int32_t classId);
const CustomDataInfo* FindCustomDataInfo(const String& name);
// Null for an unregistered id, a missing factory or a failed allocation.
CustomData* CreateCustomData(std::int32_t classId);
std::int32_t GetCustomDataCount();
// In registration order; null outside 0..count-1.
const CustomDataInfo* GetCustomDataInfo(std::int32_t index);
void ClearCustomDataRegistry();

}  // namespace QEL
