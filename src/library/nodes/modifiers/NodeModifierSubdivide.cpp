/*
 * Replaces the incoming mesh by a repeatedly subdivided one and can draw the owner's own mesh as a
 * wire cage. DeformSurfacePoints predicts the final size and asks the mesh budget before the first
 * pass, then feeds each pass the result of the one before. The mesh in the geometry slot is owned
 * by that slot, so each replacement goes along with deleting the old mesh.
 */
#include "library/nodes/modifiers/NodeModifierSubdivide.h"

#include <algorithm>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
#include "library/geometry/Subdivide.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorValues.h"
#include "library/nodes/modifiers/ModifierEvent.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

namespace {

// Lives outside the dialog because AddGroup gets its address; all subdivide panels share the
// folded state.
std::uint8_t collapsed = 0;

}  // namespace

NodeModifierSubdivide* NodeModifierSubdivide::Create(Document* document) {
  return static_cast<NodeModifierSubdivide*>(CreateObjectOfExactClass(document, kClassId));
}

BaseClass* NodeModifierSubdivide::NewObject() { return new (std::nothrow) NodeModifierSubdivide; }

bool NodeModifierSubdivide::BuildAttributeTemplate() {
  auto* subdivide = new (std::nothrow) AttributeTemplate(u"Subdivide", kClassId);
  if (!subdivide) return false;
  subdivide->AddAnimatedInt(u"Iterations", kIterationsId, 1, 0, 5, 0.1, 1.0);
  subdivide->AddAnimatedFloat(u"Weight", kWeightId, 1.0, 0.0, 1.0, 0.01, 0.01);
  subdivide->AddAnimatedBool(u"Preserve Shading Groups", kPreserveShadingGroupsId, false);
  subdivide->AddAnimatedBool(u"Freeze Contour", kFreezeContourId, false);
  subdivide->AddAnimatedBool(u"Display Input", kDisplayInputId, false);
  return QEL::RegisterTemplate(subdivide);
}

AttributeTemplate* NodeModifierSubdivide::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeModifierSubdivide::GetClassName() const { return u"NodeModifierSubdivide"; }
std::int32_t NodeModifierSubdivide::GetClassId() const { return kClassId; }
std::int32_t NodeModifierSubdivide::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeModifierSubdivide::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeModifierSubdivide::GetIconId() const { return kIconId; }

bool NodeModifierSubdivide::Init() { return InitModifier(kClassId, u"Subdivide"); }

Dialog* NodeModifierSubdivide::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddXFormPanel(*dialog, parent, 15);
  // Set after the transform panel is added and before the rows below, whose ids belong to the
  // subdivide attributes.
  dialog->SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter, &collapsed);
  dialog->AddEdit(group, kIterationsId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(group, kWeightId, Dialog::kEditNumeric, 0, true, false);
  for (std::int32_t id : {kPreserveShadingGroupsId, kFreezeContourId, kDisplayInputId}) dialog->AddCheckBox(group, id);
  return dialog;
}

bool NodeModifierSubdivide::Draw(ControlView3D* view) {
  const GeneratorValues values(GetLevel3Attributes(), kClassId);
  Node* owner = GetParent();
  CustomData* base = owner ? owner->GetGeometry() : nullptr;
  // No cage is drawn for zero iterations, when the modifier leaves the mesh as it is. The class
  // check protects the cast that follows.
  if (view && view->ShowModifiers() && values.GetBool(kDisplayInputId) && values.GetCount(kIterationsId) != 0 && base &&
      base->GetClassId() == CustomDataSurfacePoly::kClassId) {
    const auto& mesh = *static_cast<const CustomDataSurfacePoly*>(base);
    const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
    // Without positions or memory for the batch only the cage is dropped; the node's own drawing
    // still runs.
    ViewLineBatch* cage = positions ? NewLineBatch(Color{0.0, 1.0, 1.0, 1.0}) : nullptr;
    if (cage) {
      cage->kind = ViewLineBatch::kLines;
      cage->size = 1.0;
      cage->seeThrough = true;
      const Matrix world = owner->GetWorldMatrix();
      const EdgeArray& edges = mesh.GetEdges();
      for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
        Vector a, b;
        // Edges store vertex indices into the same mesh's positions, and the owner's world matrix
        // takes both ends into world space.
        Matrix::TransformVector(a, world, positions->values[edges[e].vertex0]);
        Matrix::TransformVector(b, world, positions->values[edges[e].vertex1]);
        AddVectorPair(cage->segments, a, b);
      }
      view->AddLineBatch(cage);
    }
  }
  return Node::Draw(view);
}

bool NodeModifierSubdivide::Pick(ControlView3D*, PickResult*, PickRequest*) { return false; }

void NodeModifierSubdivide::DeformSurfacePoints(Node* owner, CustomData*& geometry) {
  // Geometry that is missing or not a polygon mesh passes through untouched.
  if (!geometry || geometry->GetClassId() != CustomDataSurfacePoly::kClassId) return;
  ModifierEvent event(u"ModifierSubdivide", owner);
  const GeneratorValues values(GetLevel3Attributes(), kClassId);
  const std::int32_t iterations = values.GetCount(kIterationsId);
  const double weight = std::clamp(values.GetFloat(kWeightId), 0.0, 1.0);
  const bool preserveGroups = values.GetBool(kPreserveShadingGroupsId);
  const bool freezeContour = values.GetBool(kFreezeContourId);
  auto* mesh = static_cast<CustomDataSurfacePoly*>(geometry);
  // Gives the size after all the passes, so a result that is too large is turned down before any
  // work is done.
  const SubdividedSize size = PredictSubdivision(*mesh, iterations);
  MeshBudget budget;
  if (!budget.Take(size.points, size.faces)) {
    // The old mesh is deleted only once the empty one exists. If Refuse returns null, the slot
    // keeps the input mesh and stays valid.
    if (CustomDataSurfacePoly* empty = budget.Refuse(u"ModifierSubdivide", owner ? owner->GetName() : String())) {
      delete mesh;
      geometry = empty;
    }
    return;
  }
  // Only the last pass builds normals: the passes before it are subdivided again, which
  // reads none of them.
  bool finished = true;
  // With zero iterations the loop is skipped and the slot gets its own mesh back, normals
  // included.
  for (std::int32_t i = 0; i < iterations; ++i) {
    const bool last = i + 1 == iterations;
    CustomDataSurfacePoly* next = SubdivideMesh(*mesh, weight, preserveGroups, freezeContour, true, last);
    // Out of memory: the passes done so far are the result.
    if (!next) break;
    // From the first pass on, geometry still points to a deleted mesh until it is assigned at the
    // end, so no return may be added in between.
    delete mesh;
    mesh = next;
    // Stays true if the very first pass fails, as the mesh is then the untouched input with its
    // own normals. With three iterations and a failure in the third, it is false.
    finished = last;
  }
  // Makes up for the normals that the intermediate passes leave out when the loop stopped early.
  if (!finished) mesh->ComputeNormals(60.0);
  geometry = mesh;
}

}  // namespace QEL
