/*
 * Offers a tree's rows as targets for a dragged material. CanDrop answers while nothing is changed
 * yet, and Drop hit tests the point again through RowAt, so neither keeps a row between calls.
 */
#include "library/view/ControlTreeNode.h"

#include "library/gui/DragSource.h"
#include "library/nodes/Node.h"
#include "library/view/MaterialDrop.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

bool ShiftDown() {
  // The high bit of GetKeyState means the key is down; the low bit is only its toggle state, hence
  // the mask.
  return (static_cast<std::uint16_t>(GetKeyState(VK_LSHIFT)) & 0x8000) != 0 ||
         (static_cast<std::uint16_t>(GetKeyState(VK_RSHIFT)) & 0x8000) != 0;
}

Node* NodeOf(const TreeItem* row) { return row ? Node::FromObject(row->GetObject()) : nullptr; }

}  // namespace

ControlTreeNode::ControlTreeNode(Window* window, std::int32_t layoutMode, bool dragEnabled)
    : ControlTree(window, layoutMode, dragEnabled) {}

ControlTreeNode::~ControlTreeNode() = default;

TreeItem* ControlTreeNode::RowAt(const PointInt& screenPoint, TreeListItem** cell) {
  const RectInt screen = GetScreenRect();
  // HitTest gets a point relative to the tree: 510, 320 over a tree at 500, 300 becomes 10, 20.
  const PointInt point{screenPoint.x - screen.left, screenPoint.y - screen.top};
  return HitTest(point, nullptr, nullptr, nullptr, cell, nullptr);
}

bool ControlTreeNode::CanDrop(DragSource* source, const PointInt& screenPoint) {
  if (!GetDroppedShading(source)) return false;
  TreeListItem* cell = nullptr;
  TreeItem* row = RowAt(screenPoint, &cell);
  return row && !cell && CanDropMaterial(source, NodeOf(row));
}

void ControlTreeNode::Drop(DragSource* source, const PointInt& screenPoint) {
  Material* material = PrepareDroppedMaterial(source, *this);
  if (!material) return;
  TreeListItem* cell = nullptr;
  TreeItem* row = RowAt(screenPoint, &cell);
  if (cell) return;
  // Off all rows NodeOf passes null on.
  AssignDroppedMaterial(material, NodeOf(row), ShiftDown(), *this);
}

}  // namespace QEL
