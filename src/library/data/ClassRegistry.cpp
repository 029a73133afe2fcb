/*
 * Keeps the class records in a single array and turns a class id into a live document object.
 * Registration appends a record; creation scans the array from the front, so of two records with
 * the same id the earlier one wins, and then runs that record's factory. The array takes ownership
 * of a record once it is stored.
 */
#include "library/data/ClassRegistry.h"

#include <new>

#include "library/core/Array.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DocumentInterface.h"

namespace QEL {

namespace {

// Built on the first call, so a class may register from a static initialiser in another source
// file whatever the start-up order.
ArrayPtr<ClassInfo>& Registry() {
  static ArrayPtr<ClassInfo> registry;
  return registry;
}

}  // namespace

BaseClass* ClassInfo::CreateObject(Document* document, DataContainer* attributes) {
  if (!factory) return nullptr;
  BaseClass* object = factory();
  if (!object) return nullptr;
  // The object gets its document before Init runs, so Init works on an attached object.
  object->SetDocument(document, attributes);
  if (attributes) return object;
  if (object->Init()) return object;
  // Destroy, so that the attribute tree a failed Init made goes with the object.
  object->Destroy(nullptr);
  return nullptr;
}

String ClassInfo::MakeUniqueName(Document* document) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  for (;;) {
    // Two threads cannot draw the same number, and a rejected number stays used: with "Cube 3"
    // taken and the counter at 3, the result is "Cube 4" and the counter ends at 5. Without a
    // library the first number is returned unchecked.
    const std::int32_t number = nextNumber.fetch_add(1, std::memory_order_relaxed);
    String name = displayName + String(u" ") + String::FromIntDefault(number);
    // A counter that has run through every number cannot find a free name any more.
    if (!library || !library->FindObjectByName(name) || number >= INT32_MAX - 1) return name;
  }
}

bool RegisterClass(String internalName, String displayName, std::int32_t classId, std::int32_t commandId,
                   ClassFactory factory, ClassTemplateCallback templateCallback) {
  // A refusal ends here, before a record exists, so there is nothing to free.
  if (templateCallback && !templateCallback()) return false;
  auto* info = new (std::nothrow) ClassInfo;
  if (!info) return false;
  info->classId = classId;
  info->commandId = commandId;
  info->internalName = static_cast<String&&>(internalName);
  info->displayName = static_cast<String&&>(displayName);
  info->factory = factory;
  info->templateCallback = templateCallback;
  if (RegisterClassInfo(info)) return true;
  delete info;
  return false;
}

bool RegisterClassInfo(ClassInfo* info) { return info && Registry().Add(info); }

ClassInfo* FindClassInfo(std::int32_t classId) {
  ArrayPtr<ClassInfo>& registry = Registry();
  for (std::int32_t i = 0; i < registry.GetCount(); ++i) {
    if (registry[i]->classId == classId) return registry[i];
  }
  return nullptr;
}

BaseClass* CreateObjectOfClass(Document* document, DataContainer* attributes, std::int32_t classId) {
  ClassInfo* info = FindClassInfo(classId);
  return info ? info->CreateObject(document, attributes) : nullptr;
}

BaseClass* CreateObjectOfExactClass(Document* document, std::int32_t classId) {
  BaseClass* object = CreateObjectOfClass(document, nullptr, classId);
  // A factory registered under one id can make an object that reports another; such an object is
  // destroyed, not handed out.
  if (object && object->GetClassId() == classId) return object;
  if (object) object->Destroy(nullptr);
  return nullptr;
}

std::int32_t GetClassInfoCount() { return Registry().GetCount(); }

ClassInfo* GetClassInfo(std::int32_t index) {
  ArrayPtr<ClassInfo>& registry = Registry();
  return index >= 0 && index < registry.GetCount() ? registry[index] : nullptr;
}

void ClearClassRegistry() { Registry().DeleteAll(); }

}  // namespace QEL
