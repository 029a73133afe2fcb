/*
 * Limits how many copies a source may be given and decides whether the existing ones can be kept.
 * An array's Regenerate takes its count from GetCopyLimit, hands it to PrepareCopies and then
 * places the copies by index, jittered with the parameters from NewNoiseParameters.
 */
#include "library/nodes/compounds/NodeCompoundArray.h"

#include <algorithm>
#include <initializer_list>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/data/Noise.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

struct SourceWeight {
  std::int64_t nodes = 0;
  std::int64_t faces = 0;
};

// Every copy repeats the source's children and generated nodes with it; the walk stops once
// the source alone passes the limit.
void Weigh(Node* node, std::int32_t depth, SourceWeight& weight) {
  // The depth test bounds the recursion even where nodes lead back to each other.
  if (!node || depth > 64 || weight.nodes > NodeCompoundArray::kMaximumCopies) return;
  weight.nodes += 1;
  // A source not yet evaluated, as at the first update after a load, has its base mesh only.
  std::int64_t faces = 0;
  // The larger of the two meshes counts, not their sum: 100 base faces evaluated to 1600 weigh
  // 1600.
  for (CustomData* geometry : {node->GetEvaluatedGeometry(), node->GetGeometry()}) {
    if (geometry && geometry->GetClassId() == CustomDataSurfacePoly::kClassId) {
      faces = std::max<std::int64_t>(faces, static_cast<CustomDataSurfacePoly*>(geometry)->GetFaces().GetCount());
    }
  }
  weight.faces += faces;
  for (std::int32_t i = 0; i < node->GetChildCount(); ++i) Weigh(node->GetChild(i), depth + 1, weight);
  for (std::int32_t i = 0; i < node->GetGeneratedCount(); ++i) Weigh(node->GetGenerated(i), depth + 1, weight);
}

}  // namespace

std::int32_t NodeCompoundArray::GetCopyLimit(Node* source) {
  SourceWeight weight;
  Weigh(source, 0, weight);
  // A source of 3 nodes and 6000 faces allows 20000 / 3 = 6666 copies by nodes but 10000000 / 6000
  // = 1666 by faces, so 1666 is returned. A source over either maximum divides to 0, which is
  // raised to 1; a null source weighs nothing and gets the full 20000.
  std::int64_t limit = weight.nodes > 1 ? kMaximumCopies / weight.nodes : kMaximumCopies;
  if (weight.faces > 0 && kMaximumCopiedFaces / weight.faces < limit) limit = kMaximumCopiedFaces / weight.faces;
  return static_cast<std::int32_t>(limit < 1 ? 1 : limit);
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
    // Without a class container nothing has taken the new noise container, so it is freed here;
    // deleting null does nothing.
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
  // Kept copies still carry their last placement. Resetting them to the source's X-Form lets the
  // caller turn and move them afresh instead of adding to the previous evaluation.
  if (!rebuild && GetGeneratedCount() == count) {
    CopyTransformToGenerated(source);
    return true;
  }
  return CreateGeneratedCopies(count, source);
}

}  // namespace QEL
