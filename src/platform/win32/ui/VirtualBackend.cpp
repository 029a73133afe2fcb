/*
 * Runs the window layer without a native window system and lets a caller play the user. The input
 * functions build UiInput records stamped with the virtual clock and hand them to PushInput; Pump
 * then takes the waiting messages and dispatches them to the window procedures. Results are read
 * back from window pixels, present counts, the shown cursor and the recorded messages. All of this
 * works on the one UiState behind Ui(), so Reset comes first: it empties that state and installs a
 * new virtual backend.
 */
#include <poll.h>

#include <optional>
#include <unordered_map>

#include "platform/win32/ui/Backend.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "platform/win32/ui/WindowState.h"

using namespace WindowLayer;

namespace {

// Creating windows and cursors reports success without making anything, so the shared window code
// follows its normal paths. Only what can be read back is stored: the clock, present counts, the
// shown cursor and the clipboard.
class VirtualBackend final : public UiBackend {
 public:
  DWORD Now() override { return clock; }

  std::vector<UiMonitor> Monitors() override {
    return {UiMonitor{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, true},
            UiMonitor{RECT{1920, 0, 3840, 1080}, RECT{1920, 0, 3840, 1080}, false}};
  }

  bool CreateNative(UiWindow*) override { return true; }
  void DestroyNative(UiWindow* window) override { presents.erase(window->handle); }
  void PlaceNative(UiWindow*) override {}
  void Present(UiWindow* window, const RECT&) override { ++presents[window->handle]; }
  void* NativeHandle(UiWindow*) override { return nullptr; }
  void* NativeDisplay() override { return nullptr; }
  void SetNativeIcon(UiWindow*, int, int, const std::vector<std::uint32_t>&) override {}

  bool CreateNativeCursor(UiCursor*) override { return true; }
  void DestroyNativeCursor(UiCursor*) override {}
  void ShowNativeCursor(UiCursor* cursor) override { shown = cursor; }
  void WarpPointer(POINT) override {}

  // Empty text is kept as no text at all, so a later GetClipboardText returns false and leaves its
  // output untouched.
  bool SetClipboardText(const std::u16string& text) override {
    if (text.empty())
      clipboard.reset();
    else
      clipboard = text;
    return true;
  }

  bool GetClipboardText(std::u16string* text) override {
    if (!clipboard) return false;
    *text = *clipboard;
    return true;
  }

  // The clock moves only when a test advances it, so only a wake-up ends a wait.
  void Wait(int timeout, int wakeFd) override {
    pollfd wake{wakeFd, POLLIN, 0};
    // A timeout of 0 only looks at the descriptor. Any other value, 50 for instance, becomes -1
    // and blocks until wakeFd is readable.
    if (wakeFd >= 0) poll(&wake, 1, timeout == 0 ? 0 : -1);
  }
  bool InputArrivesWhileWaiting() override { return false; }

  DWORD clock = 0;
  std::unordered_map<HWND, int> presents;
  UiCursor* shown = nullptr;
  std::optional<std::u16string> clipboard;
};

// Null when there is no backend or it is of another kind, so callers check the result before use.
VirtualBackend* Screen() { return dynamic_cast<VirtualBackend*>(Ui().backend.get()); }

void Push(UiInput::Kind kind, int button, int delta, int key, WCHAR character) {
  UiInput input;
  input.kind = kind;
  input.button = button;
  input.delta = delta;
  input.key = key;
  input.character = character;
  input.point = Ui().cursorPos;
  input.time = VirtualScreen::Clock();
  PushInput(input);
}

}  // namespace

std::unique_ptr<UiBackend> WindowLayer::MakeVirtualBackend() { return std::make_unique<VirtualBackend>(); }

