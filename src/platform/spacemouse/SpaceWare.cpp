#include "platform/spacemouse/SpaceWare.h"

#include <poll.h>
#include <spnav.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/win32/Text.h"

struct SiDevice {
  HWND window = nullptr;
  UINT message = 0;
  std::mutex lock;
  std::deque<SiSpwEvent> events;
  std::int32_t reading[6] = {};
  std::int32_t offset[6] = {};
  std::uint32_t buttons = 0;
  std::atomic<bool> stopping{false};
  std::thread reader;
};

namespace {

struct LayerState {
  bool simulated = false;
  bool initialized = false;
  SiDevice* open = nullptr;
  std::vector<std::string> calls;
  // libspnav keeps one connection with no locking of its own: the reader thread's event
  // reads and the requests of the interface thread, which read their replies from the same
  // socket, take turns.
  std::mutex connection;
};

// Never destroyed: the program's static 3-D mouse object closes its device from its at-exit
// destructor, which may run after the statics of this unit are gone.
LayerState& State() {
  static LayerState* state = new LayerState;
  return *state;
}

std::unique_lock<std::mutex> Connection() { return std::unique_lock<std::mutex>(State().connection); }

void Record(const std::string& call) {
  if (State().simulated) State().calls.push_back(call);
}

void CopyText(WCHAR* target, std::size_t capacity, const std::u16string& text) {
  const std::size_t count = std::min(text.size(), capacity - 1);
  std::memcpy(target, text.data(), count * sizeof(WCHAR));
  target[count] = 0;
}

// Queues the device's event and wakes the window; from the reader thread or a test. When
// the window cannot be woken (gone, or its queue refuses), nothing would ever take the
// event: motion is dropped then, as the next reading replaces it anyway, and only button
// changes, which are not repeated, wait for a window that reads them.
void Push(SiDevice& device, SiSpwEvent event) {
  std::lock_guard<std::mutex> guard(device.lock);
  const bool woken = !device.window || PostMessageW(device.window, device.message, 0, 0);
  if (woken || event.type == SI_BUTTON_EVENT) device.events.push_back(event);
}

void PushMotion(SiDevice& device, const std::int32_t (&spnav)[6]) {
  const std::int32_t sdk[6] = {spnav[0], spnav[1], -spnav[2], spnav[3], spnav[4], -spnav[5]};
  SiSpwEvent event{};
  bool zero = true;
  {
    std::lock_guard<std::mutex> guard(device.lock);
    for (int axis = 0; axis < 6; ++axis) {
      device.reading[axis] = sdk[axis];
      event.mData[axis] = sdk[axis] - device.offset[axis];
      zero = zero && event.mData[axis] == 0;
    }
  }
  event.type = zero ? SI_ZERO_EVENT : SI_MOTION_EVENT;
  Push(device, event);
}

void PushButton(SiDevice& device, std::int32_t number, bool pressed) {
  if (number < 0 || number > 30) return;
  SiSpwEvent event{};
  event.type = SI_BUTTON_EVENT;
  const std::uint32_t bit = 1u << (number + 1);
  {
    std::lock_guard<std::mutex> guard(device.lock);
    event.button.last = device.buttons;
    device.buttons = pressed ? (device.buttons | bit) : (device.buttons & ~bit);
    event.button.current = device.buttons;
  }
  event.button.pressed = pressed ? bit : 0;
  event.button.released = pressed ? 0 : bit;
  Push(device, event);
}

void ReadDaemon(SiDevice* device) {
  pollfd socket{spnav_fd(), POLLIN, 0};
  while (!device->stopping) {
    if (poll(&socket, 1, 100) <= 0) continue;
    for (;;) {
      spnav_event event;
      int got = 0;
      {
        auto guard = Connection();
        got = spnav_poll_event(&event);
      }
      if (got <= 0) break;
      if (event.type == SPNAV_EVENT_MOTION) {
        const std::int32_t values[6] = {event.motion.x,  event.motion.y,  event.motion.z,
                                        event.motion.rx, event.motion.ry, event.motion.rz};
        PushMotion(*device, values);
      } else if (event.type == SPNAV_EVENT_BUTTON) {
        PushButton(*device, event.button.bnum, event.button.press != 0);
      }
    }
  }
}

}  // namespace

SpwRetVal SiInitialize() {
  LayerState& state = State();
  Record("SiInitialize");
  if (state.initialized) return SPW_NO_ERROR;
  if (!state.simulated && spnav_open() != 0) return SPW_DLL_LOAD_ERROR;
  state.initialized = true;
  return SPW_NO_ERROR;
}

void SiTerminate() {
  LayerState& state = State();
  Record("SiTerminate");
  if (!state.initialized) return;
  if (!state.simulated) spnav_close();
  state.initialized = false;
}

SpwRetVal SiGetDriverInfo(SiVerInfo* info) {
  if (!info) return SI_BAD_VALUE;
  *info = SiVerInfo{};
  if (!State().initialized) return SI_UNINITIALIZED;
  std::int32_t protocol = 1;
  if (!State().simulated) {
    auto guard = Connection();
    protocol = spnav_protocol();
  }
  info->major = protocol < 0 ? 0 : protocol;
  CopyText(info->version, SI_STRSIZE, State().simulated ? u"Simulated device" : u"spacenavd protocol");
  return SPW_NO_ERROR;
}

