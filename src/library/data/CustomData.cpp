/*
 * Supplies the neutral behaviour of a payload without data, and a list that maps ids and names to
 * factories. Registration appends; lookups walk from the head, and creation goes through the id
 * lookup to the factory. The list owns its records, so a pointer returned by a lookup must not be
 * used after the registry is cleared.
 */
#include "library/data/CustomData.h"

#include <new>

#include "library/core/List.h"

namespace QEL {

namespace {

// Cleared explicitly at shut-down; the destructor at exit then finds it empty.
ListPtr<CustomDataInfo>& Registry() {
  static ListPtr<CustomDataInfo> registry;
  return registry;
}

}  // namespace

String CustomData::GetClassName() const { return u"CustomData"; }

bool CustomData::Write(MemoryStream&) const { return true; }

// Consumes no bytes, matching Write, so the stream position stays right for whatever follows.
bool CustomData::Read(MemoryStream&) { return true; }

void CustomData::CopyFrom(const CustomData&) {}

// Makes a plain base object; a kind with its own data has to override this, or its clone would
// lose both type and content.
CustomData* CustomData::Clone() const { return new (std::nothrow) CustomData; }

void CustomData::RemapObjectIds(BaseClass*, const MergeOptions*) {}

bool RegisterCustomData(String name, std::int32_t classId, CustomDataFactory factory) {
  auto* info = new (std::nothrow) CustomDataInfo;
  if (!info) return false;
  if (!info->name.Assign(name)) {
    delete info;
    return false;
  }
  info->classId = classId;
  info->factory = factory;
  const std::int32_t before = Registry().GetCount();
  Registry().Add(info);
  // An unchanged count means the list did not take the record, which is then still owned here.
  if (Registry().GetCount() == before) {
    delete info;
    return false;
  }
  return true;
}

const CustomDataInfo* FindCustomDataInfo(std::int32_t classId) {
  for (auto* node = Registry().GetHead(); node; node = node->next) {
    if (node->item->classId == classId) return node->item;
  }
  return nullptr;
}

const CustomDataInfo* FindCustomDataInfo(const String& name) {
  for (auto* node = Registry().GetHead(); node; node = node->next) {
    if (node->item->name == name) return node->item;
  }
  return nullptr;
}

CustomData* CreateCustomData(std::int32_t classId) {
  const CustomDataInfo* info = FindCustomDataInfo(classId);
  if (!info || !info->factory) return nullptr;
  return info->factory();
}

const CustomDataInfo* GetCustomDataInfo(std::int32_t index) {
  // The index counts down to 0 along the list, so 2 returns the third record.
  for (auto* node = Registry().GetHead(); node; node = node->next, --index) {
    if (index == 0) return node->item;
  }
  return nullptr;
}

std::int32_t GetCustomDataCount() { return Registry().GetCount(); }

void ClearCustomDataRegistry() { Registry().Clear(); }

}  // namespace QEL
