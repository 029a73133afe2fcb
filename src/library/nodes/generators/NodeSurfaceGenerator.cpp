/*
 * Gives the polygon generators their common steps. Init adds the attribute groups and then the
 * numbered shading groups; the panel helpers create a dialog, bind it to the class's attributes
 * and add rows; NewHandles turns tables into creation handles. A build reads its values, makes
 * parts such as the flat grid, appends each under its shading group and ends with FinishMesh. The
 * node's level 4 attributes are the state that the panel, the handles and the build share.
 */
#include "library/nodes/generators/NodeSurfaceGenerator.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/generators/GeneratorMesh.h"

namespace QEL {

std::int32_t NodeSurfaceGenerator::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeSurfaceGenerator::GetClassLevel() const { return ClassLevel::Fourth; }

// Points are stored row by row along uAxis, but faces column by column along vAxis. Both counts
// must be at least 1, since s and t divide by them.
CustomDataSurfacePoly* NodeSurfaceGenerator::BuildPatch(const Vector& origin, const Vector& uAxis, const Vector& vAxis,
                                                        std::int32_t nu, std::int32_t nv, bool flip) {
  GeneratorMesh patch((nu + 1) * (nv + 1), nu * nv);
  if (!patch.IsValid()) return nullptr;
  for (std::int32_t j = 0; j <= nv; ++j) {
    const double t = static_cast<double>(j) / nv;
    for (std::int32_t k = 0; k <= nu; ++k) {
      const double s = static_cast<double>(k) / nu;
      patch.SetPoint(j * (nu + 1) + k, origin.x + s * uAxis.x + t * vAxis.x, origin.y + s * uAxis.y + t * vAxis.y,
                     origin.z + s * uAxis.z + t * vAxis.z, s, t);
    }
  }
  for (std::int32_t k = 0; k < nu; ++k) {
    for (std::int32_t j = 0; j < nv; ++j) {
      // a is the corner at k + 1 in row j, and adding nu + 1 moves it one row up. With nu = 2, nv
      // = 1, k = 1 and j = 0, a is 2 and the unflipped face 1 gets corners 2, 1, 4, 5; flipped it
      // gets 1, 2, 5, 4, the opposite winding.
      const std::int32_t a = j * (nu + 1) + k + 1;
      if (flip) {
        patch.SetFace(k * nv + j, a - 1, a, a + nu + 1, a + nu);
      } else {
        patch.SetFace(k * nv + j, a, a - 1, a + nu, a + nu + 1);
      }
    }
  }
  return patch.Take();
}

void NodeSurfaceGenerator::SetShadingGroup(CustomDataSurfacePoly& mesh, std::int32_t group) {
  FaceArray& faces = mesh.GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) faces[f].shadingGroup = group;
}

void NodeSurfaceGenerator::AppendPart(CustomDataSurfacePoly& mesh, CustomDataSurfacePoly* part, std::int32_t group) {
  if (!part) return;
  // Set before appending, while the part's faces are still apart from those already in the mesh.
  SetShadingGroup(*part, group);
  mesh.AppendMesh(part, true);
}

bool NodeSurfaceGenerator::InitGenerator(std::int32_t classId, const char16_t* shortName,
                                         std::initializer_list<const char16_t*> shadingGroups) {
  if (!NodeSurfacePoly::Init()) return false;
  if (!AddClassGroup(ClassLevel::Fourth, classId, shortName)) return false;
  // Numbers follow the order of the names, so reordering a class's list changes which name belongs
  // to the group number stored in its faces.
  std::int32_t number = 1;
  for (const char16_t* name : shadingGroups) AddShadingGroup(number++, name);
  return true;
}

bool NodeSurfaceGenerator::InitSweep(std::int32_t classId, const char16_t* shortName,
                                     std::initializer_list<const char16_t*> shadingGroups) {
  if (!NodeSurfacePoly::Init()) return false;
  if (!AddClassGroup(ClassLevel::Fourth, classId, shortName)) return false;
  // The caps group has its own key beside the class's group, so both sets of attributes exist on
  // the node. A failure here returns before any shading group is added.
  if (!AddClassGroup(kCapsGroupKey, kCapsClassId, u"Caps")) return false;
  SetDoubleSided(true);
  std::int32_t number = 1;
  for (const char16_t* name : shadingGroups) AddShadingGroup(number++, name);
  return true;
}

Dialog* NodeSurfaceGenerator::NewPanel(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (dialog) BuildAttributePanel(*dialog, parent);
  return dialog;
}

