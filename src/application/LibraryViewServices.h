#pragma once
// The core object as the 3D views see it: the Direct3D flags and engines, the headset
// session and the General and grid preferences, read from its slots when asked.
#include "library/view/ViewServices.h"

namespace QEL {

class Library;

class LibraryViewServices final : public ViewServices {
 public:
  explicit LibraryViewServices(Library& library) : library(library) {}

  bool IsDirect3DReady() const override;
  D3DEngine* GetWindowEngine() const override;
  D3DEngine* GetHeadsetEngine() const override;
  bool IsHeadsetRunning() const override;
  bool ShowHelperObjects() const override;
  bool ShowHiddenLines() const override;
  double GetPickRadiusPixels() const override;
  bool SelectsOnPlainClick() const override;
  ViewGridSettings GetGridSettings() const override;
  bool IsDebugMode() const override;

 private:
  Library& library;
};

}  // namespace QEL
