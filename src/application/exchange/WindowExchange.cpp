/*
 * Builds and lays out the frame that the exchange windows have in common, and holds the scale and
 * size arithmetic for imports. A derived constructor has to call CreateAttributes before
 * CreateControls, because the panel is bound to the container and template that exist at that
 * moment. The options group is on top, and the log frame and status list take the height its rows
 * leave. Most pointers may be null after a failed allocation, so the methods test them before use.
 */
#include "application/exchange/WindowExchange.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/core/BoundingBox.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr std::int32_t kFramedGroup = 4;

// A box with a negative extent measures nothing.
void Extents(const BoundingBox& b, double (&extent)[3]) {
  extent[0] = b.maximum.x - b.minimum.x;
  extent[1] = b.maximum.y - b.minimum.y;
  extent[2] = b.maximum.z - b.minimum.z;
  // One inverted axis zeroes all three, so that LargestExtent gives 0 and ScaleFor falls back to
  // 0.01.
  if (extent[0] < 0.0 || extent[1] < 0.0 || extent[2] < 0.0) extent[0] = extent[1] = extent[2] = 0.0;
}

}  // namespace

double WindowExchange::ScaleFor(std::int32_t mode, double custom, double largestExtent) {
  if (mode == kScaleCustom) return custom * 0.01;
  // An empty or unmeasured file imports at the fixed scale, never 100 times larger.
  if (mode != kScaleAutomatic || !(largestExtent > 0.0) || !std::isfinite(largestExtent)) return 0.01;
  // The power of ten is rounded up: 250 gives 10 / 1000 = 0.01 and ends at 2.5, while 1001 gives
  // 0.001 and ends at 1.001. An exact 1000 stays at 0.01 and ends at 10.
  return 10.0 / std::pow(10.0, std::ceil(std::log10(largestExtent)));
}

double WindowExchange::LargestExtent(const BoundingBox& bounds) {
  double extent[3];
  Extents(bounds, extent);
  return std::max({extent[0], extent[1], extent[2]});
}

String WindowExchange::SizeText(const BoundingBox& bounds) {
  double extent[3];
  Extents(bounds, extent);
  return String(u"(") + String::FromDouble(extent[0] * 0.01, 0, 3) + String(u", ") +
         String::FromDouble(extent[1] * 0.01, 0, 3) + String(u", ") + String::FromDouble(extent[2] * 0.01, 0, 3) +
         String(u")");
}

WindowExchange::WindowExchange(std::int32_t classId, std::int32_t statusId) : classId(classId), statusId(statusId) {
  SetWindowId(classId);
  SetHasTitleBar(false);
  SetHasWindowMenuBox(false);
  SetSizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
}

WindowExchange::~WindowExchange() {
  // The controls go before the container and the template that the panel was bound to.
  RemoveControls(true);
  delete options;
  delete optionTemplate;
}

String WindowExchange::Text(std::int32_t id) const {
  StringTable* strings = Services().GetStringTable();
  return strings ? strings->GetText(classId, id) : String();
}

void WindowExchange::CreateControls() {
  SetTitle(Text(kTitleId));
  optionsGroup = new (std::nothrow) ControlGroup(this);
  if (optionsGroup) {
    optionsGroup->SetId(kOptionsGroupId);
    AddControl(optionsGroup);
    // A first size; OnSize sets the real one.
    optionsGroup->SetRect(0, 0, 100, 100);
    Dialog panel(this);
    panel.SetData(options, optionTemplate, classId);
    BuildPanel(panel, optionsGroup);
  }
  logGroup = new (std::nothrow) ControlGroup(this);
  if (logGroup) {
    logGroup->SetId(kLogGroupId);
    logGroup->SetGroupKind(kFramedGroup);
    logGroup->SetText(Text(kLogGroupId));
    AddControl(logGroup);
    logGroup->SetRect(0, 0, 380, -1);
  }
  status = new (std::nothrow) ControlStatus(this);
  if (status) {
    status->SetId(statusId);
    // The window owns the status and frees it with its other controls: a group's rows only
    // place the controls they hold.
    AddControl(status);
    // A list that could not grow has deleted it.
    if (GetControlCount() == 0 || GetControl(GetControlCount() - 1) != status) {
      status = nullptr;
      return;
    }
    if (logGroup) {
      if (auto* row = new (std::nothrow) GroupRow(nullptr, status)) logGroup->AddRow(row);
    }
    status->SetRect(0, 0, 524, 430);
  }
}

bool WindowExchange::Open(std::int32_t width, std::int32_t height) {
  const bool created = CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{0, 0, width, height}, classId, false, false);
  if (created) InitControls();
  // Runs even when no native window was made, so the controls are laid out in that case too.
  OnSize(width, height);
  return created;
}

void WindowExchange::ChoosePath(const String& path) {
  if (!options) return;
  // The container is written first, so that the edit loads the new path from it. The change notice
  // then also repaints, which is why the redraw at the end is left to the case without a path row.
  options->SetString(kPathId, path);
  for (std::int32_t i = 0; i < GetControlCount(); ++i) {
    auto* edit = dynamic_cast<ControlEdit*>(GetControl(i));
    if (!edit || edit->GetAttributeId() != kPathId) continue;
    edit->LoadText();
    edit->Refresh();
    ControlNotifyChange(edit);
    return;
  }
  Redraw(GetClassName(), 0);
}

void WindowExchange::ControlNotifyGroupToggled(Control* group) {
  Window::ControlNotifyGroupToggled(group);
  // Folding a group changes the height of the rows, and with it where the log starts.
  Relayout();
}

void WindowExchange::ControlNotifyChange(Control* control) {
  Redraw(GetClassName(), 0);
  Window::ControlNotifyChange(control);
}

void WindowExchange::OnSize(std::int32_t width, std::int32_t height) {
  if (optionsGroup) optionsGroup->SetRect(0, 0, width - 4, height - 4);
  // The log is placed from the height of the option rows. With 300 of them in a 420 x 640 window,
  // the status gets 10, 318, 398, 310 and its frame 0, 302, 416, 330.
  const std::int32_t b = optionsGroup ? optionsGroup->GetRowsHeight() : 0;
  if (status) status->SetRect(10, b + 18, width - 22, height - b - 30);
  if (logGroup) logGroup->SetRect(0, b + 2, width - 4, height - b - 10);
  Window::OnSize(width, height);
}

std::int32_t WindowExchange::GetShownLineCount() const { return status ? status->GetLineCount() : 0; }

String WindowExchange::GetShownLine(std::int32_t index) const { return status ? status->GetLine(index) : String(); }

// The callback turns the untyped record into text line by line. The record is used just during the
// call, and its real type must be the one that the callback casts to.
void WindowExchange::ShowLines(std::int32_t count, String (*line)(const void*, std::int32_t), const void* record) {
  if (!status) return;
  status->ClearLines();
  for (std::int32_t i = 0; i < count; ++i) status->AddLine(line(record, i));
  status->Refresh();
}

}  // namespace QEL
