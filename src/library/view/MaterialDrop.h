#pragma once
// Dropping one material or texture on a scene node, the routine the 3D view and the objects
// manager's tree share. A texture first becomes a new universal material that uses it; the
// material is then assigned to the node through the node's shading-assignment tag. Each of
// the two is one undo step of the current document, pushed only once its object exists, so
// a creation that fails leaves the document and its history as they were.
#include <cstdint>

namespace QEL {

class BaseClass;
class CoreClass;
class Material;
class Node;
struct DragSource;

// The dragged object when the drag holds exactly one material or texture; null otherwise.
BaseClass* GetDroppedShading(const DragSource* source);
// The node a drop on the target assigns to: a compound gives its source node. Null unless
// that is a surface or a curve.
Node* GetMaterialDropNode(Node* target);
// One material or texture over a node that takes it.
bool CanDropMaterial(const DragSource* source, Node* target);
// The dropped material, or a new universal material made from the dropped texture with its
// undo step and the materials manager's rebuild message; null for anything else and when
// the material cannot be made.
Material* PrepareDroppedMaterial(const DragSource* source, CoreClass& sender);
// Assigns the material to the target's drop node with its undo step, reusing the node's
// first shading tag unless newTag asks for one more; then tells the nodes manager and the
// views, also when there is no such node.
void AssignDroppedMaterial(Material* material, Node* target, bool newTag, CoreClass& sender);
// Both steps; the messages go out as the sender's. A target may be null: a texture dropped
// over empty space still makes its material.
void DropMaterial(const DragSource* source, Node* target, bool newTag, CoreClass& sender);

}  // namespace QEL
