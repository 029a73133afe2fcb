#pragma once
// The parts of a list control's content: its columns, its rows of cells (each may host an
// editor control), the buttons of a row, and the record a list reports with.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/data/WindowHost.h"
#include "library/gui/Control.h"

namespace QEL {

class ControlList;
class Window;

// Whether the window still holds the control among its own.
bool WindowHolds(const Window* window, const Control* control);

class ListColumn {
 public:
  ListColumn(String caption, std::int32_t width) : caption(static_cast<String&&>(caption)), width(width) {}
  virtual ~ListColumn() = default;

  String caption;
  std::int32_t width = 0;
  // Not read by the list.
  std::int32_t flags = 0;
};

struct ListCell {
  // Embeds the editor: the list becomes its parent, the list's window owns it, and it is
  // bound to the value under the attribute id; the inset is where it sits inside the cell.
  // The editor is taken in every case: deleted when the list has no window.
  void AttachControl(AttributeDescriptor* descriptor, Data* bound, Control* control, ControlList* list,
                     std::int32_t inset, std::int32_t attributeId);

  String text;
  Data* value = nullptr;
  Control* editor = nullptr;
  std::int32_t editorInsetX = 0;
  std::int32_t editorInsetY = 0;
};

struct ListRowButton {
  // Symbols of the drawing interface.
  static constexpr std::int32_t kSymbolUp = 8;
  static constexpr std::int32_t kSymbolDown = 9;
  static constexpr std::int32_t kSymbolAdd = 12;
  static constexpr std::int32_t kSymbolRemove = 13;

  std::int32_t symbol = 0;
  std::int32_t action = 0;
  // -1 for the add button.
  std::int32_t row = -1;
  bool enabled = true;
  // Window client coordinates; the empty sentinel until laid out.
  RectInt rect = kEmptyRectSentinel;
};

class ListRow {
 public:
  ListRow() = default;
  ListRow(const ListRow&) = delete;
  ListRow& operator=(const ListRow&) = delete;
  // An editor of a cell leaves its window with the row.
  virtual ~ListRow();

  Array<ListCell> cells;
  Array<ListRowButton> buttons;
  // Read only while the list shows row colours.
  Color rowColor{1.0, 1.0, 1.0, 1.0};
};

// What a list tells its window, and what its host hands back through SetValue: code is the
// action, row the row index.
struct ListNotification : ListAction {
  static constexpr std::int32_t kClick = 1;
  static constexpr std::int32_t kDoubleClick = 2;
  static constexpr std::int32_t kRebuild = 7;

  ListCell* cell = nullptr;
  ListRow* listRow = nullptr;
  // -1 for a row button.
  std::int32_t column = -1;
};

}  // namespace QEL
