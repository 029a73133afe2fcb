#pragma once
// The font preference page: the sixteen interface fonts. Every text a window draws names a
// slot by its key; the draw context selects the slot's GDI font. The user edits face,
// weight, height, italic and underline of each slot in the list, or of the selected slot in
// the editor group below it, and the slot's font is rebuilt at once.
#include <cstdint>

#include "application/ComboItems.h"
#include "application/ListContent.h"
#include "application/PreferencesPage.h"
#include "library/core/String.h"

namespace QEL {

class Control;
class CustomDataFont;

class PreferencesFont : public PreferencesPage {
 public:
  static constexpr std::int32_t kClassId = 0x8200;
  static constexpr std::int32_t kSlotCount = 16;
  static constexpr std::int32_t kListId = 0x2200;
  static constexpr std::int32_t kSelectedIndexId = 0x2210;
  static constexpr std::int32_t kSelectedSlotId = 0x2220;
  // The attributes of a slot.
  static constexpr std::int32_t kNameId = 0x1000;
  static constexpr std::int32_t kFaceId = 0x1010;
  static constexpr std::int32_t kWeightId = 0x1020;
  static constexpr std::int32_t kHeightId = 0x1030;
  static constexpr std::int32_t kItalicId = 0x1040;
  static constexpr std::int32_t kUnderlineId = 0x1050;
  static constexpr std::int32_t kFontObjectId = 0x10A0;
  // The characters of a face name that a logical font holds.
  static constexpr std::int32_t kMaxFaceLength = 31;

  struct SlotDefault {
    std::int32_t key;
    const char16_t* face;
    std::int32_t weight;
    std::int32_t height;
    bool italic;
  };
  // The slots by list index.
  static const SlotDefault kDefaults[kSlotCount];

  PreferencesFont() : PreferencesPage(kClassId, u"PreferencesFont") {}

  // Builds and registers the "Font" template of one slot's weight and height; true.
  static bool RegisterTemplate();

  // A new container with no slot and no selection; true.
  bool CreateAttributes();
  // The sixteen slots at their defaults, each with its font.
  void SetDefaultFonts();
  // A new slot under the key, its display name from the string table, and its font.
  void SetFontSlot(std::int32_t key, const String& face, std::int32_t weight, std::int32_t height, bool italic);

  // The slot of list index 0-15; null for another index or a missing slot.
  DataContainer* FindSlot(std::int32_t index) const;
  // 0x2210; 0 when missing.
  std::int32_t GetSelectedIndex() const;
  // The slot of GetSelectedIndex: slot 0 when nothing is stored, null for -1.
  DataContainer* GetSelectedSlot() const;
  // Makes the slot's GDI font from its attributes and gives it to the slot's font object,
  // which deletes the previous one. Nothing for a null slot or one without a font object.
  void RebuildFont(DataContainer* slot);
  // The font object of the slot with the key; null for a negative key or no such slot.
  CustomDataFont* GetFont(std::int32_t key) const;

  // The weights 100 to 900 for the weight combo of the slot, the slot's weight chosen; the
  // texts are string-table entries of the weight's id plus one plus the hundreds' index.
  // False for another attribute.
  bool FillCombo(std::int32_t attributeId, const DataContainer* slot, ComboItems& combo) override;

  // The six columns of the list 0x2200 and a row of cells bound to each slot, the selected
  // row chosen; false for another list.
  bool FillList(std::int32_t attributeId, ListContent& list) override;

  // The page's panel; the caller owns it. Null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Selecting a row of the list 0x2200 makes its slot the one the editor group edits.
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;
  // An edit in any row or in the editor group rebuilds the fonts.
  void OnAttributesChanged(std::int32_t attributeId) override;
  // Stored slots carry no font handle: missing slots and values come back at their
  // defaults, and every slot's font is made again.
  void OnAttributesRead() override;

 private:
  void SetSelectedReference(DataContainer* slot);
};

}  // namespace QEL