// The order matters: windows and cursors are destroyed while the old backend is still installed to
// hear of it, and the backend is replaced last, which also returns the clock to 0.
void VirtualScreen::Reset() {
  UiState& ui = VirtualUi();
  while (!ui.topLevels.empty()) {
    HWND window = ui.topLevels.back()->handle;
    DestroyWindow(window);
    if (UiWindow* left = FindWindowRecord(window)) {
      // A window that refuses to go (its procedure is still running) is dropped from the screen anyway.
      left->destroyed = true;
      ui.topLevels.pop_back();
    }
  }
  {
    // Pending sent messages are marked done before the list is dropped, so a thread woken through
    // answered finds its message finished rather than waiting on.
    std::lock_guard<std::mutex> lock(ui.postLock);
    ui.posted.clear();
    ui.quit = false;
    for (UiSentMessage* sent : ui.sent) sent->done = true;
    ui.sent.clear();
  }
  ui.answered.notify_all();
  ui.thread = std::this_thread::get_id();
  ui.input.clear();
  ui.translated.clear();
  ui.timers.clear();
  ui.capture = ui.focus = ui.active = nullptr;
  std::fill(std::begin(ui.keys), std::end(ui.keys), 0);
  std::fill(std::begin(ui.asyncKeys), std::end(ui.asyncKeys), 0);
  ui.cursorPos = POINT{0, 0};
  ui.current = MSG{};
  ui.clickButton = -1;
  for (auto& cursor : ui.cursors) ui.backend->DestroyNativeCursor(cursor.get());
  ui.cursors.clear();
  ui.cursor = nullptr;
  ui.cursorCount = 0;
  ui.clipboardOpen = false;
  ui.clipboardOwner = nullptr;
  if (ui.clipboardText) GlobalFree(ui.clipboardText);
  ui.clipboardText = nullptr;
  ui.recording = false;
  ui.recorded.clear();
  ui.recordedBoxTexts.clear();
  ui.backend = MakeVirtualBackend();
}

void VirtualScreen::AdvanceClock(DWORD milliseconds) {
  if (VirtualBackend* screen = Screen()) screen->clock += milliseconds;
  // A blocked Wait has no timeout of its own, so without this wake-up the new time would go
  // unnoticed.
  WakeQueue();
}

DWORD VirtualScreen::Clock() { return Screen() ? Screen()->clock : 0; }

// Does not go through Push, which stamps the current cursor position instead of a new one.
void VirtualScreen::MouseMove(int x, int y) {
  UiInput input;
  input.kind = UiInput::Kind::Move;
  input.point = POINT{x, y};
  input.time = Clock();
  PushInput(input);
}

void VirtualScreen::MouseButton(int button, bool down) {
  Push(down ? UiInput::Kind::ButtonDown : UiInput::Kind::ButtonUp, button, 0, 0, 0);
}

void VirtualScreen::MouseWheel(int delta) { Push(UiInput::Kind::Wheel, 0, delta, 0, 0); }

void VirtualScreen::Key(int virtualKey, bool down, WCHAR character) {
  Push(down ? UiInput::Kind::KeyDown : UiInput::Kind::KeyUp, 0, 0, virtualKey, character);
}

void VirtualScreen::DragBorder(HWND window, UINT edge, const RECT& proposed) {
  DragBorder(window, edge, std::vector<RECT>{proposed});
}

void VirtualScreen::DragBorder(HWND window, UINT edge, const std::vector<RECT>& steps) {
  UiWindow* record = FindWindowRecord(window);
  if (!record) return;
  BeginSizeMove(record);
  for (const RECT& step : steps) {
    // The procedure may have destroyed the window during the previous step, so the record is
    // looked up afresh each time.
    if (!(record = FindWindowRecord(window))) return;
    SizeMoveStep(record, edge, step);
  }
  if ((record = FindWindowRecord(window))) EndSizeMove(record);
}

int VirtualScreen::Pump() {
  int count = 0;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The quit message is posted again so that an outer loop still sees it; it is not counted.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    ++count;
  }
  return count;
}

DWORD VirtualScreen::Pixel(HWND window, int x, int y) {
  UiWindow* record = FindWindowRecord(window);
  if (!record || x < 0 || y < 0 || x >= record->surfaceWidth || y >= record->surfaceHeight) return 0xFFFFFFFFu;
  // Pixels lie row by row: with a surface 100 wide, point (5, 2) is index 205. The mask keeps a
  // real pixel from ever equalling the 0xFFFFFFFF result.
  return record->pixels[static_cast<std::size_t>(y) * record->surfaceWidth + x] & 0x00FFFFFFu;
}

int VirtualScreen::PresentCount(HWND window) {
  VirtualBackend* screen = Screen();
  if (!screen) return 0;
  auto found = screen->presents.find(window);
  return found == screen->presents.end() ? 0 : found->second;
}

HCURSOR VirtualScreen::ShownCursor() {
  VirtualBackend* screen = Screen();
  return screen ? reinterpret_cast<HCURSOR>(screen->shown) : nullptr;
}

void VirtualScreen::StartRecording() {
  Ui().recorded.clear();
  Ui().recordedBoxTexts.clear();
  Ui().recording = true;
}

std::vector<std::u16string> VirtualScreen::RecordedBoxTexts() { return Ui().recordedBoxTexts; }

std::vector<MSG> VirtualScreen::StopRecording() {
  Ui().recording = false;
  // Moves the list out; the box texts stay until the next StartRecording.
  return std::move(Ui().recorded);
}
