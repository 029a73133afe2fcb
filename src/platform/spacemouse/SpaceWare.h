#pragma once
// The 3-D mouse SDK subset over libspnav, the client of the spacenavd daemon. Without a daemon
// SiInitialize answers SPW_DLL_LOAD_ERROR, as the SDK does when its library is not installed.
// The layer reads the daemon's socket on a thread of its own and posts the registered message
// "SpaceWareMessage00" to the window given at open; SiGetEvent then hands out one event each.
//
// Axes: libspnav reports x right, y up, z away from the user (left-handed); the SDK's six values
// are x right, y up, z toward the user. So TX = x, TY = y, TZ = -z, RX = rx, RY = ry, RZ = -rz.
// libspnav has no re-zero request: SiRezero takes the current reading as an offset that later
// motion values have subtracted until the next SiRezero.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/ui/User.h"

struct SiDevice;
using SiHdl = SiDevice*;

enum SpwRetVal : std::int32_t {
  SPW_NO_ERROR = 0,
  SPW_ERROR = 1,
  SI_BAD_HANDLE = 2,
  SI_BAD_VALUE = 4,
  SI_IS_EVENT = 5,
  SI_NOT_EVENT = 7,
  SI_UNINITIALIZED = 11,
  SPW_DLL_LOAD_ERROR = 16,
};

constexpr std::int32_t SI_ANY_DEVICE = -1;
constexpr std::int32_t SI_EVENT = 1;
constexpr std::int32_t SI_BUTTON_EVENT = 1;
constexpr std::int32_t SI_MOTION_EVENT = 2;
constexpr std::int32_t SI_ZERO_EVENT = 4;
constexpr std::int32_t SI_TX = 0, SI_TY = 1, SI_TZ = 2, SI_RX = 3, SI_RY = 4, SI_RZ = 5;
constexpr std::int32_t SI_STRSIZE = 128;
constexpr std::int32_t SI_MAXPATH = 2048;

struct SiVerInfo {
  std::int32_t major;
  std::int32_t minor;
  std::int32_t build;
  WCHAR version[SI_STRSIZE];
  WCHAR date[SI_STRSIZE];
};

struct SiDevInfo {
  WCHAR firmware[SI_STRSIZE];
  std::int32_t devType;
  std::int32_t numButtons;
  std::int32_t numDegrees;
};

struct SiDeviceName {
  WCHAR name[SI_STRSIZE];
};

struct SiOpenData {
  HWND window;
};

struct SiGetEventData {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

struct SiButtonData {
  std::uint32_t last;
  std::uint32_t current;
  std::uint32_t pressed;
  std::uint32_t released;
};

struct SiSpwEvent {
  std::int32_t type;
  SiButtonData button;
  std::int32_t mData[6];
  std::uint32_t period;
};

SpwRetVal SiInitialize();
void SiTerminate();
SpwRetVal SiGetDriverInfo(SiVerInfo* info);
void SiGetLibraryInfo(SiVerInfo* info);
void SiOpenWinInit(SiOpenData* data, HWND window);
void SiSetUiMode(SiHdl device, std::uint32_t mode);
// Null without SiInitialize, without a device or when the daemon does not answer.
SiHdl SiOpen(const char* application, std::int32_t deviceId, void* typeMask, std::int32_t mode, SiOpenData* data);
SpwRetVal SiClose(SiHdl device);
SpwRetVal SiSetLEDs(SiHdl device, std::uint32_t mask);
SpwRetVal SiRezero(SiHdl device);
SpwRetVal SiGetDeviceInfo(SiHdl device, SiDevInfo* info);
SpwRetVal SiGetDeviceName(SiHdl device, SiDeviceName* name);
// SPW_ERROR with an empty path and size 0 for a device without a picture.
SpwRetVal SiGetDeviceImageFileName(SiHdl device, WCHAR* path, std::uint32_t* size);
void SiGetEventWinInit(SiGetEventData* data, UINT message, WPARAM wParam, LPARAM lParam);
// SI_IS_EVENT with the next event of the device when the message is the device's.
SpwRetVal SiGetEvent(SiHdl device, std::int32_t flags, const SiGetEventData* data, SiSpwEvent* event);
// The number (from 1) of the button the event released, 0 for none.
std::int32_t SiButtonReleased(const SiSpwEvent* event);

// Tests: the simulated device in place of the daemon. It records the calls made of it by name
// ("SiSetLEDs 1", "SiRezero", ...) and delivers the events given to it as the daemon would.
void SiSelectSimulatedDevice(bool simulated);
const std::vector<std::string>& SiGetSimulatedCalls();
void SiClearSimulatedCalls();
// libspnav's axis order and signs: x, y, z, rx, ry, rz.
void SiSimulateMotion(const std::int32_t (&values)[6]);
// Device button numbers from 0, as libspnav counts them.
void SiSimulateButton(std::int32_t number, bool pressed);
