/*
 * Turns constant rows of command ids and negative codes into tab pages of buttons, separators and
 * number fields. The constructor makes the five values before it calls Build, because AddPage
 * binds the edit fields to them; they belong to the window and not to the controls, so a rebuild
 * replaces the controls and the numbers stay. Messages write into the values by position, while
 * the enabled and checked looks and the clicks of the controls are passed to CommandHandler by id.
 * A new tab has a placeholder rectangle until OnSize fits it to the window.
 */
#include "application/windows/WindowToolBarModeling.h"

#include <iterator>
#include <new>

#include "application/CommandHandler.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/Data.h"
#include "library/gui/ControlCollection.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/ControlTab.h"

namespace QEL {

namespace {

constexpr WindowToolBar::Sizes kLarge{6, 34, 3, 6};
constexpr WindowToolBar::Sizes kSmall{5, 28, 2, 4};
constexpr std::int32_t kPageStrings = 0x31;
constexpr std::int32_t kFieldStrings = 0x32;
constexpr std::int32_t kSelectionLabel = 0x220;

// Row codes beside the command ids: a separator, a spacer, a field of 48 or 24 pixels
// (followed by its id) and the label between the selection fields.
constexpr std::int32_t kSep = -1;
constexpr std::int32_t kSpace = -2;
constexpr std::int32_t kWide = -3;
constexpr std::int32_t kNarrow = -4;
constexpr std::int32_t kLabel = -5;

constexpr std::int32_t kSurfaces[] = {0x1210, 0x1211, 0x1212, 0x1213, 0x1214, 0x1215, 0x1216, 0x1217, 0x1218,
                                      0x1219, 0x121A, 0x121B, 0x121C, 0x121D, 0x121E, 0x1237, kSep,   0x1230,
                                      0x1231, 0x1232, 0x1233, 0x1234, 0x1235};
constexpr std::int32_t kCurves[] = {0x1270, 0x1271, 0x1272, 0x1273, 0x1274, 0x1275, 0x1276};
constexpr std::int32_t kCompounds[] = {0x1280, kSep, 0x1281, kSep, 0x1287, 0x1288, 0x1289};
constexpr std::int32_t kLights[] = {0x1290, 0x1291, 0x1292, 0x1293, 0x1294, kSep, 0x12A0, 0x12A1, 0x12A2};
constexpr std::int32_t kEnvironments[] = {0x1260, 0x1261, 0x1262};
constexpr std::int32_t kMeshEditing[] = {
    kSpace, kWide,  0x200,  kLabel, kWide,  0x210,  kSpace, 0x1500, 0x1501, 0x1502, kSep,   0x1510, 0x1511, 0x1512,
    0x1513, 0x1514, 0x1515, 0x1516, 0x1517, 0x1518, kSep,   0x1522, kSpace, kNarrow, 0x300, kSpace, 0x1520, 0x1521,
    kSpace, 0x1523, 0x1524, 0x1525, kSep,   kSpace, kNarrow, 0x400, kSpace, 0x1530, 0x1531, 0x1532, kSpace, 0x1533,
    0x1534, 0x1535};
constexpr std::int32_t kCurveEditing[] = {0x1540, 0x1541, 0x1542, 0x1543, 0x1544, kSep,   kSpace, kNarrow, 0x410,
                                          kSpace, 0x1550, 0x1551, 0x1552, 0x1553, 0x1554, 0x1555};

}  // namespace

// The size set is chosen once, here, so a later rebuild keeps it even if small mode has changed
// since.
WindowToolBarModeling::WindowToolBarModeling(Frame* parentFrame)
    : WindowToolBar(parentFrame, kHorizontal), sizes(IsSmallMode() ? kSmall : kLarge) {
  title = u"Modeling";
  // The same height is given as lower and upper limit, so only the width can vary.
  SetSizeLimits(800, sizes.button + 26, -1, sizes.button + 26);
  for (Data*& field : fields) {
    // An allocation that fails leaves a null entry: OnMessage skips it, its field is bound to
    // null, and the delete in the destructor ignores it.
    field = new (std::nothrow) Data;
    if (field) field->SetInt32(0);
  }
  Build(false);
  CreateHost(parentFrame,
             parentFrame ? RectInt{0, 0, sizes.button + 6, sizes.button + 6} : RectInt{0, 0, 1024, sizes.button + 26},
             kContext, true);
  FinishConstruction();
}

WindowToolBarModeling::~WindowToolBarModeling() {
  // The fields are bound to the values: they go first.
  RemoveControls(true);
  for (Data* field : fields) delete field;
}

// Null when memory runs out or when the copy got no host, in which case the half-made copy is
// deleted here. A copy without a frame goes through PlaceCopy before it is returned.
Window* WindowToolBarModeling::CreateCopy(Frame* parentFrame) {
  auto* copy = new (std::nothrow) WindowToolBarModeling(parentFrame);
  if (copy && !copy->hostCreated) {
    delete copy;
    return nullptr;
  }
  return copy && !parentFrame ? PlaceCopy(copy) : copy;
}

String WindowToolBarModeling::GetString(std::int32_t stringId) const {
  StringTable* strings = Services().GetStringTable();
  return strings ? strings->GetText(kPageStrings, stringId) : String();
}

// The array of values runs parallel to kFieldIds, so the position of the id picks the value: 0x300
// is third in the list and gives fields[2].
Data* WindowToolBarModeling::GetFieldValue(std::int32_t fieldId) const {
  for (std::size_t i = 0; i < std::size(kFieldIds); ++i) {
    if (kFieldIds[i] == fieldId) return fields[i];
  }
  return nullptr;
}

void WindowToolBarModeling::Build(bool keepPage) {
  // The page id has to be read before RemoveControls, since the old tab goes with the other
  // controls. Without a tab to ask, the first page is used.
  const std::int32_t page = keepPage && tab ? tab->GetSelectedId() : kFirstPage;
  RemoveControls(false);
  tab = new (std::nothrow) ControlTab(this);
  // AddPage uses the tab without testing it, so no page may be added once this allocation has
  // failed.
  if (!tab) return;
  tab->Bind(nullptr, nullptr, kTabId, -1, kPageStrings);
  tab->Create(0, 0, 200, 200, 0);
  tab->SetStyle(ControlTab::kStyleTop);
  AddControl(tab);
  AddPage(0x141, kSurfaces, static_cast<std::int32_t>(std::size(kSurfaces)));
  AddPage(0x142, kCurves, static_cast<std::int32_t>(std::size(kCurves)));
  AddPage(0x143, kCompounds, static_cast<std::int32_t>(std::size(kCompounds)));
  AddPage(0x146, kLights, static_cast<std::int32_t>(std::size(kLights)));
  AddPage(0x147, kEnvironments, static_cast<std::int32_t>(std::size(kEnvironments)));
  AddPage(0x160, kMeshEditing, static_cast<std::int32_t>(std::size(kMeshEditing)));
  AddPage(0x161, kCurveEditing, static_cast<std::int32_t>(std::size(kCurveEditing)));
  // Selected only after the pages are in, so that the remembered id has an item to match.
  tab->SelectTab(page);
  SetFocusControl(tab);
  InitControls();
}

void WindowToolBarModeling::AddPage(std::int32_t pageId, const std::int32_t* row, std::int32_t count) {
  auto* collection = new (std::nothrow) ControlCollection(this);
  if (!collection) return;
  collection->Bind(nullptr, nullptr, pageId, -1, kPageStrings);
  collection->Create(30, 30, 200, 20, tab->GetLayer() + 1);
  collection->SetFrameStyle(Control::kFrameNone);
  AddControl(collection);
  auto* item = new (std::nothrow) TabItem;
  if (!item) return;
  item->page = collection;
  item->title = GetString(pageId);
  item->id = pageId;
  tab->AddItem(item);
  // kSmall holds no 3, so small mode takes the offset of 5.
  const std::int32_t fieldOffset = sizes.iconOffset == 3 ? 9 : 5;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t code = row[i];
    if (code == kSep || code == kSpace) {
      AddSeparator(collection, sizes, code == kSpace);
    } else if (code == kWide || code == kNarrow) {
      // A field takes two row entries: kWide, 0x200 makes a field 48 pixels wide with the id
      // 0x200, and the ++i keeps that id from being read as a command on the next pass. A field
      // code at the very end of a row would get id 0, which has no value.
      const std::int32_t fieldId = i + 1 < count ? row[++i] : 0;
      auto* edit = new (std::nothrow) ControlEdit(this);
      if (!edit) continue;
      edit->Bind(nullptr, GetFieldValue(fieldId), fieldId, -1, kFieldStrings);
      edit->SetReadOnly(true);
      AddItem(collection, edit, code == kWide ? 48 : 24, 0, 0, fieldOffset);
    } else if (code == kLabel) {
      auto* label = new (std::nothrow) ControlStatic(this);
      if (!label) continue;
      label->Bind(nullptr, nullptr, kSelectionLabel, -1, kFieldStrings);
      AddItem(collection, label, 24, 0, 0, fieldOffset);
    } else {
      // Command ids are positive and the row codes negative, so whatever is left here is a
      // command.
      AddCommandButton(collection, code, sizes, nullptr);
    }
  }
}

