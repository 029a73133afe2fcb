#include "library/gui/Window.h"

#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

Window::DestroyHook destroyHook = nullptr;
void* destroyContext = nullptr;

}  // namespace

void Window::SetDestroyHook(DestroyHook hook, void* context) {
  destroyHook = hook;
  destroyContext = context;
}

Window::~Window() {
  if (destroyHook) destroyHook(destroyContext, this);
}

bool Window::OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) {
  Record(WindowInput::KeyDown, keyCode, character, extended ? 1 : 0, 0);
  return false;
}

bool Window::OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey) {
  Record(WindowInput::KeyUp, keyCode, extended ? 1 : 0, virtualKey, 0);
  return false;
}

void Window::OnMouseWheel(std::int32_t mouseFlags, std::int32_t x, std::int32_t y, std::int32_t delta) {
  Record(WindowInput::MouseWheel, mouseFlags, x, y, delta);
}

void Window::OnGotFocus() { Record(WindowInput::GotFocus, 0, 0, 0, 0); }

void Window::OnLostFocus() { Record(WindowInput::LostFocus, 0, 0, 0, 0); }

std::int32_t Window::RunModal() { return kClosedByUser; }

namespace {

const Window::CommandForwarder* commandForwarder = nullptr;

constexpr std::int32_t kFirstOwnCommand = 0xF000;
constexpr std::int32_t kLastOwnCommand = 0xF011;

bool IsOwnCommand(std::int32_t commandId) { return commandId >= kFirstOwnCommand && commandId <= kLastOwnCommand; }

// Duplicating, docking and the title bar are handled by the window and then told to the
// command handler as well.
bool IsSharedOwnCommand(std::int32_t commandId) {
  return commandId == 0xF001 || commandId == 0xF002 || commandId == 0xF010;
}

}  // namespace

void Window::SetCommandForwarder(const CommandForwarder* forwarder) { commandForwarder = forwarder; }

bool Window::IsCommandEnabled(std::int32_t commandId, bool defaultEnabled) {
  if (IsOwnCommand(commandId) || !commandForwarder) return defaultEnabled;
  return commandForwarder->isEnabled(commandId, defaultEnabled);
}

bool Window::IsCommandChecked(std::int32_t commandId, bool defaultChecked) {
  if (IsOwnCommand(commandId) || !commandForwarder) return defaultChecked;
  return commandForwarder->isChecked(commandId, defaultChecked);
}

bool Window::OnWindowCommand(std::int32_t commandId) {
  if (IsOwnCommand(commandId) && !IsSharedOwnCommand(commandId)) return true;
  if (!commandForwarder) return IsOwnCommand(commandId);
  commandForwarder->execute(commandId);
  return true;
}

void Window::OnSpaceMouseMotion(std::int32_t, const double (&)[6]) {}
void Window::OnSpaceMouseButton(std::int32_t) {}

void Window::Record(WindowInput::Kind kind, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  WindowInput input;
  input.kind = kind;
  input.values[0] = a;
  input.values[1] = b;
  input.values[2] = c;
  input.values[3] = d;
  inputs.Add(input);
}

std::int32_t ConvertMouseKeyFlags(std::uint32_t keys) {
  std::int32_t flags = 0;
  if (keys & MK_LBUTTON) flags |= 1;
  if (keys & MK_RBUTTON) flags |= 2;
  if (keys & MK_MBUTTON) flags |= 4;
  if (keys & MK_CONTROL) flags |= 0x10;
  if (keys & MK_SHIFT) flags |= 0x20;
  return flags;
}

}  // namespace QEL
