/*
 * Puts the id of a linked material into the geometry that passes through the owner's modifier
 * stack. The two point callbacks check the geometry's exact class, resolve the id through
 * GetMaterialId and pass it to AssignFaces or AssignCurve, which change only the geometry they are
 * given. The value -1 means both "no material" and "side not yet assigned", so the two meanings
 * have to stay in step. Init must succeed before a tag is used, because it sets the link that the
 * material getters read. The panel stores the same selector and sides that the mesh callback later
 * reads back.
 */
#include "library/nodes/modifiers/NodeShadingAssign.h"

#include <new>

#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/Dialog.h"
#include "library/nodes/modifiers/ModifierEvent.h"

namespace QEL {

namespace {

constexpr std::int32_t kPanelGroupId = 0x4A00;
constexpr std::int32_t kLinkRowOption = 2;
// Compared under ClassIdMask::Family in GetMaterialId, so it stands for a whole range of classes,
// not for one exact class.
constexpr std::int32_t kMaterialFamily = 0x3000;
// BuildDialog hands out the address of this flag, so it needs static storage; all panels of this
// class share it.
std::uint8_t collapsed = 0;

}  // namespace

BaseClass* NodeShadingAssign::NewObject() { return new (std::nothrow) NodeShadingAssign; }

// The material link has no entry here because Init sets it on each tag.
bool NodeShadingAssign::BuildAttributeTemplate() {
  auto* assign = new (std::nothrow) AttributeTemplate(u"Assign", kClassId);
  if (!assign) return false;
  assign->AddInt(kSelectorId, 0, 0, 0);
  // Starts at both sides (0), with a range from 0 to kBackSide (2).
  assign->AddAnimatedInt(u"Sides", kSidesId, kBothSides, kBothSides, kBackSide);
  return RegisterTemplate(assign);
}

AttributeTemplate* NodeShadingAssign::FindTemplate() { return QEL::FindTemplate(kClassId); }

// The cast relies on the exact-class request: the result is null or an object of this class.
NodeShadingAssign* NodeShadingAssign::Create(Document* document) {
  return static_cast<NodeShadingAssign*>(CreateObjectOfExactClass(document, kClassId));
}

NodeShadingAssign* NodeShadingAssign::FromNode(Node* node) {
  return node && node->GetClassId() == kClassId ? static_cast<NodeShadingAssign*>(node) : nullptr;
}

bool NodeShadingAssign::MatchesSelector(std::int32_t selector, std::int32_t group) {
  if (selector <= 0) return true;
  // Selector 5 matches only group 5. Selector 20 is not below 16, so it matches group 17 as well
  // as group 20, but not group 5.
  if (selector < kSharedGroups) return group == selector;
  return group >= kSharedGroups;
}

void NodeShadingAssign::AssignFaces(CustomDataSurfacePoly& mesh, std::int32_t materialId, std::int32_t selector,
                                    std::int32_t sides) {
  FaceArray& faces = mesh.GetFaces();
  for (std::int32_t f = 0; f < faces.GetCount(); ++f) {
    MeshFace& face = faces[f];
    if (!MatchesSelector(selector, face.shadingGroup)) continue;
    // Each test rules out the opposite side instead of asking for its own, which is how kBothSides
    // passes both. With materialId -1 the writes replace -1 by -1 and change nothing.
    if (sides != kBackSide && face.frontMaterialId == -1) face.frontMaterialId = materialId;
    if (sides != kFrontSide && face.backMaterialId == -1) face.backMaterialId = materialId;
  }
  // Done once after the loop, since the list has to reflect the final ids of all faces.
  mesh.RebuildObjectIds();
}

void NodeShadingAssign::AssignCurve(CustomDataCurve& curve, std::int32_t materialId) {
  CurveFragmentList& fragments = curve.GetFragments();
  for (std::int32_t i = 0; i < fragments.GetCount(); ++i) {
    // Null slots are passed over. Unlike on faces, an earlier id is not kept here, so -1 from a
    // tag without a material replaces it too.
    if (CurveFragment* fragment = fragments[i]) fragment->material = materialId;
  }
}

void NodeShadingAssign::FillSelectorCombo(Control* control, Node* owner, std::int32_t value) {
  auto* combo = dynamic_cast<ControlCombo*>(control);
  if (!combo) return;
  combo->AddItem(u"All Surfaces", 0, -1);
  // This class test is what permits the static_cast below; a null owner counts as no surface.
  const bool surface = owner && IsClassIdOfKind(owner->GetClassId(), NodeSurfacePoly::kClassId, ClassIdMask::SubFamily);
  if (surface) {
    auto* poly = static_cast<NodeSurfacePoly*>(owner);
    combo->AddItem(String(), -1, -1);
    for (std::int32_t i = 0; i < poly->GetShadingGroupCount(); ++i)
      combo->AddItem(poly->GetShadingGroupName(i), poly->GetShadingGroupId(i), -1);
  }
  // For other owners the list holds only item 0, so a stored group number would have no item to
  // show.
  combo->SetValue(surface ? value : 0);
}

String NodeShadingAssign::GetClassName() const { return u"NodeShadingAssign"; }
std::int32_t NodeShadingAssign::GetClassId() const { return kClassId; }
std::int32_t NodeShadingAssign::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeShadingAssign::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeShadingAssign::GetIconId() const { return kIconId; }

bool NodeShadingAssign::Init() {
  // Comes first because the level-3 attributes that receive the link below must exist by then.
  if (!InitModifier(kClassId, u"Assign")) return false;
  Link* link = LinkMaterial::CreateForObject(GetObjectId());
  if (!link || !GetLevel3Attributes()->SetLink(kMaterialLinkId, link)) return false;
  // The renderer reads the material by id: editing the material re-runs no stack.
  if (DataContainer* attributes = link->GetAttributes()) attributes->SetBool(Link::kNoDependency, true);
  return true;
}

void NodeShadingAssign::DeformSurface(Node* owner, CustomData*& geometry) {
  // Lives until the function returns, so its span covers the whole base class call.
  ModifierEvent event(u"Shading Assign", owner);
  NodeModifier::DeformSurface(owner, geometry);
}

void NodeShadingAssign::DeformSurfacePoints(Node*, CustomData*& geometry) {
  if (!geometry || geometry->GetClassId() != CustomDataSurfacePoly::kClassId) return;
  const DataContainer* own = GetLevel3Attributes();
  // Without attributes the fallbacks name every face and both sides, but GetMaterialId then finds
  // no link and gives -1, so the mesh's ids stay as they are.
  AssignFaces(*static_cast<CustomDataSurfacePoly*>(geometry), GetMaterialId(), own ? own->GetInt32(kSelectorId) : 0,
              own ? own->GetInt32(kSidesId) : kBothSides);
}

void NodeShadingAssign::DeformCurvePoints(Node*, CustomData*& geometry) {
  if (geometry && geometry->GetClassId() == CustomDataCurve::kClassId)
    AssignCurve(*static_cast<CustomDataCurve*>(geometry), GetMaterialId());
}

Dialog* NodeShadingAssign::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  dialog->SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kPanelGroupId, Dialog::kGroupOuter, &collapsed);
  dialog->AddLink(group, kMaterialLinkId, kLinkRowOption, true);
  // The items depend on the owner, so they are not fixed here; GetListColumns fills them in.
  dialog->AddCombo(group, kSelectorId);
  dialog->AddCombo(group, kSidesId);
  return dialog;
}

bool NodeShadingAssign::GetListColumns(Control* control) {
  // A null control also takes this path, so the code below can rely on having the selector's
  // control.
  if (!control || control->GetAttributeId() != kSelectorId) return NodeModifier::GetListColumns(control);
  const DataContainer* own = GetLevel3Attributes();
  FillSelectorCombo(control, GetParent(), own ? own->GetInt32(kSelectorId) : 0);
  return false;
}

Link* NodeShadingAssign::GetMaterialLink() const {
  const DataContainer* group = GetLevel3Attributes();
  return group ? group->GetLink(kMaterialLinkId) : nullptr;
}

std::int32_t NodeShadingAssign::GetMaterialId() const {
  const Link* link = GetMaterialLink();
  // Looked up on every call and never cached, so a changed link counts from the next deform on.
  const BaseClass* material = link ? link->GetTarget(GetDocument()) : nullptr;
  // A file may name any object here; only a material gives faces an id.
  if (!material || !IsClassIdOfKind(material->GetClassId(), kMaterialFamily, ClassIdMask::Family)) return -1;
  return material->GetObjectId();
}

}  // namespace QEL
