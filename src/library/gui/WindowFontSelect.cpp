/*
 * Lets the user pick a font family by name, helped by a filter and a sample text. GetListRows
 * walks the font library and keeps `listed` in step with the rows, so a row number leads back to
 * its entry. A typed filter rebuilds the list, while a row action or a new style goes to
 * SetPreviewFont, which sets both the sample and `chosen`. SelectFont returns only the face name,
 * so the style does not reach the caller. Entries are kept by pointer, so the library must outlive
 * the window.
 */
#include "library/gui/WindowFontSelect.h"

#include <new>

#include "library/data/CustomDataFont.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/ControlProgress.h"
#include "library/gui/WindowServices.h"
#include "library/image/fonts/FontLibrary.h"
#include "platform/gdi/Gdi.h"

namespace QEL {

namespace {

constexpr std::int32_t kTitleString = 0xF000;
constexpr std::int32_t kFramedGroup = 3;

void AddValueRow(ControlGroup* group, Control* control, std::int32_t dx, std::int32_t dy) {
  auto* row = new (std::nothrow) GroupRow(nullptr, control);
  if (!row) return;
  if (row->value) {
    row->value->dx = dx;
    row->value->dy = dy;
  }
  group->AddRow(row);
}

// Only A to Z change; an accented capital has to be typed as a capital to match.
char16_t LowerAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit; }

String LowerAscii(const String& text) {
  String lower;
  for (std::int32_t i = 0; i < text.GetLength(); ++i) lower.AppendChar(LowerAscii(text[i]));
  return lower;
}

// The text change of the filter reaches the window as an action of its own, with no row.
class FilterEdit final : public ControlEdit {
 public:
  using ControlEdit::ControlEdit;
  bool NotifyAction(const ListAction* action) override {
    const ListAction textChanged{0, -1};
    return ControlEdit::NotifyAction(action ? action : &textChanged);
  }
};

}  // namespace

// A prefix test. `filter` must already be lower case, since only the face name is folded: `ari`
// finds Arial, `Ari` does not. An empty filter matches every name.
bool WindowFontSelect::MatchesFilter(const String& faceName, const String& filter) {
  if (faceName.GetLength() < filter.GetLength()) return false;
  for (std::int32_t i = 0; i < filter.GetLength(); ++i)
    if (LowerAscii(faceName[i]) != filter[i]) return false;
  return true;
}

String WindowFontSelect::GetTypeText(const FontEntry& entry) {
  if (entry.kind == FontEntry::KindTrueType) return u"True Type";
  if (entry.kind == FontEntry::KindOpenType) return u"Open Type";
  // Every other kind is shown as a collection; face index 2 gives `Collection (2)`.
  return String(u"Collection (") + String::FromIntDefault(entry.faceIndex) + String(u")");
}

bool WindowFontSelect::SelectFont(String& name) {
  const FocusReturn focus;
  std::int32_t result = kResultCancel;
  String chosenName;
  bool hasChoice = false;
  if (auto* picker = new (std::nothrow) WindowFontSelect(name)) {
    result = picker->RunModalLoop();
    if (const FontEntry* entry = picker->GetChosen()) {
      chosenName = entry->faceName;
      hasChoice = true;
    }
    picker->Delete();
  }
  focus.Restore(u"CWindowFontSelect::SelectFont");
  // OK without a chosen font leaves `name` unchanged, the same as a cancel.
  if (result != kResultOk || !hasChoice) return false;
  name = chosenName;
  return true;
}

WindowFontSelect::WindowFontSelect(String name, const FontLibrary* library)
    : WindowPicker(SizeInt{500, 700}, 640),
      fonts(library ? library : GetWindowServices().GetFontLibrary()),
      fontName(static_cast<String&&>(name)) {
  SetTitle(GetString(kTitleString));
  // The filter edit types only into a text value.
  filterValue = new Data;
  filterValue->SetString(String());
  styleValue = new Data;
  styleValue->SetInt32(0);
  previewValue = new Data;
  previewValue->SetCustomData(new CustomDataFont);
  // Needs all three values: it binds them, and it also fills the list, which can already set the
  // preview.
  BuildControls();
}

