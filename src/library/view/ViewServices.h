#pragma once
// What the 3D views ask of the program: whether Direct3D may be used, the two engines and
// the headset session, and the preferences the views hand on. The core object attaches its
// own at start-up; until then the views draw without Direct3D with the default preferences.
#include <cstdint>

#include "library/view/ViewGrid.h"

namespace QEL {

class D3DEngine;

class ViewServices {
 public:
  // Both Direct3D-ready flags of the core object.
  virtual bool IsDirect3DReady() const { return false; }
  virtual D3DEngine* GetWindowEngine() const { return nullptr; }
  virtual D3DEngine* GetHeadsetEngine() const { return nullptr; }
  // The headset connection is running.
  virtual bool IsHeadsetRunning() const { return false; }
  // General preferences 0x1210 (helper symbols) and 0x1220 (hidden lines).
  virtual bool ShowHelperObjects() const { return true; }
  virtual bool ShowHiddenLines() const { return false; }
  // The general pick radius 0x1160 in pixels.
  virtual double GetPickRadiusPixels() const { return 12.0; }
  // The general preference 0x1130: a plain click selects with every tool, not only with the
  // select tool.
  virtual bool SelectsOnPlainClick() const { return true; }
  virtual ViewGridSettings GetGridSettings() const { return ViewGridSettings(); }
  virtual bool IsDebugMode() const { return false; }

 protected:
  ViewServices() = default;
  ViewServices(const ViewServices&) = default;
  ViewServices& operator=(const ViewServices&) = default;
  ~ViewServices() = default;
};

const ViewServices& GetViewServices();
// Null detaches; answers the services attached until then.
const ViewServices* AttachViewServices(const ViewServices* services);

}  // namespace QEL
