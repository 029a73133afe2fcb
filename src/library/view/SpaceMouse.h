#pragma once
// The 3-D mouse: the device the program opens through the 3-D mouse SDK while the main frame
// is created. It lives for the whole run; at exit the LED is switched off, an open device is
// closed and the SDK, when it started, is shut down once. What it learns and receives goes
// to the six-axis preferences page, which the application hands it as a SpaceMousePage.
#include <cstdint>

#include "library/view/SpaceMousePage.h"
#include "platform/spacemouse/SpaceWare.h"

namespace QEL {

class SpaceMouse {
 public:
  SpaceMouse() = default;
  SpaceMouse(const SpaceMouse&) = delete;
  SpaceMouse& operator=(const SpaceMouse&) = delete;
  ~SpaceMouse() { Close(); }

  bool IsOpen() const { return device != nullptr; }
  // Null while no device is open.
  SiHdl GetDevice() const { return device; }
  // Takes the handle of a device that SiOpen answered after a successful SiInitialize.
  void SetDevice(SiHdl opened) {
    device = opened;
    started = started || opened;
  }

  // Starts the SDK, writes its versions, opens the device for the window and writes its
  // name, information and picture; false without the SDK or a device.
  bool Open(HWND mainFrame, SpaceMousePage* page);
  // One registered message of the device; always 1.
  std::int32_t OnDeviceMessage(UINT message, WPARAM wParam, LPARAM lParam, SpaceMousePage* page);
  void StoreMotion(const std::int32_t (&values)[6], SpaceMousePage* page);
  void ClearMotion(SpaceMousePage* page);
  // LED off and SiClose for an open device, then SiTerminate when the SDK started.
  void Close();

 private:
  SiHdl device = nullptr;
  bool started = false;
};

}  // namespace QEL
