#pragma once
// The objects manager's tree: a tree control that takes one material or texture dropped on a
// surface or curve row and assigns the material to that row's node, with undo. It lives with
// the 3D view's drop routine, which it shares, where the node, shading and window libraries
// all meet.
#include <cstdint>

#include "library/gui/ControlTree.h"

namespace QEL {

class ControlTreeNode : public ControlTree {
 public:
  ControlTreeNode(Window* window, std::int32_t layoutMode, bool dragEnabled);
  ~ControlTreeNode() override;

  String GetClassName() const override { return u"ControlTreeNode"; }

  // One material or texture over a row (not a cell) whose node takes it.
  bool CanDrop(DragSource* source, const PointInt& screenPoint) override;
  // A texture becomes its material even where no row takes it; a cell under the point ends
  // the drop there. Shift adds one more shading tag.
  void Drop(DragSource* source, const PointInt& screenPoint) override;

 private:
  // The row's item and its node under the screen point; the cell when one is hit.
  TreeItem* RowAt(const PointInt& screenPoint, TreeListItem** cell);
};

}  // namespace QEL
