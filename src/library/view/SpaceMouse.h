#pragma once
// The 3-D mouse: the device the viewport opens through the 3-D mouse SDK. It lives for the
// whole run; at exit a device that was opened is closed and the SDK shut down.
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
  // Takes the handle of a device that SiOpen answered.
  void SetDevice(SiHdl opened) { device = opened; }
  // SiClose, then SiTerminate; nothing when no device was opened.
  void Close();

 private:
  SiHdl device = nullptr;
};

}  // namespace QEL
