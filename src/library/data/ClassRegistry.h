#pragma once
// The program-wide registry through which every document object is created by class id,
// and which numbers the default names of new objects.
#include <atomic>
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class BaseClass;
class DataContainer;
class Document;

using ClassFactory = BaseClass* (*)();
using ClassTemplateCallback = bool (*)();

struct ClassInfo {
  std::int32_t classId = 0;
  // The command that stands for the class (its create, tool or table command); the icon
  // belongs to the command's record, not to this field.
  std::int32_t commandId = -1;
  // Belongs to the class, not to a document: it only ever advances. Documents on other
  // threads (the export's copy) take numbers from it too.
  std::atomic<std::int32_t> nextNumber{1};
  String internalName;
  String displayName;
  ClassFactory factory = nullptr;
  ClassTemplateCallback templateCallback = nullptr;

  // With attributes the object is returned as made (Init does not run); without, Init
  // builds them and a failing Init leaves no object. Null on failure.
  BaseClass* CreateObject(Document* document, DataContainer* attributes);
  // The display name, a blank and the next number no object of the document carries.
  String MakeUniqueName(Document* document);
};

// Calls the template callback first; a callback that fails leaves the class unregistered.
bool RegisterClass(String internalName, String displayName, std::int32_t classId, std::int32_t commandId,
                   ClassFactory factory, ClassTemplateCallback templateCallback);
// Appends a ready record as it is, without calling a callback; false when it cannot be
// stored (the record is then the caller's).
bool RegisterClassInfo(ClassInfo* info);
ClassInfo* FindClassInfo(std::int32_t classId);
BaseClass* CreateObjectOfClass(Document* document, DataContainer* attributes, std::int32_t classId);
// A new initialised object of exactly the class, attached to the document and not yet in its
// store; null when the class is not registered or its factory makes an object of another class.
BaseClass* CreateObjectOfExactClass(Document* document, std::int32_t classId);
std::int32_t GetClassInfoCount();
ClassInfo* GetClassInfo(std::int32_t index);
void ClearClassRegistry();

}  // namespace QEL