WindowFontSelect::~WindowFontSelect() {
  // The controls are bound to the values: they go first.
  RemoveControls(true);
  delete filterValue;
  delete styleValue;
  delete previewValue;
}

void WindowFontSelect::AddCollectionControl(Control* control, std::int32_t width, std::int32_t height,
                                            std::int32_t column, std::int32_t row, Data* value, std::int32_t id) {
  // The collection must have been added before this, as its layer is read here.
  AddControl(control, width, height, value, id, collection->GetLayer() + 1);
  auto* item = new (std::nothrow) CollectionItem;
  if (!item) return;
  item->control = control;
  item->offsetX = column;
  item->offsetY = row;
  collection->AddItem(item);
}

void WindowFontSelect::BuildControls() {
  root = AddRoot(kFramedGroup);
  collection = new ControlCollection(this);
  AddControl(collection, 200, 20, nullptr, kCollectionId);
  filterEdit = new FilterEdit(this);
  AddCollectionControl(filterEdit, 80, 22, 2, 0, filterValue, kFilterId);
  styleCombo = new ControlCombo(this);
  AddCollectionControl(styleCombo, 80, 22, 4, 0, styleValue, kStyleId);
  okButton = new ControlButton(this, nullptr);
  AddCollectionControl(okButton, 80, 22, 6, 0, nullptr, kOkId);
  cancelButton = new ControlButton(this, nullptr);
  AddCollectionControl(cancelButton, 80, 22, 8, 0, nullptr, kCancelId);
  AddValueRow(root, collection, 2, 2);

  fontList = new ControlList(this);
  AddControl(fontList, 20, 100, nullptr, kListId);
  AddValueRow(root, fontList, 2, 2);
  // Must exist before the list is filled: a match there calls SetPreviewFont, which writes to it.
  preview = new ControlFont(this);
  AddControl(preview, 50, 50, previewValue, kPreviewId);
  AddValueRow(root, preview, 0, 0);
  // The rows do not wait for the native window: the current font is found at once.
  FillList();
}

void WindowFontSelect::FillList() {
  fontList->RemoveAllColumns();
  // Columns come before rows, because GetListRows fills only the cells that a row has.
  GetListColumns(fontList);
  fontList->GetListRows();
}

// Null for a row such as -1; SetPreviewFont ignores null, so the last sample stays.
const FontEntry* WindowFontSelect::GetListed(std::int32_t index) const {
  return index >= 0 && index < listed.GetCount() ? listed[index] : nullptr;
}

bool WindowFontSelect::GetListColumns(Control* control) {
  if (control != fontList) return false;
  fontList->RemoveAllColumns();
  AddListColumn(fontList, u"Name", 220);
  AddListColumn(fontList, u"File", 100);
  AddListColumn(fontList, u"Type", 100);
  return true;
}

// Rebuilds the rows and `listed` together, index for index. When the filter hides the current font
// no row is selected, but `chosen` and fontName stay, so OK still returns it, and it is marked
// again once the filter lets it through.
bool WindowFontSelect::GetListRows(Control* control) {
  if (control != fontList) return true;
  listed.Clear();
  // The rows change with the filter: an old index would mark another family.
  fontList->SetSelectedRow(-1);
  const std::int32_t count = fonts ? fonts->GetEntryCount() : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const FontEntry& entry = fonts->GetEntry(i);
    // Only regular faces get a row, which keeps a family's bold and italic faces out of the list;
    // SetPreviewFont looks those up.
    if (entry.style != 0) continue;
    if (!filter.IsEmpty() && !MatchesFilter(entry.faceName, filter)) continue;
    ListRow* row = fontList->NewRow();
    // A row the list could not take would shift every later row off its entry.
    if (!row || !listed.Add(&entry)) {
      if (row) fontList->RemoveRow(row);
      break;
    }
    const String texts[] = {entry.faceName, entry.fileName, GetTypeText(entry)};
    for (std::int32_t c = 0; c < row->cells.GetCount() && c < 3; ++c) row->cells[c].text = texts[c];
    // fontName starts as the caller's name, so the first fill selects that font and loads its
    // sample.
    if (entry.faceName == fontName) {
      fontList->SetSelectedRow(fontList->GetRowCount() - 1);
      SetPreviewFont(&entry);
    }
  }
  if (fontList->GetSelectedRow() >= 0) {
    // The rows are new, so they are laid out before the list scrolls to one.
    fontList->LayoutContent();
    fontList->ScrollToRow(fontList->GetSelectedRow());
  }
  fontList->Relayout();
  return true;
}

