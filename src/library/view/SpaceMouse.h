#pragma once
// The 3-D mouse. The viewport opens the device through its driver; until then no device
// is open and nothing arrives from it.
namespace QEL {

class SpaceMouse {
 public:
  bool IsOpen() const { return false; }
  // Closes the connection when a device was opened.
  void Close() {}
};

}  // namespace QEL
