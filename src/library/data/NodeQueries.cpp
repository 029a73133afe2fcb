/*
 * Answers questions about scene nodes, either through an attached object or from class ids and the
 * node attribute group. GetNodeQueries picks between the two at each call, so a reference taken
 * from it does not follow a later attachment. The attached object is neither copied nor deleted
 * here and must outlive its attachment.
 */
#include "library/data/NodeQueries.h"

#include "library/core/ClassIds.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"

namespace QEL {

namespace {

constexpr std::int32_t kNodeGroupKey = 0x100;
constexpr std::int32_t kParentId = 0x2000;
constexpr std::int32_t kOption2500 = 0x2500;

bool InRange(const BaseClass* object, std::int32_t first, std::int32_t last) {
  const std::int32_t classId = object->GetClassId();
  return classId >= first && classId <= last;
}

// The base class has a protected constructor, so its default answers need a derived class to be
// instantiated.
class ObjectModelReading final : public NodeQueries {};

const ObjectModelReading ownReading;
const NodeQueries* attached = nullptr;

}  // namespace

bool NodeQueries::IsRoot(const BaseClass* object) const {
  // The mask drops the low byte, so all 256 ids that share the root's upper byte count as roots.
  return (object->GetClassId() & 0xFF00) == ClassId::NodeRoot;
}

bool NodeQueries::IsTag(const BaseClass* object) const {
  // The range includes 0x19FF itself; the second test ignores the last hex digit and so accepts a
  // block of 16 ids.
  return InRange(object, ClassId::NodeModifier, 0x19FF) || (object->GetClassId() & 0xFFF0) == ClassId::NodeShadingAssign;
}

bool NodeQueries::IsGenerated(const BaseClass* object) const {
  const DataContainer* group = object->GetAttributeGroup(kNodeGroupKey);
  return group && group->GetBool(kOption2500);
}

// The parent is stored as an id and looked up afresh at each call. Without a group, a document or
// a class library the answer is null.
BaseClass* NodeQueries::GetParent(const BaseClass* object) const {
  const DataContainer* group = object->GetAttributeGroup(kNodeGroupKey);
  Document* document = object->GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return group && library ? library->FindObject(group->GetInt32(kParentId)) : nullptr;
}

void NodeQueries::AttachMergeGroup(BaseClass*, BaseClass*) const {}

const NodeQueries& GetNodeQueries() { return attached ? *attached : ownReading; }

// Returning the previous object lets a caller attach its own for a while and then put the old one
// back.
const NodeQueries* AttachNodeQueries(const NodeQueries* queries) {
  const NodeQueries* previous = attached;
  attached = queries;
  return previous;
}

}  // namespace QEL
