#pragma once
// The renderer-neutral face of an engine: the frame state that the drawing view writes and
// programs and resources read, the list of views made on it, and the Direct3D log. The one
// implementation is D3D11Engine; slots without a Direct3D body do nothing here.
#include <cstdint>

#include "library/core/Color.h"
#include "library/core/List.h"
#include "library/core/Matrix.h"
#include "library/core/String.h"
#include "library/core/Vector.h"
#include "platform/win32/Types.h"

namespace QEL {

class ControlView3D;
class D3DView;
class Document;
class Window;

class D3DEngine {
 public:
  // Render passes, the engine's current pass.
  enum Pass : std::int32_t {
    PassNone = 0,
    PassColor = 1,
    PassHeadsetColor = 2,
    PassPlanarShadows = 3,
    PassCubeShadows = 4,
    PassPlanarReflection = 5,
    PassCubeReflection = 6,
    PassCubeHarmonics = 7,
  };

  // Opens the shared log in debug mode.
  D3DEngine();
  D3DEngine(const D3DEngine&) = delete;
  D3DEngine& operator=(const D3DEngine&) = delete;
  // Writes the log's closing line and deletes the views still listed.
  virtual ~D3DEngine();

  virtual std::int32_t GetId() const = 0;
  virtual void ReplaceMaterialId(std::int32_t oldId, std::int32_t newId);
  virtual D3DView* CreateView(Window* owner, ControlView3D* control);
  virtual D3DView* CreateOculusView(Window* owner);
  virtual D3DView* CreateBufferView();
  virtual void GetResultText(HRESULT code, String& name, String& message) const;
  virtual bool Init(void* windowHandle);
  virtual bool Shutdown();
  virtual bool OnLostDevice();
  virtual bool OnResetDevice();
  virtual void BeginMaterialIdReplace() {}
  virtual void EndMaterialIdReplace() {}
  virtual bool SetViewMatrix(const Matrix& view);
  virtual bool SetProjectionMatrix(const Matrix& projection);
  virtual bool SetViewProjection(const Matrix& view, const Matrix& projection);
  virtual bool SetOrthoCamera(const Vector& eye, const Vector& direction, const Vector& up, double width,
                              double height);
  virtual bool UpdateLights(Document* document, D3DView* view, bool selectedOnly);
  virtual bool UpdateTextures(Document* document, D3DView* view);
  virtual bool UpdateMaterials(Document* document, D3DView* view);
  virtual bool UpdateEnvironments(Document* document, D3DView* view);
  virtual bool SetAmbient(const Color& color);
  virtual bool SetDirectionalLight(std::int32_t index, const Vector& direction, const Color& color);
  virtual bool ClearLights();

  // Frame state written by the drawing view.
  std::int32_t GetShadingMode() const { return shadingMode; }
  void SetShadingMode(std::int32_t mode) { shadingMode = mode; }
  bool ShowSpecular() const { return showSpecular; }
  void SetShowSpecular(bool on) { showSpecular = on; }
  bool ShowEdgesOverShading() const { return showEdgesOverShading; }
  void SetShowEdgesOverShading(bool on) { showEdgesOverShading = on; }
  bool IsOrthographic() const { return orthographic; }
  void SetOrthographic(bool on) { orthographic = on; }
  double GetGridScale() const { return gridScale; }
  void SetGridScale(double scale) { gridScale = scale; }
  const Color& GetAmbientColor() const { return ambientColor; }
  std::int32_t GetCurrentPass() const { return currentPass; }
  void SetCurrentPass(std::int32_t pass) { currentPass = pass; }

  // Views register themselves when made and leave when their owners delete them.
  ListPtr<D3DView>& GetViews() { return views; }
  void AddView(D3DView* view);
  bool RemoveView(D3DView* view);

  void LogEvent(const String& text);
  void LogError(const String& text);
  void LogErrorHr(const String& text, HRESULT code);

 protected:
  std::int32_t shadingMode = 0;
  bool showSpecular = true;
  bool showEdgesOverShading = true;
  bool orthographic = false;
  double gridScale = 0.1;
  Color ambientColor;
  ListPtr<D3DView> views;
  std::int32_t currentPass = PassNone;
};

}  // namespace QEL
