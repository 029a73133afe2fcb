#include "library/nodes/compounds/NodeCompoundArray.h"

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/Noise.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

std::int64_t FacesUnder(Node* node, std::int32_t depth) {
  if (!node || depth > 64) return 0;
  std::int64_t faces = 0;
  CustomData* geometry = node->GetEvaluatedGeometry();
  if (geometry && geometry->GetClassId() == CustomDataSurfacePoly::kClassId) {
    faces = static_cast<CustomDataSurfacePoly*>(geometry)->GetFaces().GetCount();
  }
  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) faces += FacesUnder(node->GetChild(i), depth + 1);
  return faces;
}

}  // namespace

std::int32_t NodeCompoundArray::GetCopyLimit(Node* source) {
  const std::int64_t faces = FacesUnder(source, 0);
  if (faces <= 0) return kMaximumCopies;
  const std::int64_t byFaces = kMaximumCopiedFaces / faces;
  return static_cast<std::int32_t>(byFaces < kMaximumCopies ? (byFaces < 1 ? 1 : byFaces) : kMaximumCopies);
}

bool NodeCompoundArray::IsGeometryAnimated() {
  DataContainer* container = GetAttributeGroup(ClassLevel::Third);
  return container && container->IsAnimated();
}

bool NodeCompoundArray::HasEditableGeometry() const { return true; }
Node* NodeCompoundArray::GetSourceObject() { return GetSourceNode(kSourceObjectId, 0); }

bool NodeCompoundArray::InitNoiseContainer(std::int32_t noiseId) {
  DataContainer* classContainer = GetAttributeGroup(ClassLevel::Third);
  AttributeTemplate* noiseTemplate = Noise::FindTemplate();
  DataContainer* noise = noiseTemplate ? noiseTemplate->CreateContainer() : nullptr;
  if (!classContainer || !noise) {
    delete noise;
    return false;
  }
  return classContainer->SetContainer(noiseId, noise);
}

NoiseParameters* NodeCompoundArray::NewNoiseParameters(std::int32_t noiseId) const {
  const DataContainer* classContainer = GetAttributeGroup(ClassLevel::Third);
  const DataContainer* noise = classContainer ? classContainer->GetContainer(noiseId) : nullptr;
  if (noise) return Noise::CreateParameters(*noise);
  const DataContainer empty(String(), -1);
  return Noise::CreateParameters(empty);
}

void NodeCompoundArray::AddEdits(Dialog& dialog, Control* parent, std::initializer_list<std::int32_t> attributeIds) {
  for (std::int32_t id : attributeIds) dialog.AddEdit(parent, id, Dialog::kEditNumeric, 0, true, false);
}

bool NodeCompoundArray::PrepareCopies(std::int32_t count, Node* source, bool rebuild) {
  if (!rebuild && GetGeneratedCount() == count) {
    CopyTransformToGenerated(source);
    return true;
  }
  return CreateGeneratedCopies(count, source);
}

}  // namespace QEL
