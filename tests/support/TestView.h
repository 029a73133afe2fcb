#pragma once
// A 3D view for tests: the real control over a view record of its own, at a client size and
// without a window. What the control reads of the program (scheme colours, preferences,
// whether Direct3D is ready) comes from one set of services that every test view of the
// program shares while any of them lives, so that a second view sees the colours the first
// one set.
#include <cstdint>
#include <map>

#include "library/core/Vector.h"
#include "library/data/CustomDataView.h"
#include "library/gui/WindowServices.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewServices.h"

namespace QEL::test {

class TestViewServices final : public ViewServices, public WindowServices {
 public:
  bool IsDirect3DReady() const override { return direct3D; }
  D3DEngine* GetWindowEngine() const override { return windowEngine; }
  D3DEngine* GetHeadsetEngine() const override { return headsetEngine; }
  bool IsHeadsetRunning() const override { return headsetRunning; }
  bool ShowHelperObjects() const override { return helperObjects; }
  bool ShowHiddenLines() const override { return hiddenLines; }
  double GetPickRadiusPixels() const override { return pickRadius; }
  bool SelectsOnPlainClick() const override { return plainClickSelects; }
  ViewGridSettings GetGridSettings() const override { return grid; }
  bool IsDebugMode() const override { return debugMode; }
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override;
  bool GetSchemeColorValue(std::int32_t key, Color& color) const override;
  Window* GetLastActiveView() const override { return lastActiveView; }

  // Back to the defaults.
  void Reset();

  bool direct3D = false;
  D3DEngine* windowEngine = nullptr;
  D3DEngine* headsetEngine = nullptr;
  bool headsetRunning = false;
  bool helperObjects = true;
  bool hiddenLines = false;
  double pickRadius = 12.0;
  bool plainClickSelects = true;
  ViewGridSettings grid;
  bool debugMode = false;
  Window* lastActiveView = nullptr;
  std::map<std::int32_t, std::uint32_t> scheme;
};

class TestView : public ControlView3D {
 public:
  // A Front view of 100 x 100 over a record with the default values but an extent of 10 and
  // the node axes off.
  explicit TestView(Window* owner = nullptr);
  ~TestView() override;

  CustomDataView& Record() { return record; }
  // Shows the current document's view at the index in place of the own record.
  void UseDocumentView(std::int32_t index) {
    SetViewRecord(nullptr);
    SetViewIndex(index);
  }
  DataContainer& Values() { return *record.GetAttributes(); }
  static TestViewServices& Program();

  // Kind, centre and extent (the same on every axis) of the record, and the client size.
  void SetProjection(std::int32_t kind, const Vector& centre, double extent, std::int32_t width, std::int32_t height);
  void SetStoredDirection(const Vector& direction, const Vector& up);
  void SetCameraNodeId(std::int32_t objectId);
  void SetLightNodeId(std::int32_t objectId);
  void SetOrbitTargetId(std::int32_t objectId);
  void SetShadingMode(std::int32_t mode);
  void SetShowNodeAxes(bool on);
  void SetShowSurfaces(bool on);
  void SetShowFaceNormals(bool on);
  void SetShowFaceCenters(bool on);
  void SetSchemeColor(std::int32_t key, std::uint32_t colorRef) { Program().scheme[key] = colorRef; }
  void SetShowHelperObjects(bool on) { Program().helperObjects = on; }
  void SetPickRadiusPixels(double pixels) { Program().pickRadius = pixels; }

 private:
  CustomDataView record;
};

}  // namespace QEL::test
