/*
 * Builds a container for the given class id, from its registered template if there is one, and
 * attaches it as the second level of an object's attribute tree.
 */
#include "library/shading/ShadingGroups.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/DataContainer.h"

namespace QEL {

bool AddSecondLevelGroup(BaseClass& object, std::int32_t classId) {
  DataContainer* tree = object.GetAttributeTree();
  if (!tree) return false;
  AttributeTemplate* classTemplate = FindTemplate(classId);
  DataContainer* group =
      classTemplate ? classTemplate->CreateContainer() : new (std::nothrow) DataContainer(String(), classId);
  // False if allocation or insertion failed.
  return group && tree->SetContainer(ClassLevel::Second, group);
}

}  // namespace QEL
