#pragma once
// The head-mounted-display service. It connects only when the runtime and a headset are
// present, which the renderer brings; until then it is never connected.
#include "library/core/CoreClass.h"
#include "library/core/String.h"

namespace QEL {

class Oculus : public CoreClass {
 public:
  String GetClassName() const override { return u"Oculus"; }

  bool IsConnected() const { return connected; }
  // "Not Found" without a headset.
  String GetProductName() const;
  // " ---" without a headset.
  String GetManufacturer() const;
  String GetFirmwareVersion() const;
  // Closes the connection and shuts the runtime down; nothing when it is not in use.
  void Shutdown();
  // The eye buffers and the mirror texture; nothing without them.
  void ReleaseBuffers();

 private:
  bool connected = false;
};

}  // namespace QEL
