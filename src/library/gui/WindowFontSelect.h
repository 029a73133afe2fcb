#pragma once
// The font picker: the regular face of every installed family with its file and type, a
// prefix filter, a style choice and a preview of the chosen face in that style. The caller
// runs it modally with the current font name and takes the chosen entry's face name after OK.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/String.h"
#include "library/gui/WindowPicker.h"

namespace QEL {

class ControlButton;
class ControlCollection;
class ControlCombo;
class ControlEdit;
class ControlFont;
class ControlGroup;
class ControlList;
class Data;
class FontLibrary;
struct FontEntry;

class WindowFontSelect : public WindowPicker {
 public:
  static constexpr std::int32_t kClassId = 0x3B0;
  static constexpr std::int32_t kOkId = 0x1100;
  static constexpr std::int32_t kCancelId = 0x1110;
  static constexpr std::int32_t kFilterId = 0x1120;
  static constexpr std::int32_t kStyleId = 0x1130;
  static constexpr std::int32_t kListId = 0x1200;
  static constexpr std::int32_t kPreviewId = 0x1300;
  static constexpr std::int32_t kCollectionId = 0x1A10;
  // Longer face names are cut to this for the preview font.
  static constexpr std::int32_t kPreviewFaceLength = 30;
  static constexpr std::int32_t kPreviewHeight = -20;

  // Runs the picker on the name; true, with the chosen face name in it, after OK with a face
  // chosen. The keyboard manager's focused window gets the focus back and is redrawn either way.
  static bool SelectFont(String& name);

  // The fonts are the services' installed fonts unless a list is given.
  explicit WindowFontSelect(String fontName, const FontLibrary* fonts = nullptr);
  ~WindowFontSelect() override;

  String GetClassName() const override { return u"WindowFontSelect"; }
  std::int32_t GetClassId() const override { return kClassId; }
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  // The family's face of the style when the list has one, else the entry itself; a null
  // entry changes nothing.
  void SetPreviewFont(const FontEntry* entry);

  // True when the face name starts with the lower-cased filter, A-Z folded; a name shorter
  // than the filter does not.
  static bool MatchesFilter(const String& faceName, const String& filter);
  // "True Type", "Open Type" or "Collection (" index ")".
  static String GetTypeText(const FontEntry& entry);

  const FontEntry* GetChosen() const { return chosen; }
  const String& GetFontName() const { return fontName; }
  const String& GetFilter() const { return filter; }
  std::int32_t GetListedCount() const { return listed.GetCount(); }
  const FontEntry* GetListed(std::int32_t index) const;
  // The weight, italic flag and face of the preview font last made; weight 0 before one is.
  std::int32_t GetPreviewWeight() const { return previewWeight; }
  bool GetPreviewItalic() const { return previewItalic; }
  const String& GetPreviewFace() const { return previewFace; }
  ControlList* GetFontList() const { return fontList; }
  ControlEdit* GetFilterEdit() const { return filterEdit; }
  ControlCombo* GetStyleCombo() const { return styleCombo; }
  ControlCollection* GetCollection() const { return collection; }
  ControlFont* GetPreview() const { return preview; }
  ControlButton* GetOkButton() const { return okButton; }
  ControlButton* GetCancelButton() const { return cancelButton; }
  Data* GetStyleValue() const { return styleValue; }

 private:
  // As AddControl, one layer above the collection, placed in it at the column and row.
  void AddCollectionControl(Control* control, std::int32_t width, std::int32_t height, std::int32_t column,
                            std::int32_t row, Data* value, std::int32_t id);
  void BuildControls();
  void FillList();

  const FontLibrary* fonts;
  ControlGroup* root = nullptr;
  ControlCollection* collection = nullptr;
  ControlButton* okButton = nullptr;
  ControlButton* cancelButton = nullptr;
  ControlEdit* filterEdit = nullptr;
  ControlCombo* styleCombo = nullptr;
  ControlList* fontList = nullptr;
  ControlFont* preview = nullptr;
  Data* filterValue = nullptr;
  Data* styleValue = nullptr;
  Data* previewValue = nullptr;
  String filter;
  String fontName;
  Array<const FontEntry*> listed;
  const FontEntry* chosen = nullptr;
  std::int32_t previewWeight = 0;
  bool previewItalic = false;
  String previewFace;
};

}  // namespace QEL
