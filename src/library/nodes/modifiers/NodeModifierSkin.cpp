/*
 * Deforms a polygon surface by the bones of a skin and offers a panel to inspect those bones.
 * DeformSurfacePoints turns each bone into a matrix built from its joint and the owner, lets
 * SkinPoints move the points, then rebuilds the normals and, if the attribute asks for it, paints
 * the selected bone's weights. Skin data, joint links and selection sit side by side in the level
 * 3 attributes, so the deformation and the panel share them without calling each other. A click in
 * the bone list stores its row there, and the next painting reads it. Init must have created the
 * skin data and the joint list before an import can fill them.
 */
#include "library/nodes/modifiers/NodeModifierSkin.h"

#include <cmath>
#include <memory>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/CustomDataSkin.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"
#include "library/nodes/modifiers/ModifierEvent.h"
#include "library/nodes/modifiers/SkinMixing.h"

namespace QEL {

namespace {

constexpr std::int32_t kGroupCaption = 0x4A00;
constexpr std::int32_t kWeightsSeparator = 0x4B00;
constexpr std::int32_t kListHeight = 320;

// Static because AddGroup gets its address; all skin panels share this one folded state.
std::uint8_t skinGroupCollapsed = 0;

// Masking off the low byte accepts a family of class ids: 0x1501 gives 0x1500 and passes, while
// this modifier's own 0x181C gives 0x1800 and does not. A null node fails as well.
bool IsSurfaceNode(const Node* node) { return node && (node->GetClassId() & 0xFF00) == 0x1500; }

void AddColumn(ControlList* list, const char16_t* caption, std::int32_t width) {
  auto* column = new (std::nothrow) ListColumn(caption, width);
  // The list owns the column only once it has accepted it; a refused column still belongs to this
  // function and would leak.
  if (column && !list->AddColumn(column)) delete column;
}

}  // namespace

BaseClass* NodeModifierSkin::New() { return new (std::nothrow) NodeModifierSkin; }

bool NodeModifierSkin::RegisterTemplate() {
  auto* skin = new (std::nothrow) AttributeTemplate(u"Skin", kClassId);
  if (!skin) return false;
  skin->AddBool(kShowWeightsId, true);
  skin->AddInt(kClusterCountId, 0, 0, 1000);
  skin->AddInt(kSelectedClusterId, -1, 0, 0);
  ::QEL::RegisterTemplate(skin);
  return true;
}

AttributeTemplate* NodeModifierSkin::FindTemplate() { return ::QEL::FindTemplate(kClassId); }

NodeModifierSkin* NodeModifierSkin::Create(Document* document) {
  return static_cast<NodeModifierSkin*>(Node::CreateOfClass(document, kClassId));
}

String NodeModifierSkin::GetClassName() const { return u"NodeModifierSkin"; }
std::int32_t NodeModifierSkin::GetClassId() const { return kClassId; }
std::int32_t NodeModifierSkin::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeModifierSkin::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeModifierSkin::GetIconId() const { return 126; }

// Fails as a whole when one step fails, so an initialised node has both the joint list and the
// skin data.
bool NodeModifierSkin::Init() {
  if (!InitModifier(kClassId, u"Skin")) return false;
  DataContainer* group = GetLevel3Attributes();
  if (!SetEmptyList(group, kJointLinksId)) return false;
  CustomData* skin = CustomDataSkin::Create();
  if (!skin) return false;
  // The container takes the data over only on success, so the failure branch has to delete it.
  if (!group->SetCustomData(kSkinDataId, skin)) {
    delete skin;
    return false;
  }
  return true;
}

CustomDataSkin* NodeModifierSkin::GetSkin() const {
  const DataContainer* group = GetLevel3Attributes();
  CustomData* data = group ? group->GetCustomData(kSkinDataId) : nullptr;
  // The class test guards the static_cast: the slot is typed only as CustomData and could hold
  // another kind.
  return data && data->GetClassId() == CustomDataSkin::kClassId ? static_cast<CustomDataSkin*>(data) : nullptr;
}

Node* NodeModifierSkin::GetJoint(std::int32_t index) const {
  const DataContainer* group = GetLevel3Attributes();
  // The index comes from bone data, not from this array, so it is checked on both sides: -1 fails,
  // and so does 5 in a list of five links.
  if (!group || index < 0 || index >= group->GetArrayCount(kJointLinksId)) return nullptr;
  const Link* link = group->GetArrayItemLink(kJointLinksId, index);
  // The target is looked up again on each call, so no joint pointer is kept between runs.
  return link ? Node::FromObject(link->GetTarget(GetDocument())) : nullptr;
}

std::int32_t NodeModifierSkin::GetSelectedCluster() const {
  const DataContainer* group = GetLevel3Attributes();
  return group ? group->GetInt32(kSelectedClusterId) : 0;
}

// Copies the bone count into the attribute that the panel's edit field shows, with 0 for a missing
// skin. BuildDialog calls it, so code that changes the bones while a panel is open has to call it
// again.
void NodeModifierSkin::UpdateClusterCount() {
  const CustomDataSkin* skin = GetSkin();
  DataContainer* group = GetLevel3Attributes();
  if (group) group->SetInt32(kClusterCountId, skin ? skin->GetBones().GetCount() : 0);
}

Matrix NodeModifierSkin::ComputeClusterMatrix(const Matrix& ownerWorld, const CustomDataSkin& skin,
                                              const SkinBone& bone) const {
  const Node* joint = GetJoint(bone.joint);
  // A bone without a reachable joint gets the identity, which moves no point, so one broken link
  // does not stop the other bones.
  if (!joint) return Matrix::Identity();
  const Matrix jointWorld = joint->GetWorldMatrix();
  return ComputeSkinBoneMatrix(ownerWorld, &jointWorld, skin.GetTransform(), bone);
}

void NodeModifierSkin::PaintClusterWeights(CustomDataSurfacePoly& mesh) const {
  // Wipes the colours of the bone painted before; vertices the selected bone does not influence
  // keep this reset colour.
  mesh.ResetChannel4();
  SurfaceChannel* colors = mesh.GetChannel(4);
  const CustomDataSkin* skin = GetSkin();
  const std::int32_t selected = GetSelectedCluster();
  // The stored selection is independent of the skin data and may not fit it, so the range and the
  // bone itself are checked before use.
  if (colors && skin && selected >= 0 && selected < skin->GetBones().GetCount() && skin->GetBones()[selected]) {
    const SkinBone& bone = *skin->GetBones()[selected];
    const std::int32_t count = colors->values.GetCount();
    for (std::int32_t k = 0; k < bone.influences.GetCount(); ++k) {
      const double x = bone.influences[k].weight;
      const std::int32_t i = bone.influences[k].vertex;
      // An influence with a vertex outside the channel or a weight that is not finite is skipped,
      // leaving that vertex at the reset colour.
      if (i < 0 || i >= count || !std::isfinite(x)) continue;
      // Two linear ramps that meet at 0.5. Weight 0.25 gives (0.5, 0.5, 0.75), 0.5 gives (1, 1,
      // 0.5), 0.75 gives (1, 0.5, 0.25) and 1 gives (1, 0, 0).
      const double red = x < 0.5 ? 2.0 * x : 1.0;
      const double green = x < 0.5 ? 2.0 * x : 1.0 - 2.0 * (x - 0.5);
      colors->values[i] = Vector{red, green, 1.0 - x, 0.0};
    }
  }
  // Needed even when no bone was painted, because the reset above has already changed the colours.
  mesh.SetDirty(true);
}

// Moves the points in place, so the geometry slot keeps the same mesh object. Without positions or
// a skin the points stay, but normals and weight colours are still brought up to date.
void NodeModifierSkin::DeformSurfacePoints(Node* owner, CustomData*& geometry) {
  ModifierEvent event(u"NodeModifierSkin", owner);
  auto* mesh = static_cast<CustomDataSurfacePoly*>(geometry);
  SurfaceChannel* positions = mesh->GetChannel(0);
  const CustomDataSkin* skin = GetSkin();
  if (positions && skin) {
    const Matrix ownerWorld = owner ? owner->GetWorldMatrix() : Matrix::Identity();
    const OwnedList<SkinBone>& bones = skin->GetBones();
    // Allocates at least one element so that a skin without bones still passes a real array. If
    // the allocation fails, the points are left unskinned.
    std::unique_ptr<Matrix[]> matrices(new (std::nothrow) Matrix[bones.GetCount() > 0 ? bones.GetCount() : 1]);
    if (matrices) {
      // Matrix b must belong to bone b, so a null bone fills its place with the identity instead
      // of being left out.
      for (std::int32_t b = 0; b < bones.GetCount(); ++b)
        matrices[b] = bones[b] ? ComputeClusterMatrix(ownerWorld, *skin, *bones[b]) : Matrix::Identity();
      SkinPoints(*skin, matrices.get(), positions->values.GetItems(), positions->values.GetCount());
    }
  }
  // Has to follow the skinning, since normals depend on the final positions.
  mesh->ComputeNormals(GetSmoothingAngle());
  const DataContainer* group = GetLevel3Attributes();
  if (group && group->GetBool(kShowWeightsId)) PaintClusterWeights(*mesh);
}

void NodeModifierSkin::OnDependencyChanged(std::int32_t changeFlags) {
  // Tests one bit, so a transform change that arrives together with other flags still counts.
  if (changeFlags & kChangeTransform) SetChangeFlags(kChangeGeometry | kChangeTransform);
}

bool NodeModifierSkin::Draw(ControlView3D*) { return false; }
bool NodeModifierSkin::Pick(ControlView3D*, PickResult*, PickRequest*) { return false; }

Dialog* NodeModifierSkin::BuildDialog(Window* window, Control* parent) {
  // Done before the panel exists, so its count field starts with the current number.
  UpdateClusterCount();
  auto* dialog = new (std::nothrow) Dialog(window);
  if (dialog) AddSkinPanel(*dialog, parent);
  return dialog;
}

void NodeModifierSkin::AddSkinPanel(Dialog& dialog, Control* parent) {
  // Comes before the rows, which name their values only by attribute id.
  dialog.SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kGroupCaption, Dialog::kGroupOuter, &skinGroupCollapsed);
  dialog.AddCheckBox(group, kShowWeightsId);
  dialog.AddSeparator(group, kWeightsSeparator);
  dialog.AddEdit(group, kClusterCountId, Dialog::kEditPlain, 0, true, true);
  dialog.AddList(group, kClusterListId, kListHeight, 0);
}

