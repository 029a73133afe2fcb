#include "application/exchange/WindowExchange.h"

#include <new>

#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/DataContainer.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr std::int32_t kFramedGroup = 4;

}  // namespace

WindowExchange::WindowExchange(std::int32_t classId, std::int32_t statusId) : classId(classId), statusId(statusId) {
  SetWindowId(classId);
  SetHasTitleBar(false);
  SetHasWindowMenuBox(false);
  SetSizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
}

WindowExchange::~WindowExchange() {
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
    if (logGroup) {
      auto* row = new (std::nothrow) GroupRow(nullptr, status);
      if (row) {
        logGroup->AddRow(row);
      } else {
        delete status;
        status = nullptr;
      }
    } else {
      AddControl(status);
    }
    if (status) status->SetRect(0, 0, 524, 430);
  }
}

bool WindowExchange::Open(std::int32_t width, std::int32_t height) {
  const bool created = CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{0, 0, width, height}, classId, false, false);
  if (created) InitControls();
  OnSize(width, height);
  return created;
}

void WindowExchange::ControlNotifyGroupToggled(Control* group) {
  Window::ControlNotifyGroupToggled(group);
  Relayout();
}

void WindowExchange::ControlNotifyChange(Control* control) {
  Redraw(GetClassName(), 0);
  Window::ControlNotifyChange(control);
}

void WindowExchange::OnSize(std::int32_t width, std::int32_t height) {
  if (optionsGroup) optionsGroup->SetRect(0, 0, width - 4, height - 4);
  const std::int32_t b = optionsGroup ? optionsGroup->GetRowsHeight() : 0;
  if (status) status->SetRect(10, b + 18, width - 22, height - b - 30);
  if (logGroup) logGroup->SetRect(0, b + 2, width - 4, height - b - 10);
  Window::OnSize(width, height);
}

std::int32_t WindowExchange::GetShownLineCount() const { return status ? status->GetLineCount() : 0; }

String WindowExchange::GetShownLine(std::int32_t index) const { return status ? status->GetLine(index) : String(); }

void WindowExchange::ShowLines(std::int32_t count, String (*line)(const void*, std::int32_t), const void* record) {
  if (!status) return;
  status->ClearLines();
  for (std::int32_t i = 0; i < count; ++i) status->AddLine(line(record, i));
  status->Refresh();
}

}  // namespace QEL
