/*
 * Reads an axis item and a keep-source flag and passes them to the mesh's own Mirror, which
 * changes the geometry in place, so the slot keeps the same object. ApplyByGeometryKind is the
 * whole evaluation: it takes no snapshot and visits no points itself. The template supplies both
 * values, and the dialog edits them through the same ids.
 */
#include "library/nodes/modifiers/NodeModifierMirror.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurface.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorValues.h"
#include "library/nodes/modifiers/ModifierEvent.h"

namespace QEL {

namespace {

// Static because AddGroup receives its address; shared by the dialogs of this modifier.
std::uint8_t collapsed = 0;

}  // namespace

NodeModifierMirror* NodeModifierMirror::Create(Document* document) {
  return static_cast<NodeModifierMirror*>(CreateObjectOfExactClass(document, kClassId));
}

BaseClass* NodeModifierMirror::NewObject() { return new (std::nothrow) NodeModifierMirror; }

bool NodeModifierMirror::BuildAttributeTemplate() {
  auto* mirror = new (std::nothrow) AttributeTemplate(u"Mirror", kClassId);
  if (!mirror) return false;
  // The range 0 to 5 matches the kAxisCount test in ApplyByGeometryKind. A further item needs both
  // raised, or it could not be chosen or would leave the mesh unchanged.
  mirror->AddAnimatedInt(u"Axis", kAxisId, 1, 0, 5, 0.1, 1.0);
  mirror->AddAnimatedBool(u"Keep Source", kKeepSourceId, false);
  return QEL::RegisterTemplate(mirror);
}

AttributeTemplate* NodeModifierMirror::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeModifierMirror::GetClassName() const { return u"NodeModifierMirror"; }
std::int32_t NodeModifierMirror::GetClassId() const { return kClassId; }
std::int32_t NodeModifierMirror::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeModifierMirror::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeModifierMirror::GetIconId() const { return kIconId; }

bool NodeModifierMirror::Init() { return InitModifier(kClassId, u"Mirror"); }

Dialog* NodeModifierMirror::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  dialog->SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter, &collapsed);
  dialog->AddCombo(group, kAxisId);
  dialog->AddCheckBox(group, kKeepSourceId);
  return dialog;
}

// Drawing and picking both report that nothing was done, which keeps this modifier out of the
// view.
bool NodeModifierMirror::Draw(ControlView3D*) { return false; }
bool NodeModifierMirror::Pick(ControlView3D*, PickResult*, PickRequest*) { return false; }

// The event opens before the checks, so a call that changes nothing, as for a curve or an invalid
// axis, is recorded as well.
void NodeModifierMirror::ApplyByGeometryKind(Node* owner, CustomData*& geometry) {
  ModifierEvent event(u"NodeModifierMirror", owner);
  const GeneratorValues values(GetLevel3Attributes(), kClassId);
  const std::int32_t axis = values.GetInt(kAxisId);
  // The kernel would still append the kept source to an unmirrored mesh, doubling it in place.
  if (!geometry || axis < 0 || axis >= kAxisCount) return;
  // Curves have no mirror operation: they pass as they came.
  const std::int32_t kind = geometry->GetClassId();
  // Both kinds are cast to CustomDataSurface, which relies on the poly mesh deriving from it. The
  // flag is read only when a mesh is really mirrored.
  if (kind == ClassId::CustomDataSurface || kind == ClassId::CustomDataSurfacePoly)
    static_cast<CustomDataSurface*>(geometry)->Mirror(axis, values.GetBool(kKeepSourceId));
}

}  // namespace QEL
