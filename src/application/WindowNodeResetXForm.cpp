/*
 * Shows four check boxes and keeps their ticks in a container the window owns. The constructor
 * fills the container before CreateControls binds each box to its entry, so the boxes write the
 * answers directly. RunModalLoop then reports only whether the user confirmed, and GetOption reads
 * the chosen parts afterwards. A script set by SetScript replaces the whole run, native window
 * included, for every window of this class.
 */
#include "application/WindowNodeResetXForm.h"

#include <new>

#include "library/data/DataContainer.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlCheckBox.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlStatic.h"

namespace QEL {

namespace {

WindowNodeResetXForm::Script script = nullptr;

// One id names the option, its label and its check box; the order here is the order of the rows.
constexpr std::int32_t kOptionIds[] = {WindowNodeResetXForm::kTranslationId, WindowNodeResetXForm::kRotationId,
                                       WindowNodeResetXForm::kScaleId, WindowNodeResetXForm::kShearId};
constexpr std::int32_t kFramedGroup = 3;
constexpr std::int32_t kGroupHeight = 143;

}  // namespace

WindowNodeResetXForm::WindowNodeResetXForm() : options(new (std::nothrow) DataContainer(u"Undefined", -1)) {
  // Must precede CreateControls, which looks each option up to bind its box.
  for (std::int32_t id : kOptionIds) SetOption(id, true);
  title = GetString(kTitleId);
  // Equal minimum and maximum keep the window at one size.
  SetSizeLimits(kClientWidth, kClientHeight, kClientWidth, kClientHeight);
  hasMenuRow = false;
  CreateControls();
}

WindowNodeResetXForm::~WindowNodeResetXForm() {
  // The check boxes are bound to the options: they go first.
  RemoveControls(true);
  delete options;
}

void WindowNodeResetXForm::CreateControls() {
  auto* frame = new (std::nothrow) ControlGroup(this);
  if (!frame) return;
  frame->SetGroupKind(kFramedGroup);
  frame->Bind(nullptr, nullptr, kGroupId, -1, kClassId);
  frame->Create(0, 0, 100, kGroupHeight, 0);
  AddControl(frame);
  group = frame;
  for (std::int32_t i = 0; i < 4; ++i) {
    const std::int32_t id = kOptionIds[i];
    // Rows stand 20 apart, at 20, 40, 60 and 80, above the buttons at 108.
    const std::int32_t y = 20 + 20 * i;
    if (auto* label = new (std::nothrow) ControlStatic(this)) {
      label->Bind(nullptr, nullptr, id, -1, kClassId);
      label->Create(15, y, 100, 32, 1);
      AddControl(label);
    }
    if (auto* box = new (std::nothrow) ControlCheckBox(this)) {
      box->Bind(nullptr, options ? options->Find(id) : nullptr, id, -1, kClassId);
      box->Create(125, y, 32, 32, 1);
      AddControl(box);
    }
  }
  for (const std::int32_t id : {kOkId, kCancelId}) {
    auto* button = new (std::nothrow) ControlButton(this, nullptr);
    if (!button) continue;
    button->Bind(nullptr, nullptr, id, -1, kClassId);
    // OK spans 15 to 105 and Cancel 122 to 212, inside the client width of 230.
    button->Create(id == kOkId ? 15 : 122, 108, 90, 22, 1);
    AddControl(button);
  }
  SetFocusControl(frame);
}

std::int32_t WindowNodeResetXForm::RunModalLoop() {
  // The script's answer is returned as it is, without the mapping to two values below.
  if (script) return script(*this);
  CQELWinWindow* native = GetHostWindow();
  if (!native || !native->m_hWnd) {
    if (!CreateTopLevel(kPlaceOnCursor, title, RectInt{0, 0, kClientWidth, kClientHeight}, kClassId, false, true)) {
      return kClosedByUser;
    }
  }
  const std::int32_t result = Window::RunModalLoop();
  return result == kConfirmed ? kConfirmed : kClosedByUser;
}

void WindowNodeResetXForm::ControlNotifyCommand(Control* control, std::int32_t) {
  if (!control) return;
  if (control->GetId() == kOkId) EndModalLoop(kConfirmed);
  if (control->GetId() == kCancelId) EndModalLoop(kClosedByUser);
}

void WindowNodeResetXForm::OnSize(std::int32_t width, std::int32_t height) {
  if (group) group->SetRect(0, 0, width - 4, height - 4);
  Window::OnSize(width, height);
}

void WindowNodeResetXForm::SetScript(Script next) { script = next; }

bool WindowNodeResetXForm::GetOption(std::int32_t id) const { return options && options->GetBool(id); }

void WindowNodeResetXForm::SetOption(std::int32_t id, bool value) {
  if (options) options->SetBool(id, value);
}

}  // namespace QEL
