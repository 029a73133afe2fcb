/*
 * Keeps a single generated copy of a linked source node below the instance. Regeneration discards
 * the previous copy, asks for a new one and resets its transform, so the instance's own transform
 * alone places it. The source slot is declared and read under the same id, and the two must stay
 * in step.
 */
#include "library/nodes/compounds/NodeCompoundInstance.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"

namespace QEL {

BaseClass* NodeCompoundInstance::NewObject() { return new (std::nothrow) NodeCompoundInstance; }
Node* NodeCompoundInstance::Create(Document* document) { return CreateOfClass(document, kClassId); }

bool NodeCompoundInstance::BuildAttributeTemplate() {
  auto* instance = new (std::nothrow) AttributeTemplate(u"Instance", kClassId);
  if (!instance) return false;
  instance->AddBool(kEnabledId, true);
  RegisterTemplate(instance);
  return true;
}

AttributeTemplate* NodeCompoundInstance::GetTemplate() { return FindTemplate(kClassId); }

String NodeCompoundInstance::GetClassName() const { return u"NodeCompoundInstance"; }
std::int32_t NodeCompoundInstance::GetClassId() const { return kClassId; }
std::int32_t NodeCompoundInstance::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeCompoundInstance::GetClassLevel() const { return ClassLevel::Third; }
Dialog* NodeCompoundInstance::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = BuildPanelHead(window, parent);
  if (!dialog) return nullptr;
  dialog->SetData(GetAttributeGroup(ClassLevel::Third), GetTemplate(), kClassId);
  Control* own = dialog->AddGroup(parent, 0x4A00, Dialog::kGroupOuter);
  dialog->AddCheckBox(own, kEnabledId);
  return dialog;
}

bool NodeCompoundInstance::Init() {
  return Node::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Instance");
}

std::int32_t NodeCompoundInstance::GetIconId() const { return 97; }

SourceDefinitionList* NodeCompoundInstance::GetSourceDefinitions() {
  // The slot takes a single node of any kind, which is why GetSourceObject reads index 0 only.
  return NewSourceDefinitions({{SourceDefinition::kAnyNode, u"Source Node", kSourceObjectId, SourceDefinition::kSingle}});
}

void NodeCompoundInstance::Regenerate(bool) {
  // The old copy goes first, so an instance whose source was removed ends up empty instead of
  // showing a stale copy.
  ClearGenerated();
  Node* source = GetSourceObject();
  if (!source || !CreateGeneratedCopies(1, source)) return;
  Node* copy = GetGenerated(0);
  DataContainer* xform = copy ? copy->GetXFormAttributes() : nullptr;
  if (!xform) return;
  // The copy hangs under the instance: an identity transform shows it where the instance is.
  xform->SetVector(kTranslationId, Vector{0, 0, 0, 0});
  xform->SetVector(kRotationId, Vector{0, 0, 0, 0});
  // Scale is the one channel whose neutral value is 1; zeros here would collapse the copy to a
  // point.
  xform->SetVector(kScaleId, Vector{1, 1, 1, 0});
  xform->SetVector(kShearId, Vector{0, 0, 0, 0});
  // The vectors were written straight into the copy's container, so the copy is marked only after
  // the last of them is in place.
  copy->SetChangeFlags(kChangeTransform);
}

Node* NodeCompoundInstance::GetSourceObject() { return GetSourceNode(kSourceObjectId, 0); }

}  // namespace QEL