void SiGetLibraryInfo(SiVerInfo* info) {
  if (!info) return;
  *info = SiVerInfo{};
  info->major = 1;
  CopyText(info->version, SI_STRSIZE, u"libspnav");
}

void SiOpenWinInit(SiOpenData* data, HWND window) {
  if (data) data->window = window;
}

void SiSetUiMode(SiHdl, std::uint32_t) {}

SiHdl SiOpen(const char* application, std::int32_t, void*, std::int32_t, SiOpenData* data) {
  LayerState& state = State();
  Record("SiOpen");
  if (!state.initialized || state.open) return nullptr;
  auto* device = new SiDevice;
  device->window = data ? data->window : nullptr;
  device->message = RegisterWindowMessageW(u"SpaceWareMessage00");
  if (!state.simulated) {
    if (application) spnav_client_name(application);
    spnav_evmask(SPNAV_EVMASK_INPUT);
    device->reader = std::thread(ReadDaemon, device);
  }
  state.open = device;
  return device;
}

SpwRetVal SiClose(SiHdl device) {
  LayerState& state = State();
  Record("SiClose");
  if (!device || device != state.open) return SI_BAD_HANDLE;
  device->stopping = true;
  if (device->reader.joinable()) device->reader.join();
  delete device;
  state.open = nullptr;
  return SPW_NO_ERROR;
}

SpwRetVal SiSetLEDs(SiHdl device, std::uint32_t mask) {
  Record("SiSetLEDs " + std::to_string(mask));
  if (!device || device != State().open) return SI_BAD_HANDLE;
  if (State().simulated) return SPW_NO_ERROR;
  auto guard = Connection();
  return spnav_cfg_set_led(mask ? SPNAV_CFG_LED_ON : SPNAV_CFG_LED_OFF) == 0 ? SPW_NO_ERROR : SPW_ERROR;
}

SpwRetVal SiRezero(SiHdl device) {
  Record("SiRezero");
  if (!device || device != State().open) return SI_BAD_HANDLE;
  std::lock_guard<std::mutex> guard(device->lock);
  std::memcpy(device->offset, device->reading, sizeof(device->offset));
  return SPW_NO_ERROR;
}

SpwRetVal SiGetDeviceInfo(SiHdl device, SiDevInfo* info) {
  if (!info) return SI_BAD_VALUE;
  *info = SiDevInfo{};
  if (!device || device != State().open) return SI_BAD_HANDLE;
  const bool simulated = State().simulated;
  auto guard = Connection();
  info->devType = simulated ? 0 : spnav_dev_type();
  info->numButtons = simulated ? 2 : spnav_dev_buttons();
  info->numDegrees = simulated ? 6 : spnav_dev_axes();
  char path[SI_STRSIZE] = "simulated";
  if (!simulated && spnav_dev_path(path, sizeof(path)) < 0) path[0] = 0;
  CopyText(info->firmware, SI_STRSIZE, Utf8ToUtf16(path));
  return SPW_NO_ERROR;
}

SpwRetVal SiGetDeviceName(SiHdl device, SiDeviceName* name) {
  if (!name) return SI_BAD_VALUE;
  *name = SiDeviceName{};
  if (!device || device != State().open) return SI_BAD_HANDLE;
  char text[SI_STRSIZE] = "Simulated SpaceMouse";
  auto guard = Connection();
  if (!State().simulated && spnav_dev_name(text, sizeof(text)) < 0) text[0] = 0;
  CopyText(name->name, SI_STRSIZE, Utf8ToUtf16(text));
  return SPW_NO_ERROR;
}

SpwRetVal SiGetDeviceImageFileName(SiHdl device, WCHAR* path, std::uint32_t* size) {
  if (path && size && *size > 0) path[0] = 0;
  if (size) *size = 0;
  if (!device || device != State().open) return SI_BAD_HANDLE;
  return SPW_ERROR;
}

void SiGetEventWinInit(SiGetEventData* data, UINT message, WPARAM wParam, LPARAM lParam) {
  if (data) *data = SiGetEventData{message, wParam, lParam};
}

SpwRetVal SiGetEvent(SiHdl device, std::int32_t, const SiGetEventData* data, SiSpwEvent* event) {
  if (!device || device != State().open) return SI_BAD_HANDLE;
  if (!data || !event || data->msg != device->message) return SI_NOT_EVENT;
  std::lock_guard<std::mutex> guard(device->lock);
  if (device->events.empty()) return SI_NOT_EVENT;
  *event = device->events.front();
  device->events.pop_front();
  return SI_IS_EVENT;
}

std::int32_t SiButtonReleased(const SiSpwEvent* event) {
  if (!event || event->type != SI_BUTTON_EVENT) return 0;
  for (std::int32_t number = 1; number < 32; ++number) {
    if (event->button.released & (1u << number)) return number;
  }
  return 0;
}

void SiSelectSimulatedDevice(bool simulated) {
  LayerState& state = State();
  if (state.open) SiClose(state.open);
  if (state.initialized) SiTerminate();
  state.simulated = simulated;
  state.calls.clear();
}

const std::vector<std::string>& SiGetSimulatedCalls() { return State().calls; }

void SiClearSimulatedCalls() { State().calls.clear(); }

void SiSimulateMotion(const std::int32_t (&values)[6]) {
  if (State().simulated && State().open) PushMotion(*State().open, values);
}

void SiSimulateButton(std::int32_t number, bool pressed) {
  if (State().simulated && State().open) PushButton(*State().open, number, pressed);
}
