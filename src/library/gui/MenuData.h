#pragma once
// A menu tree: a root whose entries are commands with their texts from the string table
// and separators. Menus are shown by the pop-up menu window, which answers the chosen
// command.
#include <cstdint>

#include "library/core/Array.h"

namespace QEL {

class MenuData {
 public:
  struct Item {
    // -1 for a separator.
    std::int32_t commandId = -1;
    std::int32_t stringClassId = 0;
  };

  static MenuData* CreateRoot();

  MenuData() = default;
  MenuData(const MenuData&) = delete;
  MenuData& operator=(const MenuData&) = delete;

  // The text is the string-table entry (string class id, command id).
  bool AddItemById(std::int32_t stringClassId, std::int32_t commandId);
  bool AddSeparator();

  std::int32_t GetItemCount() const { return items.GetCount(); }
  const Item& GetItem(std::int32_t index) const { return items[index]; }

 private:
  Array<Item> items;
};

}  // namespace QEL
