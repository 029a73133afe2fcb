#pragma once
// The action record the tree control sends its host for every user action. It lives on the
// stack for the duration of the call and refers to the tree's items without owning them. The
// kind travels as the action code of the record, so a host tells the tree's records apart by
// the control's attribute id and reads the rest from here.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Rect.h"
#include "library/data/WindowHost.h"

namespace QEL {

class TreeItem;
class TreeListItem;
struct DragSource;

struct TreeSelection : ListAction {
  static constexpr std::int32_t kSelectionChanged = 0;
  static constexpr std::int32_t kDoubleClick = 1;
  static constexpr std::int32_t kExpandToggled = 2;
  static constexpr std::int32_t kClickEnded = 3;
  static constexpr std::int32_t kDragStart = 4;
  static constexpr std::int32_t kDragOver = 5;
  static constexpr std::int32_t kDragDrop = 6;
  static constexpr std::int32_t kRightRelease = 7;

  // What a host answers to a drag over the tree.
  static constexpr std::int32_t kResultMove = 1;
  static constexpr std::int32_t kResultInsert = 2;
  static constexpr std::int32_t kResultTarget = 3;

  explicit TreeSelection(std::int32_t kind) { code = kind; }
  TreeSelection(const TreeSelection&) = delete;
  TreeSelection& operator=(const TreeSelection&) = delete;

  std::int32_t GetKind() const { return code; }

  // Control coordinates; only the right release fills it.
  PointInt point;
  Array<TreeItem*> items;
  Array<TreeListItem*> cells;
  // The tree's drag list for the drag records.
  DragSource* dragList = nullptr;
  // Written by the host in answer to a drag over the tree.
  mutable std::int32_t result = 0;
  // The cell index of a drop's target.
  std::int32_t column = -1;
  // The point lies left of the row's text.
  bool margin = false;
};

}  // namespace QEL
