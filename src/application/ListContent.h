#pragma once
// What a window host gives a list of its panel: the column headers and widths, and the
// rows as cells, each bound to one attribute of a container, row after row.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/Control.h"

namespace QEL {

class AttributeDescriptor;

struct ListContentColumn {
  String header;
  std::int32_t width = 0;
};

struct ListContentCell {
  DataContainer* data = nullptr;
  std::int32_t attributeId = 0;
  ControlKind kind = ControlKind::Edit;
  // An edit cell's button kind (the panel builder's edit button kinds).
  std::int32_t buttonKind = 0;
  std::int32_t option = 0;
  // The range of a numeric cell; null for none.
  const AttributeDescriptor* range = nullptr;
};

struct ListContent {
  Array<ListContentColumn> columns;
  // Row after row, as many cells a row as there are columns.
  Array<ListContentCell> cells;
  std::int32_t selectedRow = -1;

  std::int32_t GetRowCount() const { return columns.GetCount() ? cells.GetCount() / columns.GetCount() : 0; }
  const ListContentCell* GetCell(std::int32_t row, std::int32_t column) const {
    const std::int32_t index = row * columns.GetCount() + column;
    return row >= 0 && column >= 0 && column < columns.GetCount() && index < cells.GetCount() ? &cells[index] : nullptr;
  }
};

}  // namespace QEL