void WindowFontSelect::SetPreviewFont(const FontEntry* entry) {
  if (!entry) return;
  const std::int32_t style = styleValue && styleValue->GetKind() == DataKindInt32 ? styleValue->GetInt32() : 0;
  const std::int32_t count = fonts ? fonts->GetEntryCount() : 0;
  // Looks for the same family in the style the combo asks for; without a match the entry passed in
  // is kept. With bold asked for, the regular Arial entry leads to the bold one, which ends up in
  // `chosen`.
  for (std::int32_t i = 0; i < count; ++i) {
    const FontEntry& other = fonts->GetEntry(i);
    if (other.style == style && other.faceName == entry->faceName) {
      entry = &other;
      break;
    }
  }
  // Weight and slant are the face's own: a family without the asked style shows its regular
  // face as it is rather than one the font mapper would make up.
  LOGFONTW record{};
  const std::int32_t length =
      entry->faceName.GetLength() < kPreviewFaceLength ? entry->faceName.GetLength() : kPreviewFaceLength;
  for (std::int32_t i = 0; i < length; ++i) record.lfFaceName[i] = entry->faceName[i];
  record.lfWeight = (entry->style & FontEntry::StyleBold) ? FW_BOLD : FW_NORMAL;
  record.lfItalic = (entry->style & FontEntry::StyleItalic) ? 1 : 0;
  record.lfHeight = kPreviewHeight;
  previewWeight = record.lfWeight;
  previewItalic = record.lfItalic != 0;
  // A long name is cut here and in the font record, while fontName keeps it whole for the
  // comparison in GetListRows.
  previewFace = entry->faceName.Mid(0, length);
  chosen = entry;
  fontName = entry->faceName;
  if (auto* font = dynamic_cast<CustomDataFont*>(previewValue->GetCustomData())) font->SetHandle(CreateFontIndirectW(&record));
  preview->SetText(entry->faceName);
}

void WindowFontSelect::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control == okButton) EndModalLoop(kResultOk);
  if (control == cancelButton) EndModalLoop(kResultCancel);
  Window::ControlNotifyCommand(control, argument);
}

void WindowFontSelect::ControlNotifyChange(Control* control) {
  if (control == styleCombo) {
    // `chosen` is null until a font has been matched or picked, and the call then does nothing.
    SetPreviewFont(chosen);
    Redraw(u"WindowFontSelect::OnControlNotifyChange", kRedrawAll);
  }
  Window::ControlNotifyChange(control);
}

void WindowFontSelect::ControlNotifyAction(Control* control, const ListAction& action) {
  if (control == filterEdit) {
    // Folded once here, as MatchesFilter requires, and before the rebuild, which reads it in
    // GetListRows.
    filter = LowerAscii(filterEdit->GetEditText());
    SendRebuild(fontList);
    Redraw(u"WindowFontSelect::ControlNotifyAction", kRedrawAll);
  } else if (control == fontList) {
    SetPreviewFont(GetListed(action.row));
    Redraw(u"WindowFontSelect::ControlNotifyAction", kRedrawAll);
  }
  Window::ControlNotifyAction(control, action);
}

void WindowFontSelect::OnSize(std::int32_t width, std::int32_t height) {
  // In the top row only the filter edit takes up extra width: at 500 it gets 224, while the combo
  // and the buttons keep their 80. Extra height goes to the list.
  filterEdit->SetRect(filterEdit->GetX(), filterEdit->GetY(), width - 276, filterEdit->GetHeight());
  fontList->SetRect(fontList->GetX(), fontList->GetY(), width - 4, height - 110);
  root->SetRect(0, 0, width - 4, height - 4);
  Window::OnSize(width, height);
}

}  // namespace QEL
