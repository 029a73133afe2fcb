/*
 * Feeds the program's message loop from messages sent by other threads, posted messages, user
 * input, a quit flag, windows that need painting, and timers. PushInput stores raw events; Fetch
 * turns them into messages only when the queue is read, because the receiver depends on the
 * capture, the focus and the windows at that time. Key states are kept twice, as input arrives and
 * as it is taken. postLock guards the lists that other threads add to and is not held while
 * handlers run; the wake descriptor ends a wait when there is new work.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/win32/Kernel.h"
#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/KeyMap.h"
#include "platform/win32/ui/User.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

namespace {

constexpr UINT kMinimumTimerPeriod = 10;
constexpr int kDoubleClickWidth = 4;
constexpr int kDoubleClickHeight = 4;
// The largest wheel delta a message carries whole: a multiple of the notch below 32767.
constexpr int kWheelLimit = 32640;

// Two zeros mean no filter; otherwise both ends belong to the range.
bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// A filter window also lets through messages for its children, and a filter of -1 selects only
// messages without a window.
bool ForWindow(HWND target, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
  return target == filter || IsChild(filter, target);
}

bool IsDown(const BYTE keys[256], int key) { return (keys[key] & 0x80) != 0; }

// Bit 0 flips only when the key goes from up to down, so a repeating key does not toggle again.
// From 0x00 a press gives 0x81, a repeat leaves 0x81, the release gives 0x01 and the next press
// 0x80.
void SetKey(BYTE keys[256], int key, bool down) {
  if (down) {
    if (!(keys[key] & 0x80)) keys[key] ^= 0x01;
    keys[key] |= 0x80;
  } else {
    keys[key] &= static_cast<BYTE>(~0x80);
  }
}

int ButtonKey(int button) { return button == 0 ? VK_LBUTTON : button == 1 ? VK_RBUTTON : VK_MBUTTON; }

// What an input event does to a key-state table.
void ApplyInput(BYTE keys[256], const UiInput& input) {
  switch (input.kind) {
    case UiInput::Kind::ButtonDown:
    case UiInput::Kind::ButtonUp:
      SetKey(keys, ButtonKey(input.button), input.kind == UiInput::Kind::ButtonDown);
      break;
    case UiInput::Kind::KeyDown:
    case UiInput::Kind::KeyUp: {
      bool down = input.kind == UiInput::Kind::KeyDown;
      SetKey(keys, input.key, down);
      int generic = GenericKey(input.key);
      if (generic != input.key) {
        int left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        // The generic key stays down while either side is held: releasing left Shift with right
        // Shift down leaves VK_SHIFT down. The right key's code directly follows the left one's.
        bool either = IsDown(keys, left) || IsDown(keys, left + 1);
        SetKey(keys, generic, either);
      }
      break;
    }
    default:
      break;
  }
}

WPARAM MouseKeyFlags(const BYTE keys[256]) {
  WPARAM flags = 0;
  if (IsDown(keys, VK_LBUTTON)) flags |= MK_LBUTTON;
  if (IsDown(keys, VK_RBUTTON)) flags |= MK_RBUTTON;
  if (IsDown(keys, VK_MBUTTON)) flags |= MK_MBUTTON;
  if (IsDown(keys, VK_SHIFT)) flags |= MK_SHIFT;
  if (IsDown(keys, VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

bool IsDoubleClick(const UiState& ui, HWND target, const UiInput& input) {
  UiWindow* window = FindWindowRecord(target);
  // Only a window class that asks for double clicks gets them.
  if (!window || !(window->windowClass->info.style & CS_DBLCLKS)) return false;
  // The unsigned time difference holds when the clock wraps. Half the width is allowed on each
  // side: after a press at x = 100, the second may lie from 98 to 102.
  return ui.clickButton == input.button && ui.clickWindow == target &&
         input.time - ui.clickTime <= GetDoubleClickTime() &&
         std::abs(input.point.x - ui.clickPoint.x) <= kDoubleClickWidth / 2 &&
         std::abs(input.point.y - ui.clickPoint.y) <= kDoubleClickHeight / 2;
}

// A left press that the top-level window under it places on its caption: the window asks
// for a move rather than a click. Child windows stay where their parent lays them out.
bool IsCaptionPress(const UiState& ui, UiWindow* window, const UiInput& input) {
  if (ui.capture || input.kind != UiInput::Kind::ButtonDown || input.button != 0 || window->parent ||
      !IsEnabledForInput(window))
    return false;
  HWND handle = window->handle;
  LRESULT area = SendMessageW(handle, WM_NCHITTEST, 0, MAKELPARAM(input.point.x, input.point.y));
  // The hit test ran the window's own code, which may have destroyed it, so the handle is looked
  // up again.
  return area == HTCAPTION && FindWindowRecord(handle);
}

// A press or release made before the top-level window now under it was shown: the user aimed
// it at what the screen showed then, so a menu or box that opened meanwhile must not take it.
// A release follows its press.
bool MadeBeforeShown(UiState& ui, const UiInput& input) {
  if (input.kind != UiInput::Kind::ButtonDown && input.kind != UiInput::Kind::ButtonUp) return false;
  const int button = std::clamp(input.button, 0, 2);
  // The release of a dropped press is dropped as well, whatever lies under the pointer by then, so
  // no window sees half a click.
  if (input.kind == UiInput::Kind::ButtonUp && ui.droppedPress[button]) {
    ui.droppedPress[button] = false;
    return true;
  }
  UiWindow* under = DeepestWindowAt(input.point);
  UiWindow* top = under ? TopLevelOf(under) : nullptr;
  // The signed difference holds when the clock wraps: a window shown at 5000 drops a press made at
  // 4990 and takes one made at 5000.
  const bool before = top && static_cast<LONG>(top->shownTime - input.time) > 0;
  // Written for each press, so a new press also clears a mark left by an earlier one.
  if (input.kind == UiInput::Kind::ButtonDown) ui.droppedPress[button] = before;
  return before;
}

// Turns the event into the message it makes; false when nobody receives it.
bool TranslateInput(UiState& ui, const UiInput& input, MSG* message) {
  BYTE keys[256];
  // The event is applied to a copy. The real table changes only when Fetch takes the message out,
  // so peeking at a message leaves GetKeyState as it was.
  std::copy(std::begin(ui.keys), std::end(ui.keys), keys);
  ApplyInput(keys, input);
  *message = MSG{nullptr, 0, 0, 0, input.time, input.point};
  if (input.kind == UiInput::Kind::KeyDown || input.kind == UiInput::Kind::KeyUp) {
    HWND target = ui.focus ? ui.focus : ui.active;
    if (!target) return false;
    bool down = input.kind == UiInput::Kind::KeyDown;
    int key = GenericKey(input.key);
    // When Alt itself is released the copy already shows it as up, yet its release still counts as
    // an Alt key message.
    bool alt = IsDown(keys, VK_MENU) || (!down && key == VK_MENU);
    // Ctrl+Alt makes ordinary key messages; F10 makes system ones even alone.
    bool system = (alt && !IsDown(keys, VK_CONTROL)) || key == VK_F10;
    // Read from the table before this event, so a key that is already down marks the message as a
    // repeat.
    bool wasDown = IsDown(ui.keys, input.key);
    // Bit 0 is a repeat count of 1, the scan code starts at bit 16, and bit 24 marks an extended
    // key, bit 29 Alt, bit 30 a key that was down and bit 31 a release. Releasing right Ctrl gives
    // 0xC11D0001.
    std::uintptr_t bits = 1u | (ScanCodeOfKey(input.key) << 16) | (IsExtendedKey(input.key) ? 1u << 24 : 0u) |
                          (alt ? 1u << 29 : 0u) | (down ? (wasDown ? 1u << 30 : 0u) : (3u << 30));
    message->hwnd = target;
    message->message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    message->wParam = static_cast<WPARAM>(key);
    message->lParam = static_cast<LPARAM>(bits);
    return true;
  }
  if (input.kind == UiInput::Kind::Wheel) {
    // The wheel turns the window with the focus, not the one under the pointer, and its position
    // stays in screen coordinates.
    HWND target = ui.focus ? ui.focus : ui.active;
    if (!target) return false;
    message->hwnd = target;
    message->message = WM_MOUSEWHEEL;
    message->wParam = MAKEWPARAM(static_cast<int>(MouseKeyFlags(keys)), input.delta);
    message->lParam = MAKELPARAM(input.point.x, input.point.y);
    return true;
  }
  if (MadeBeforeShown(ui, input)) return false;
  UiWindow* window = ui.capture ? FindWindowRecord(ui.capture) : DeepestWindowAt(input.point);
  if (!window) return false;
  // The handle outlives the record: the hit test in IsCaptionPress may destroy the window, which
  // is why it is looked up again afterwards.
  HWND handle = window->handle;
  if (IsCaptionPress(ui, window, input)) {
    message->hwnd = handle;
    message->message = WM_NCLBUTTONDOWN;
    message->wParam = HTCAPTION;
    message->lParam = MAKELPARAM(input.point.x, input.point.y);
    // A caption press must not count as the first half of a double click.
    ui.clickButton = -1;
    return true;
  }
  window = FindWindowRecord(handle);
  if (!window) return false;
  RECT client = ClientRectOnScreen(window);
  // Without a capture, a disabled window or a point outside the client area gets nothing; a
  // capture lifts both limits.
  if (!ui.capture && (!IsEnabledForInput(window) || !PtInRect(&client, input.point))) return false;
  message->hwnd = window->handle;
  message->wParam = MouseKeyFlags(keys);
  // Relative to the client area, so under a capture it can be negative: a pointer at 90 with the
  // client's left edge at 100 gives -10.
  message->lParam = MAKELPARAM(input.point.x - client.left, input.point.y - client.top);
  static const UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  int button = std::clamp(input.button, 0, 2);
  switch (input.kind) {
    case UiInput::Kind::Move: message->message = WM_MOUSEMOVE; break;
    case UiInput::Kind::ButtonUp: message->message = kUp[button]; break;
    default:
      if (IsDoubleClick(ui, window->handle, input)) {
        message->message = kDouble[button];
        // Forgotten after a double click, so a third quick press starts a new single click.
        ui.clickButton = -1;
      } else {
        message->message = kDown[button];
        ui.clickButton = input.button;
        ui.clickWindow = window->handle;
        ui.clickTime = input.time;
        ui.clickPoint = input.point;
      }
      break;
  }
  return true;
}

// Sends what Windows sends while it takes a mouse message from the queue; false when the message is eaten.
bool BeforeMouseMessage(UiState& ui, const MSG& message) {
  HWND target = message.hwnd;
  bool caption = message.message == WM_NCLBUTTONDOWN;
  if (!caption &&
      (message.message == WM_MOUSEWHEEL || message.message < WM_MOUSEFIRST || message.message > WM_MOUSELAST))
    return true;
  int area = caption ? HTCAPTION : HTCLIENT;
  // The window may set its cursor before it sees the mouse message; under a capture the cursor is
  // left alone.
  if (!ui.capture) SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(area, message.message));
  bool down = caption || message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN ||
              message.message == WM_MBUTTONDOWN || message.message == WM_LBUTTONDBLCLK ||
              message.message == WM_RBUTTONDBLCLK || message.message == WM_MBUTTONDBLCLK;
  UiWindow* window = FindWindowRecord(target);
  // The WM_SETCURSOR handler may have destroyed the target, and the message is then dropped.
  if (!down || !window) return window != nullptr;
  UiWindow* top = TopLevelOf(window);
  // A press activates only a top-level window that is not active yet and does not refuse it by its
  // style.
  if (top->handle == ui.active || (top->exStyle & WS_EX_NOACTIVATE)) return true;
  LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                                MAKELPARAM(area, message.message));
  if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && IsWindow(top->handle)) SetActiveWindow(top->handle);
  // The two answers that eat the press keep it from the window, whether or not it was activated.
  return IsWindow(target) && answer != MA_ACTIVATEANDEAT && answer != MA_NOACTIVATEANDEAT;
}

// Wheel steps waiting right behind the one taken join it, up to what its delta can hold: a
// window that takes long over each step still turns by all of them at once.
bool JoinsWheel(int total, int delta) {
  // The delta travels in a signed 16-bit half of wParam. A full total of 32640 plus another 120 is
  // refused and waits for the next message.
  const int sum = total + delta;
  return sum >= -kWheelLimit && sum <= kWheelLimit;
}

void TakeWaitingWheel(UiState& ui, MSG* message) {
  int total = GET_WHEEL_DELTA_WPARAM(message->wParam);
  // Only steps at the very front are taken; the first other event ends the run, so steps never
  // overtake a click or a key.
  while (!ui.input.empty() && ui.input.front().kind == UiInput::Kind::Wheel &&
         JoinsWheel(total, ui.input.front().delta)) {
    total += ui.input.front().delta;
    message->lParam = MAKELPARAM(ui.input.front().point.x, ui.input.front().point.y);
    ui.input.pop_front();
  }
  message->wParam = MAKEWPARAM(LOWORD(message->wParam), total);
}

void DrainWake(UiState& ui) {
  std::uint64_t count;
  // Empties the descriptor so that old wakes do not cut the next wait short. It has to be one
  // whose reads do not block, since the last read finds nothing.
  while (ui.wakeFd >= 0 && read(ui.wakeFd, &count, sizeof(count)) == sizeof(count)) {
  }
}

UiWindow* WindowToPaint(UiWindow* window, HWND filter) {
  if (!IsShownOnScreen(window)) return nullptr;
  // A parent comes before its children. A window already inside its WM_PAINT is passed over, so a
  // message loop run by that handler does not get the same paint again.
  if (window->hasUpdate && !window->painting && ForWindow(window->handle, filter)) return window;
  for (auto* child : window->children)
    if (UiWindow* found = WindowToPaint(child, filter)) return found;
  return nullptr;
}

void AnswerSentMessages(UiState& ui) {
  while (true) {
    UiSentMessage* sent = nullptr;
    {
      std::lock_guard<std::mutex> lock(ui.postLock);
      if (ui.sent.empty()) return;
      sent = ui.sent.front();
      // Taken off the list under the lock but called without it, because the handler may post
      // messages itself, which needs the same lock.
      ui.sent.pop_front();
    }
    LRESULT result = 0;
    // A window that is gone answers 0, and the sender is still released.
    if (UiWindow* window = FindWindowRecord(sent->message.hwnd))
      result = CallWindowRecord(window, sent->message.message, sent->message.wParam, sent->message.lParam);
    {
      std::lock_guard<std::mutex> lock(ui.postLock);
      sent->result = result;
      // The record lives on the sender's stack. Once done is set and the lock released, the sender
      // may return, so the record must not be touched after this.
      sent->done = true;
    }
    ui.answered.notify_all();
  }
}

// Looks at the sources in a fixed order: sent, posted, input, quit, paint, timers. The first
// message that fits the filters wins, so posted messages go ahead of input, and timers wait until
// nothing else is left. Without remove the message stays for the next look.
bool Fetch(MSG* message, HWND filter, UINT first, UINT last, bool remove) {
  UiState& ui = Ui();
  ui.backend->Wait(0, ui.wakeFd);
  // Drained before the lists are read: a message that arrives later leaves its wake behind, and
  // the next wait ends at once.
  DrainWake(ui);
  AnswerSentMessages(ui);
  {
    std::lock_guard<std::mutex> lock(ui.postLock);
    for (auto it = ui.posted.begin(); it != ui.posted.end();) {
      // A posted message whose window is gone is dropped; one without a window is kept.
      if (it->hwnd && !FindWindowRecord(it->hwnd)) {
        it = ui.posted.erase(it);
        continue;
      }
      if (ForWindow(it->hwnd, filter) && InRange(it->message, first, last)) {
        *message = *it;
        if (remove) ui.posted.erase(it);
        return true;
      }
      ++it;
    }
  }
  while (true) {
    // At most one event is translated ahead. Those behind it stay raw until it is taken, so they
    // follow the capture and focus that its handler leaves. An event that nobody receives still
    // updates the key states.
    while (ui.translated.empty() && !ui.input.empty()) {
      UiInput input = ui.input.front();
      ui.input.pop_front();
      MSG made;
      if (TranslateInput(ui, input, &made))
        ui.translated.push_back(UiInputMessage{made, input});
      else
        ApplyInput(ui.keys, input);
    }
    if (ui.translated.empty()) break;
    UiInputMessage& head = ui.translated.front();
    if (!FindWindowRecord(head.message.hwnd)) {
      // The window went away after translation. The message is lost, but its key change counts, or
      // a released key would seem to stay down.
      ApplyInput(ui.keys, head.input);
      ui.translated.pop_front();
      continue;
    }
    // Input keeps its order: a head that does not fit the filter holds back the input behind it,
    // while quit, paint and timers are still looked at.
    if (!ForWindow(head.message.hwnd, filter) || !InRange(head.message.message, first, last)) break;
    *message = head.message;
    if (!remove) return true;
    UiInput input = head.input;
    ui.translated.pop_front();
    if (message->message == WM_MOUSEWHEEL) TakeWaitingWheel(ui, message);
    ApplyInput(ui.keys, input);
    if (input.kind == UiInput::Kind::KeyDown) {
      // TranslateMessage recognises this key press by its lParam and uses the character stored
      // with it. A character supplied with the event goes before the key map's.
      ui.lastKeyLParam = message->lParam;
      ui.lastKeyCharacter = input.character ? input.character : CharacterForKey(input.key, ui.keys);
    }
    ui.current = *message;
    // An eaten message is not returned; the loop goes on with the next event.
    if (BeforeMouseMessage(ui, *message)) return true;
  }
  // Quit is a flag and not a queued message, so posted messages and input that fit the filters are
  // handed out first. The window filter does not hold it back.
  if (ui.quit && InRange(WM_QUIT, first, last)) {
    *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(ui.quitCode), 0, QueueTime(), ui.cursorPos};
    if (remove) ui.quit = false;
    return true;
  }
  if (InRange(WM_PAINT, first, last)) {
    // Paint messages are made from the windows' update marks. Taking one does not clear the mark
    // here, so the window stays due until its update is cleared elsewhere.
    for (auto* top : ui.topLevels) {
      if (UiWindow* window = WindowToPaint(top, filter)) {
        *message = MSG{window->handle, WM_PAINT, 0, 0, QueueTime(), ui.cursorPos};
        return true;
      }
    }
  }
  if (InRange(WM_TIMER, first, last)) {
    DWORD now = QueueTime();
    UiTimer* due = nullptr;
    // Of the timers that are due, the one due longest goes first; signed differences keep the
    // comparison right when the clock wraps.
    for (auto& timer : ui.timers)
      if (static_cast<LONG>(now - timer.due) >= 0 && ForWindow(timer.window, filter) &&
          (!due || static_cast<LONG>(timer.due - due->due) < 0))
        due = &timer;
    if (due) {
      *message = MSG{due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->procedure), now, ui.cursorPos};
      if (remove) {
        // The next time counts from the last due time, which keeps a steady beat, and missed ticks
        // are skipped. With a period of 100 and due at 1000, a look at 1050 sets 1100, but one at
        // 1350 sets 1450.
        due->due += due->period;
        if (static_cast<LONG>(now - due->due) >= 0) due->due = now + due->period;
      }
      return true;
    }
  }
  return false;
}

// The time until the next timer in the form Wait takes: -1 without timers, 0 when one is overdue.
int NextTimeout() {
  UiState& ui = Ui();
  if (ui.timers.empty()) return -1;
  DWORD now = QueueTime();
  LONG soonest = 0x7FFFFFFF;
  for (const auto& timer : ui.timers) soonest = std::min(soonest, static_cast<LONG>(timer.due - now));
  return std::max<LONG>(0, soonest);
}

}  // namespace

void WindowLayer::WakeQueue() {
  UiState& ui = Ui();
  // Eight bytes, the size that DrainWake reads back.
  std::uint64_t one = 1;
  if (ui.wakeFd >= 0 && write(ui.wakeFd, &one, sizeof(one)) < 0) return;
}

DWORD WindowLayer::QueueTime() { return Ui().backend->Now(); }

void WindowLayer::PushInput(const UiInput& event) {
  UiState& ui = Ui();
  UiInput input = event;
  // A time of 0 means the event brought none, so it gets the present one.
  if (!input.time) input.time = QueueTime();
  // Pointer events move the known position; keys and wheel steps carry none of their own and take
  // the last one.
  if (input.kind == UiInput::Kind::Move || input.kind == UiInput::Kind::ButtonDown ||
      input.kind == UiInput::Kind::ButtonUp)
    ui.cursorPos = input.point;
  else
    input.point = ui.cursorPos;
  // Applied on arrival, before any merging, so GetAsyncKeyState does not depend on the queue being
  // read.
  ApplyInput(ui.asyncKeys, input);
  // Moves coalesce, as the system's queue does with them, and so do wheel steps, summed: a run
  // of waiting moves and steps with nothing else between them holds at most the latest move
  // and one step of their sum, so that a window slow to answer each catches up at once.
  if (input.kind == UiInput::Kind::Move || input.kind == UiInput::Kind::Wheel) {
    for (auto it = ui.input.rbegin(); it != ui.input.rend(); ++it) {
      // A key or button event ends the search, so a move never jumps ahead of a press that came
      // before it.
      if (it->kind != UiInput::Kind::Move && it->kind != UiInput::Kind::Wheel) break;
      if (it->kind != input.kind) continue;
      if (input.kind == UiInput::Kind::Move) {
        *it = input;
      } else {
        // A step that no longer fits is queued on its own; otherwise two waiting steps of 120
        // become one of 240.
        if (!JoinsWheel(it->delta, input.delta)) break;
        const int delta = it->delta + input.delta;
        *it = input;
        it->delta = delta;
      }
      WakeQueue();
      return;
    }
  }
  ui.input.push_back(input);
  WakeQueue();
}

// Drops the handle from the input state without sending messages, unlike ReleaseCapture and
// SetFocus. Resetting the click button keeps a later press from pairing with one made in this
// window.
void WindowLayer::ForgetWindowInput(UiWindow* window) {
  UiState& ui = Ui();
  HWND handle = window->handle;
  if (ui.capture == handle) {
    ui.capture = nullptr;
    if (ui.backend) ui.backend->UngrabPointer();
  }
  if (ui.focus == handle) ui.focus = nullptr;
  if (ui.active == handle) ui.active = nullptr;
  if (ui.clickWindow == handle) ui.clickButton = -1;
  if (ui.clipboardOwner == handle) ui.clipboardOwner = nullptr;
}

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  UiState& ui = Ui();
  // While no thread owns the windows yet, the call is made directly.
  std::thread::id owner = ui.thread.load();
  if (owner != std::thread::id() && owner != std::this_thread::get_id()) {
    // Windows are touched on their own thread only: the message waits there for the next look at the queue.
    UiSentMessage sent;
    sent.message = MSG{handle, message, wParam, lParam, 0, POINT{0, 0}};
    std::unique_lock<std::mutex> lock(ui.postLock);
    ui.sent.push_back(&sent);
    lock.unlock();
    WakeQueue();
    lock.lock();
    // The record is on this stack, so the function may not return before it is answered. The
    // condition is tested under the lock, which covers an answer that came before the wait and a
    // notification meant for another sender. The owning thread has to keep reading its queue, or
    // this waits on.
    ui.answered.wait(lock, [&sent] { return sent.done; });
    return sent.result;
  }
  UiWindow* window = FindWindowRecord(handle);
  if (!window) return 0;
  return CallWindowRecord(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiState& ui = Ui();
  {
    std::lock_guard<std::mutex> lock(ui.postLock);
    // Other threads may post, so the handle is checked against a set guarded by the same lock and
    // not against the window records.
    if (window && !ui.postable.count(window)) return FALSE;
    ui.posted.push_back(MSG{window, message, wParam, lParam, 0, POINT{0, 0}});
  }
  WakeQueue();
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  UiState& ui = Ui();
  {
    std::lock_guard<std::mutex> lock(ui.postLock);
    // A second call before the quit is taken only replaces the exit code.
    ui.quit = true;
    ui.quitCode = exitCode;
  }
  WakeQueue();
}

BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last) {
  if (!message) return -1;
  // Each wait is followed by a fresh look, since a wake may bring nothing that fits the filters.
  UiState& ui = Ui();
  while (!Fetch(message, window, first, last, true)) ui.backend->Wait(NextTimeout(), ui.wakeFd);
  return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  if (!message) return FALSE;
  return Fetch(message, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  UiState& ui = Ui();
  MSG message;
  // Waits once at most and leaves the messages in place; the caller has to look for itself.
  if (!Fetch(&message, nullptr, 0, 0, false)) ui.backend->Wait(NextTimeout(), ui.wakeFd);
  return TRUE;
}

BOOL TranslateMessage(const MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
  UiState& ui = Ui();
  // A message that is not the last key press taken gets its character from the present key states
  // instead.
  WCHAR character = message->lParam == ui.lastKeyLParam ? ui.lastKeyCharacter
                                                         : CharacterForKey(static_cast<int>(message->wParam), ui.keys);
  // Posted messages go ahead of input, so the character arrives before the next key. The result is
  // TRUE even for a key that makes none.
  if (character)
    PostMessageW(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, character, message->lParam);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* message) {
  if (!message) return 0;
  // A timer with a procedure of its own calls that and bypasses the window's procedure.
  if (message->message == WM_TIMER && message->lParam) {
    auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
    if (message->hwnd && !IsWindow(message->hwnd)) return 0;
    procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
    return 0;
  }
  UiWindow* window = FindWindowRecord(message->hwnd);
  if (!window) return 0;
  if (message->message != WM_PAINT) return CallWindowRecord(window, message->message, message->wParam, message->lParam);
  ShowExposedFirst(window);
  // The record is looked up again by handle after that call, and a window that is gone gets no
  // paint.
  window = FindWindowRecord(message->hwnd);
  if (!window) return 0;
  window->painting = true;
  HWND handle = window->handle;
  LRESULT result = CallWindowRecord(window, WM_PAINT, message->wParam, message->lParam);
  // The handler may have destroyed the window, so the mark is cleared only if the record still
  // exists.
  if (FindWindowRecord(handle)) window->painting = false;
  return result;
}

DWORD GetMessageTime() { return Ui().current.time; }

DWORD GetMessagePos() {
  const POINT& point = Ui().current.pt;
  return static_cast<DWORD>(MAKELPARAM(point.x, point.y));
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) return 0;
  auto& names = Ui().registeredMessages;
  std::u16string key(name);
  // ASCII letters are folded to lower case, so names that differ only in case share a number.
  for (auto& c : key)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  auto found = std::find(names.begin(), names.end(), key);
  if (found == names.end()) found = names.insert(names.end(), key);
  // The number is 0xC000 plus the position in the list, so the third name gets 0xC002. New names
  // go at the end, which keeps earlier numbers unchanged.
  return 0xC000u + static_cast<UINT>(found - names.begin());
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  UiState& ui = Ui();
  if (window && !IsWindow(window)) return 0;
  // A thread timer keeps its id when it is set again; a new one gets an id of its own.
  if (!window && std::none_of(ui.timers.begin(), ui.timers.end(),
                              [id](const UiTimer& timer) { return !timer.window && timer.id == id && id; }))
    id = ui.nextThreadTimer++;
  // Short periods are raised to the minimum, so 1 becomes 10; a period of 0 would leave the timer
  // due at every look.
  UINT period = std::max(milliseconds, kMinimumTimerPeriod);
  DWORD due = QueueTime() + period;
  for (auto& timer : ui.timers) {
    // Setting a timer with the same window and id again restarts it in place instead of adding a
    // second one.
    if (timer.window == window && timer.id == id) {
      timer.period = period;
      timer.due = due;
      timer.procedure = procedure;
      return id ? id : 1;
    }
  }
  ui.timers.push_back(UiTimer{window, id, period, due, procedure});
  // 0 means failure, so a window timer with id 0 is reported as 1, though it is stored and killed
  // under 0.
  return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto& timers = Ui().timers;
  auto found = std::find_if(timers.begin(), timers.end(),
                            [&](const UiTimer& timer) { return timer.window == window && timer.id == id; });
  if (found == timers.end()) return FALSE;
  timers.erase(found);
  return TRUE;
}
