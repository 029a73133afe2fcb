/*
 * Lists logged events in coloured rows beside a panel of check boxes, one per event type. The
 * check boxes edit booleans in a data container built from an attribute template, and GetListRows
 * reads those same booleans to decide which events get a row. The template and container therefore
 * have to exist before the controls are built, and the controls have to go before the container is
 * deleted. A changed filter, a refresh or a clear leads to a refill of the list; the log itself
 * belongs to the caller and may be null, which gives an empty list.
 */
#include "application/windows/debug/WindowDebugEvents.h"

#include <new>

#include "library/core/ManagerEvent.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/Dialog.h"
#include "library/gui/ListRow.h"

namespace QEL {

namespace {

constexpr std::int32_t kTitleString = 0x1030;
constexpr std::int32_t kPanelRowId = 0x1A00;
constexpr std::int32_t kFiltersSectionId = 0x1A10;
constexpr std::int32_t kLogSectionId = 0x1A30;
constexpr std::int32_t kFilterColumnWidth = 320;

// The sections stay open or closed for every event window of the run.
std::uint8_t filtersCollapsed = 0;
std::uint8_t logCollapsed = 0;

// Scales 0 to 255 down to 0 to 1, so 120 becomes about 0.47. The divisor has to stay floating
// point, as an integer division would turn every value below 255 into 0.
Color Tint(std::int32_t red, std::int32_t green, std::int32_t blue) {
  return Color{red / 255.0, green / 255.0, blue / 255.0, 1.0};
}

// The one mapping from event type to attribute id, 0x10 apart, so type 3 lies 0x30 above the
// first. Template, check boxes and lookups all go through it and must agree.
std::int32_t FilterId(std::int32_t type) { return WindowDebugEvents::kFirstFilterId + 0x10 * type; }

}  // namespace

Color WindowDebugEvents::GetTypeColor(std::int32_t type) {
  switch (type) {
    case EventMessage: return Tint(90, 84, 74);
    case EventCommand: return Tint(64, 80, 80);
    case EventRedraw: return Tint(64, 74, 64);
    case EventInput: return Tint(100, 64, 64);
    case EventGenerator: return Tint(64, 64, 80);
    case EventModifier: return Tint(80, 64, 80);
    case EventError: return Tint(120, 32, 32);
    default: return Tint(74, 74, 74);
  }
}

WindowDebugEvents::WindowDebugEvents() : WindowDebugEvents(Services().GetEventLog()) {}

WindowDebugEvents::WindowDebugEvents(ManagerEvent* eventLog)
    : WindowDeveloper(kTitleString, 320, 240, -1, -1), log(eventLog) {
  BuildAttributes();
  BuildControls();
  Open(1260, 800);
}

WindowDebugEvents::~WindowDebugEvents() {
  // The check boxes are bound to the values: they go first.
  RemoveControls(true);
  delete values;
  delete attributes;
}

void WindowDebugEvents::BuildAttributes() {
  attributes = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (!attributes) return;
  // Each filter starts as true, so a new window hides no type. If an allocation fails here, values
  // stays null, the panel is left empty and IsTypeShown lets everything through.
  for (std::int32_t type = 0; type < kFilterCount; ++type) attributes->AddBool(FilterId(type), true);
  values = attributes->CreateContainer();
}

void WindowDebugEvents::BuildFilterPanel() {
  if (!values) return;
  Dialog dialog(this);
  // The dialog needs the container and template before the check boxes are added, since each of
  // those is tied to a value by its id alone.
  dialog.SetData(values, attributes, kClassId);
  Control* panel = dialog.AddGroup(filters, kPanelRowId, 4);
  Control* types = dialog.AddSection(panel, kFiltersSectionId, &filtersCollapsed);
  for (std::int32_t type = 0; type < kFilterCount; ++type) dialog.AddCheckBox(types, FilterId(type));
  Control* buttons = dialog.AddSection(panel, kLogSectionId, &logCollapsed);
  dialog.AddButton(buttons, kClearId);
  dialog.AddButton(buttons, kRefreshId);
}

void WindowDebugEvents::BuildControls() {
  filters = new ControlGroup(this);
  filters->SetGroupKind(ControlGroup::kKindPlain);
  Place(filters, kFilterGroupId, 100, 100, 0);
  BuildFilterPanel();
  frame = AddFrame(kListFrameId);
  list = AddList(frame, kListId, true);
  SetFocusControl(filters);
}

bool WindowDebugEvents::IsTypeShown(std::int32_t type) const {
  // A type without a filter counts as shown, so an unexpected event is listed rather than silently
  // lost.
  if (type < 0 || type >= kFilterCount) return true;
  const Data* filter = values ? values->Find(FilterId(type)) : nullptr;
  return !filter || filter->GetBool();
}

// Changes only the stored value; rows already in the list stay until it is next refilled. Types
// out of range are ignored.
void WindowDebugEvents::SetTypeShown(std::int32_t type, bool shown) {
  if (type < 0 || type >= kFilterCount || !values) return;
  if (Data* filter = values->Find(FilterId(type))) filter->SetBool(shown);
}

bool WindowDebugEvents::GetListColumns(Control* control) {
  if (control != list) return Window::GetListColumns(control);
  list->RemoveAllColumns();
  AddListColumn(list, u"Event Type", 75);
  AddListColumn(list, u"Event ID", 55);
  AddListColumn(list, u"Time", 60);
  AddListColumn(list, u"Duration (ms)", 80);
  AddListColumn(list, u"Event Source", 210);
  AddListColumn(list, u"Event Description", 330);
  AddListColumn(list, u"Event Data", 80);
  return true;
}

bool WindowDebugEvents::GetListRows(Control* control) {
  if (control != list) return Window::GetListRows(control);
  bool shown[kFilterCount];
  // The filters are read once up front, which spares a container lookup for every event.
  for (std::int32_t type = 0; type < kFilterCount; ++type) shown[type] = IsTypeShown(type);
  const std::int32_t listed = log ? log->GetListedCount() : 0;
  for (std::int32_t i = 0; i < listed; ++i) {
    const EventRecord event = log->GetListedEvent(i);
    // The range test comes first because it guards the index into shown; an event whose type lies
    // outside the range is kept.
    if (event.type >= 0 && event.type < kFilterCount && !shown[event.type]) continue;
    ListRow* row = list->NewRow();
    // The cells written below are the seven columns of GetListColumns in the same order, so a
    // column added or moved there has to be matched here.
    if (!row || row->cells.GetCount() < 7) continue;
    row->rowColor = GetTypeColor(event.type);
    row->cells[0].text = ManagerEvent::GetTypeName(event.type);
    row->cells[1].text = String::FromIntDefault(event.serial);
    row->cells[2].text = event.timeOfDay;
    row->cells[3].text = event.duration;
    row->cells[4].text = event.source;
    row->cells[5].text = event.description;
    row->cells[6].text = event.data;
  }
  list->Relayout();
  return true;
}

void WindowDebugEvents::ControlNotifyCommand(Control* control, std::int32_t argument) {
  const std::int32_t id = control ? control->GetId() : -1;
  // The log is cleared before the refill, so that the new rows are read from the log as it stands
  // after clearing. Refresh shares the refill but leaves the log alone.
  if (id == kClearId && log) log->ClearStored();
  if (id == kClearId || id == kRefreshId) Refill(list);
  Window::ControlNotifyCommand(control, argument);
}

// Does not look at which control changed: whichever it was, the rows are rebuilt with the current
// filter values.
void WindowDebugEvents::ControlNotifyChange(Control* control) {
  Refill(list);
  Redraw(u"WindowDebugEvents::ControlNotifyChange", kRedrawAll);
  Window::ControlNotifyChange(control);
}

void WindowDebugEvents::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) Relayout();
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowDebugEvents::MessageHandler", 16);
}

void WindowDebugEvents::OnSize(std::int32_t width, std::int32_t height) {
  if (list) list->SetHeight(height - 30);
  // At a width of 1260 the list frame takes 940 and the filter column runs from 938 to 1258. Both
  // the list and the filters stop 30 short of the height.
  PlaceFrame(frame, 0, 0, width - kFilterColumnWidth);
  if (filters) filters->SetRect(width - kFilterColumnWidth - 2, 0, kFilterColumnWidth, height - 30);
  Window::OnSize(width, height);
}

}  // namespace QEL