Control* NodeSurfaceGenerator::AddGeneratorGroup(Dialog& dialog, Control* parent, std::int32_t classId,
                                                 std::uint8_t* collapsed) {
  // Bound before the group row is added, so that this row and the ones the class adds after it
  // work on the class's own attributes instead of those bound earlier.
  dialog.SetData(GetLevel4Attributes(), FindTemplate(classId), classId);
  return dialog.AddGroup(parent, kPanelGroupId, Dialog::kGroupOuter, collapsed);
}

GeneratorValues NodeSurfaceGenerator::ReadValues(std::int32_t classId) const {
  return GeneratorValues(GetLevel4Attributes(), classId);
}

HandleList* NodeSurfaceGenerator::NewHandles(std::initializer_list<StartRow> starts,
                                             std::initializer_list<HandleRow> handles) {
  auto* list = new (std::nothrow) HandleList;
  if (!list) return nullptr;
  const DataContainer* values = GetLevel4Attributes();
  // Gives null for a negative id, which is how a row's default of -1 becomes a handle without a
  // limit attribute.
  auto value = [values](std::int32_t id) { return values && id >= 0 ? values->Find(id) : nullptr; };
  bool complete = true;
  // The call stands before "&& complete" so that it still runs after an earlier failure; the flag
  // only remembers that something failed.
  for (const StartRow& start : starts) complete = list->AddStartValue(value(start.attributeId), start.value) && complete;
  for (const HandleRow& row : handles) {
    CreationDragValue handle;
    handle.target = value(row.attributeId);
    handle.minimum = value(row.lowerLimitId);
    handle.maximum = value(row.upperLimitId);
    handle.offset = row.offset;
    handle.scale = row.scale;
    handle.lower = row.minimum;
    handle.upper = row.maximum;
    handle.dragKind = row.measure;
    handle.phase = row.phase;
    handle.reanchor = row.reanchor;
    handle.label = row.label;
    complete = list->AddHandle(handle) && complete;
  }
  // A partly filled list is never returned: one failed row deletes the whole list.
  if (complete) return list;
  delete list;
  return nullptr;
}

void NodeSurfaceGenerator::AddEdits(Dialog& dialog, Control* group, std::initializer_list<std::int32_t> ids,
                                    std::int32_t editType) {
  for (std::int32_t id : ids) dialog.AddEdit(group, id, Dialog::kEditNumeric, editType, true, false);
}

void NodeSurfaceGenerator::AddSweepRows(AttributeTemplate& attributes) {
  attributes.AddAnimatedBool(u"Enable Sweep", kEnableSweepId, false);
  attributes.AddAnimatedBool(u"Create Sweep Surface", 0x5110, true);
  attributes.AddAnimatedFloat(u"Start Sweep Angle", 0x5120, 0.0, 0.0, 360.0, 0.1, 0.1);
  attributes.AddAnimatedFloat(u"End Sweep Angle", 0x5130, 360.0, 0.0, 360.0, 0.1, 0.1);
}

void NodeSurfaceGenerator::AddCheckBoxes(Dialog& dialog, Control* group, std::initializer_list<std::int32_t> ids) {
  for (std::int32_t id : ids) dialog.AddCheckBox(group, id);
}

bool NodeSurfaceGenerator::IsSweepRowEnabled(std::int32_t attributeId, std::int32_t lastDependentId) {
  // "Enable Sweep" itself is left out by the strict comparison, so switching it off does not
  // disable the box that switches it on again. With lastDependentId 0x5130, the ids 0x5110 to
  // 0x5130 depend on it.
  if (attributeId > kEnableSweepId && attributeId <= lastDependentId) {
    const DataContainer* values = GetLevel4Attributes();
    return values && values->GetBool(kEnableSweepId);
  }
  return NodeSurfacePoly::IsAttributeEnabled(attributeId);
}

void NodeSurfaceGenerator::FinishMesh(CustomDataSurfacePoly& mesh, bool weld) {
  // Welding comes before the edges are built, because merging vertices afterwards would leave
  // edges made from the unmerged ones.
  if (weld) mesh.WeldVertices(kWeldTolerance, true);
  mesh.BuildEdges();
  mesh.LinkEdgesToFaces();
  // The normal pass flags every edge's hard and border bits anew at the smoothing angle, so
  // a pass of its own at kHardEdgeAngle before it would leave nothing behind.
  mesh.ComputeNormals(GetSmoothingAngle());
  mesh.SetDirty(true);
}

}  // namespace QEL
