#pragma once
// The 3-D mouse: the device the program opens through the 3-D mouse SDK while the main frame
// is created. It lives for the whole run; at exit the LED is switched off, an open device is
// closed and the SDK, when it started, is shut down once. What it learns and receives goes
// to the six-axis preferences page, which the application hands it as a SpaceMousePage.
#include <cstdint>

#include "library/core/Color.h"
#include "platform/spacemouse/SpaceWare.h"

namespace QEL {

class DataContainer;

// The preferences page's side: its attributes (texts 0x6000-0x6030, picture 0x6080,
// enable flag 0x6040, axis values 0x6300-0x6350) and its routines.
class SpaceMousePage {
 public:
  virtual ~SpaceMousePage() = default;
  virtual DataContainer* GetValues() = 0;
  // Scales the stored axis values and hands them to the active view or tool.
  virtual void ApplyMotion() = 0;
  // Button action 0 or 1.
  virtual void OnButton(std::int32_t action) = 0;
  // Tells the attribute panels that the page's values changed.
  virtual void SendAttributesUpdate() = 0;
  // The panel colour the device picture is flattened onto (colour-scheme key 0x1100).
  virtual Color GetPanelColor() = 0;
};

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