void NodeModifierSkin::ShowOwnerWeights(bool on) {
  Node* owner = GetParent();
  if (!IsSurfaceNode(owner)) return;
  // The class is checked before the cast. Missing or different evaluated geometry only skips the
  // dirty flag; the display switch below is set regardless.
  if (CustomData* evaluated = owner->GetEvaluatedGeometry();
      evaluated && evaluated->GetClassId() == CustomDataSurfacePoly::kClassId)
    static_cast<CustomDataSurfacePoly*>(evaluated)->SetDirty(true);
  static_cast<NodeSurfacePoly*>(owner)->SetShowPolyWeights(on);
}

void NodeModifierSkin::OnWindowAttached(Window* window) {
  NodeModifier::OnWindowAttached(window);
  Document* document = GetDocument();
  const DataContainer* attributes = document ? document->GetAttributes() : nullptr;
  const std::int32_t selectionMode =
      attributes ? attributes->GetInt32(NodeSurfacePolyEdit::kDocumentSelectionModeId) : 0;
  // Switches the weights on only in selection mode 0, which is also assumed when there is no
  // document or no attributes. Detaching switches them off in every mode.
  if (selectionMode == 0) ShowOwnerWeights(true);
}

void NodeModifierSkin::OnWindowDetached(Window* window) {
  ShowOwnerWeights(false);
  NodeModifier::OnWindowDetached(window);
}

