/*
 * Runs a small modal prompt over a Data value that the caller lends it. ProcessString wraps a
 * string in such a value, runs the prompt through DoModal and reads the string back. The buttons
 * and the edit report through the two notify methods, which meet in End, where the first result is
 * kept and the modal loop is told to stop.
 */
#include "application/windows/WindowValue.h"

#include <new>

#include "library/data/Data.h"
#include "library/gui/ControlButton.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/WindowServices.h"
#include "platform/mfc/Wnd.h"

namespace QEL {

namespace {

// One script serves all prompts and stays set until SetScript replaces it.
WindowValue::Script script = nullptr;

}  // namespace

void WindowValue::SetScript(Script value) { script = value; }

WindowValue::WindowValue(String text, Data* edited) : value(edited) {
  title = static_cast<String&&>(text);
  SetHasTitleBar(false);
  captionButtons.Clear();
  SetSizeLimits(200, 50, 640, 76);
  CreateControls();
}

void WindowValue::CreateControls() {
  root = new (std::nothrow) ControlGroup(this);
  edit = new (std::nothrow) ControlEdit(this);
  frame = new (std::nothrow) ControlGroup(this);
  ok = new (std::nothrow) ControlButton(this, nullptr);
  cancel = new (std::nothrow) ControlButton(this, nullptr);
  // The controls are made all or none. None has been added to the window yet, so deleting them
  // here cannot free one twice, and the cleared pointers keep OnSize and the notify methods from
  // using them.
  if (!root || !edit || !frame || !ok || !cancel) {
    delete root;
    delete edit;
    delete frame;
    delete ok;
    delete cancel;
    root = frame = nullptr;
    edit = nullptr;
    ok = cancel = nullptr;
    return;
  }
  root->SetGroupKind(ControlGroup::kKindPlain);
  edit->Bind(nullptr, value, kEditId, -1, kClassId);
  edit->Create(0, 0, 0, -1, 1);
  AddControl(edit);
  frame->SetGroupKind(ControlGroup::kKindFrame);
  frame->Bind(nullptr, nullptr, kFrameId, 0, kClassId);
  frame->Create(0, 0, 100, 100, 1);
  AddControl(frame);
  // The frame holds the edit, and the root holds the frame and the row of buttons, so OnSize needs
  // to set only the root's rectangle.
  frame->AddRow(new (std::nothrow) GroupRow(nullptr, edit));
  root->AddRow(new (std::nothrow) GroupRow(nullptr, frame));
  for (ControlButton* button : {ok, cancel}) {
    button->Bind(nullptr, nullptr, button == ok ? kOkId : kCancelId, 0, kClassId);
    button->Create(0, 0, 100, -1, 1);
    AddControl(button);
  }
  root->AddRow(new (std::nothrow) GroupRow(ok, cancel));
  root->Bind(nullptr, nullptr, kRootId, 0, kClassId);
  root->Create(0, 0, 100, 100, 0);
  AddControl(root);
  SetFocusControl(root);
}

std::int32_t WindowValue::DoModal() {
  CWnd* mainWindow = GetWindowServices().GetMainFrameWindow();
  if (!mainWindow || !mainWindow->m_hWnd || !mainWindow->IsWindowEnabled()) return kClosedByUser;
  if (!CreateTopLevel(kPlaceOnCursor, title, RectInt{100, 100, 360, 176}, kClassId, false, true)) {
    return kClosedByUser;
  }
  if (!script) return RunModalLoop();
  // The script takes the modal loop's place, so the main window is disabled by hand meanwhile. It
  // was found enabled above, so enabling it again restores its state. A script that returns
  // without ending the prompt counts as closed by the user.
  mainWindow->EnableWindow(FALSE);
  script(*this);
  mainWindow->EnableWindow(TRUE);
  return ended != 0 ? ended : kClosedByUser;
}

bool WindowValue::ProcessString(String promptTitle, String& text) {
  auto* data = new (std::nothrow) Data;
  if (!data) return false;
  data->SetString(text);
  std::int32_t result = kClosedByUser;
  if (auto* prompt = new (std::nothrow) WindowValue(static_cast<String&&>(promptTitle), data)) {
    result = prompt->DoModal();
    // The prompt goes before the data, because its edit is bound to that value.
    delete prompt;
  }
  if (Window* focused = GetWindowServices().GetFocusWindow()) {
    focused->Redraw(u"WindowValue::ProcessString", kRedrawAll);
  }
  const String* edited = data->GetString();
  // The text is copied out before the data holding it is deleted.
  text = edited ? *edited : String();
  delete data;
  return result == 1;
}

void WindowValue::ControlNotifyCommand(Control* control, std::int32_t argument) {
  if (control && control == ok) End(1);
  if (control && control == cancel) End(2);
  Window::ControlNotifyCommand(control, argument);
}

void WindowValue::ControlNotifyChange(Control* control) {
  if (control && control == edit) End(1);
  Window::ControlNotifyChange(control);
}

void WindowValue::End(std::int32_t result) {
  // 0 means still open, and the first result wins: after the edit has ended the prompt with 1, a
  // later Cancel changes nothing.
  if (ended != 0) return;
  ended = result;
  EndModalLoop(result);
}

void WindowValue::OnSize(std::int32_t width, std::int32_t height) {
  if (root) root->SetRect(0, 0, width - 4, height - 4);
  Window::OnSize(width, height);
}

}  // namespace QEL