void WindowToolBarModeling::OnMessage(std::int32_t id, std::int64_t parameter) {
  WindowToolBar::OnMessage(id, parameter);
  switch (id) {
    case MESSAGE_UI_REBUILD:
    case MESSAGE_UI_TOOLBAR_MODELING_REBUILD:
      Build(true);
      // The new controls carry placeholder rectangles, so the layout has to run before the redraw.
      Relayout();
      Redraw(u"WindowToolBarModeling::MessageHandler", 16);
      return;
    case MESSAGE_UI_UPDATE:
    case MESSAGE_UI_TOOLBAR_MODELING_UPDATE:
      Redraw(u"WindowToolBarModeling::MessageHandler", 16);
      return;
    default:
      break;
  }
  // The message ids of this range have to be consecutive and in the order of kFieldIds, because
  // the distance from the first one is the index: the first id plus 2 fills fields[2], shown by
  // field 0x300. More than five ids would run past the array.
  if (id >= MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT && id <= MESSAGE_UI_TOOLBAR_MODELING_SURFACES_SUBDIVISION) {
    if (Data* field = fields[id - MESSAGE_UI_TOOLBAR_MODELING_SELECTION_COUNT]) {
      field->SetInt32(static_cast<std::int32_t>(parameter));
    }
  }
}

bool WindowToolBarModeling::IsControlEnabled(Control* control) {
  return !control || CommandHandler::IsCommandEnabled(control->GetId(), true);
}

bool WindowToolBarModeling::IsControlChecked(Control* control) {
  return control && CommandHandler::IsCommandChecked(control->GetId(), false);
}

void WindowToolBarModeling::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (!control) return;
  // An argument other than -1 is itself the command to run and takes the place of the control's
  // id.
  CommandHandler::ExecuteCommand(argument != -1 ? argument : control->GetId());
  Redraw(u"WindowToolBarModeling::OnControlNotifyCommand", 32);
}

void WindowToolBarModeling::ControlNotifyChange(Control*) {
  Redraw(u"WindowToolBarModeling::OnControlNotifyChange", 32);
}

void WindowToolBarModeling::OnSize(std::int32_t width, std::int32_t height) {
  // The last two numbers are a size, not a corner: with a left inset of 10 and a width of 800 the
  // tab starts at 10, is 790 wide and ends at the window's edge.
  if (tab) tab->SetRect(GetLeftInset(), GetTopInset(), width - GetLeftInset(), height - GetTopInset());
  WindowToolBar::OnSize(width, height);
}

}  // namespace QEL