bool NodeModifierSkin::GetListColumns(Control* control) {
  if (!control || control->GetControlType() != Control::kTypeList || control->GetAttributeId() != kClusterListId)
    return NodeModifier::GetListColumns(control);
  auto* list = static_cast<ControlList*>(control);
  // Clears the old columns first, as a repeated request would otherwise add a second set.
  list->RemoveAllColumns();
  AddColumn(list, u"Cluster ID", 80);
  AddColumn(list, u"Cluster Points", 80);
  AddColumn(list, u"Joint Index", 80);
  AddColumn(list, u"Joint Name", 200);
  return true;
}

// Row i must stand for bone i, because the selection is stored as a plain row number. A null bone
// therefore still gets a row, with 0 points and joint index -1.
bool NodeModifierSkin::GetListRows(Control* control) {
  if (!control || control->GetControlType() != Control::kTypeList || control->GetAttributeId() != kClusterListId)
    return NodeModifier::GetListRows(control);
  auto* list = static_cast<ControlList*>(control);
  list->RemoveAllRows();
  const CustomDataSkin* skin = GetSkin();
  const std::int32_t count = skin ? skin->GetBones().GetCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const SkinBone* bone = skin->GetBones()[i];
    ListRow* row = list->NewRow();
    if (!row) break;
    // The code below writes cells 0 to 3. A shorter row stays blank but keeps its place, so the
    // numbering of later rows holds.
    if (row->cells.GetCount() < 4) continue;
    const Node* joint = bone ? GetJoint(bone->joint) : nullptr;
    row->cells[0].text = String::FromIntDefault(i);
    row->cells[1].text = String::FromIntDefault(bone ? bone->influences.GetCount() : 0);
    row->cells[2].text = String::FromIntDefault(bone ? bone->joint : -1);
    row->cells[3].text = joint ? joint->GetName() : String(u" - Unknown -");
  }
  // Set after the rows are filled, so that the row to be selected exists.
  list->SetSelectedRow(GetSelectedCluster());
  return true;
}

void NodeModifierSkin::OnControlAction(std::int32_t attributeId, const ListAction& action) {
  if (attributeId != kClusterListId) {
    NodeModifier::OnControlAction(attributeId, action);
    return;
  }
  if (action.code != ListAction::kSelect) return;
  // The row number is usable as a bone index only because GetListRows adds the rows in bone order.
  if (DataContainer* group = GetLevel3Attributes()) group->SetInt32(kSelectedClusterId, action.row);
  SendControlRedraw();
  OnAttributesChanged(kClusterListId);
}

}  // namespace QEL
