#pragma once
// The path preference page: the user's search folders, in search order. A bitmap texture
// that cannot find its image at the stored path looks for a file of the same name in them.
#include <cstdint>

#include "application/ListContent.h"
#include "application/PreferencesPage.h"

namespace QEL {

class Control;

class PreferencesPath : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8400;
  static constexpr std::int32_t kFoldersId = 0x4100;
  static constexpr std::int32_t kFolderId = 0x1000;
  static constexpr std::int32_t kListId = 0x4200;
  static constexpr std::int32_t kListHeight = 400;
  static constexpr std::int32_t kColumnWidth = 400;
  // The list shows its bar of add, remove and move buttons.
  static constexpr std::int32_t kListOption = 2;

  // An empty container holding an empty folder list.
  PreferencesPath();

  // Registers the empty template "Paths"; true.
  static bool RegisterTemplate();

  // 0 when the list is missing or not an array.
  std::int32_t GetPathCount() const;
  // "" outside the list, for an entry that is no container, and for a missing folder.
  String GetPath(std::int32_t index) const;

  // The page's panel; the caller owns it. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // The folder column of the list 0x4200 and a row a folder, its cell an edit with the folder
  // picker; false for another list.
  bool FillList(std::int32_t attributeId, ListContent& list) override;
  // Moves, adds or removes a folder of the list 0x4200, keeps a moved row selected and has
  // the list rebuilt. A move past either end of the list, a row outside it and every other
  // action change nothing.
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;

 private:
  // The list control's own record, for the length of the call.
  void SendToList(std::int32_t action, std::int32_t row);
};

}  // namespace QEL
