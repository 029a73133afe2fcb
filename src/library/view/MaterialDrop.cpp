/*
 * Turns a dragged material or texture into undoable changes of the current document. A drop runs
 * in two stages: the first yields a material, building one around a texture, and the second links
 * that material to a node through a shading tag. Each stage looks up the document's library and
 * history anew and gathers its changes in one HistoryCommand, pushed only after the last change is
 * made. The class tests used while dragging are the same ones the drop itself goes through.
 */
#include "library/view/MaterialDrop.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/Link.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/DragSource.h"
#include "library/nodes/Node.h"
#include "library/nodes/compounds/NodeCompound.h"
#include "library/nodes/modifiers/NodeShadingAssign.h"
#include "library/shading/Material.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/Texture.h"

namespace QEL {

namespace {

bool IsTexture(const BaseClass* object) {
  return IsClassIdOfKind(object->GetClassId(), ClassId::Texture, ClassIdMask::Family);
}

bool IsMaterial(const BaseClass* object) {
  return IsClassIdOfKind(object->GetClassId(), ClassId::Material, ClassIdMask::Family);
}

// Where the drop's objects and undo steps go.
struct DropDocument {
  // Without a current document all three pointers are null.
  DropDocument() : document(Services().GetCurrentDocument()) {
    library = document ? document->GetClassLibrary() : nullptr;
    history = document ? document->GetHistory() : nullptr;
  }
  // The document needs no test of its own, because library and history are set only when there is
  // one.
  bool IsComplete() const { return library && history; }

  Document* document;
  ClassLibrary* library;
  ManagerHistory* history;
};

// Goes through the tags in their order; FromNode answers null for a tag that is no shading
// assignment.
NodeShadingAssign* FirstShadingTag(const Node* node) {
  for (std::int32_t i = 0; i < node->GetTagCount(); ++i) {
    if (NodeShadingAssign* tag = NodeShadingAssign::FromNode(node->GetTag(i))) return tag;
  }
  return nullptr;
}

}  // namespace

BaseClass* GetDroppedShading(const DragSource* source) {
  auto* object = static_cast<BaseClass*>(source ? source->GetSingleObject() : nullptr);
  // The null test has to come first, since both class tests read the object.
  return object && (IsTexture(object) || IsMaterial(object)) ? object : nullptr;
}

Node* GetMaterialDropNode(Node* target) {
  if (target && IsClassIdOfKind(target->GetClassId(), ClassId::NodeCompound, ClassIdMask::SubFamily)) {
    // Only one level is unwrapped, and the source may be null, hence the null test after this step
    // instead of before it.
    target = static_cast<NodeCompound*>(target)->GetSourceObject();
  }
  if (!target) return nullptr;
  const std::int32_t id = target->GetClassId();
  return IsClassIdOfKind(id, ClassId::NodeSurface, ClassIdMask::SubFamily) ||
                 IsClassIdOfKind(id, ClassId::NodeCurve, ClassIdMask::SubFamily)
             ? target
             : nullptr;
}

bool CanDropMaterial(const DragSource* source, Node* target) {
  return GetDroppedShading(source) && GetMaterialDropNode(target);
}

Material* PrepareDroppedMaterial(const DragSource* source, CoreClass& sender) {
  BaseClass* object = GetDroppedShading(source);
  if (!object) return nullptr;
  // A dropped material is used as it is, with no new object and no undo step.
  if (!IsTexture(object)) return Material::FromObject(object);
  const DropDocument target;
  if (!target.IsComplete()) return nullptr;
  MaterialUniversal* material = MaterialUniversal::Create(target.document);
  if (!material) return nullptr;
  auto* command = new (std::nothrow) HistoryCommand(String(u"Material Created from Texture - ") + object->GetName());
  if (!command) {
    // The library has not received the material yet, so it is destroyed here directly.
    material->Destroy(nullptr);
    return nullptr;
  }
  target.library->AddObject(material, command);
  // The snapshot comes before SetTexture so that the command records the material as it was
  // without the texture.
  command->AddSnapshot(material, u"Material Texture Changed");
  material->SetTexture(object->GetObjectId());
  target.history->PushUndo(command);
  sender.SendMessage(MESSAGE_UI_MANAGER_MATERIALS_REBUILD, 0);
  return material;
}

void AssignDroppedMaterial(Material* material, Node* target, bool newTag, CoreClass& sender) {
  if (!material) return;
  Node* node = GetMaterialDropNode(target);
  const DropDocument drop;
  if (node && drop.IsComplete()) {
    NodeShadingAssign* tag = newTag ? nullptr : FirstShadingTag(node);
    const bool created = !tag;
    if (created) tag = NodeShadingAssign::Create(drop.document);
    // Link and command each depend on the step before, so a non-null command proves that node, tag
    // and link are all there.
    Link* link = tag ? tag->GetMaterialLink() : nullptr;
    auto* command = link ? new (std::nothrow) HistoryCommand(String(u"Material Assign to ") + node->GetName()) : nullptr;
    if (command) {
      if (created) {
        // A new tag enters the library and the node under the same command as the link change, so
        // one undo takes back all of it.
        drop.library->AddObject(tag, command);
        Node::AddTag(node, tag, command);
      }
      command->AddSnapshot(tag, u"Material Link Changed");
      link->SetTarget(drop.document, material->GetObjectId());
      drop.history->PushUndo(command);
      node->SetChangeFlags(BaseClass::kAllChanged);
      drop.library->SetOrderDirty();
      drop.library->Update();
      sender.SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1);
    } else if (created && tag) {
      // Only a tag made here is destroyed; one found on the node stays as it was.
      tag->Destroy(nullptr);
    }
  }
  sender.SendMessage(MESSAGE_UI_MANAGER_NODES_UPDATE, 0);
  sender.SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

void DropMaterial(const DragSource* source, Node* target, bool newTag, CoreClass& sender) {
  AssignDroppedMaterial(PrepareDroppedMaterial(source, sender), target, newTag, sender);
}

}  // namespace QEL
