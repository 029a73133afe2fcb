#pragma once
// The Direct3D 11 view of one 3D viewport window: its swap chain with render-target view, a
// depth buffer and a Direct2D bitmap over the back buffer for text; the frame statistics; the
// colour, shadow and reflection passes; and the render-event factories. The buffer and the
// headset views derive from it.
#include <cstdint>

#include "library/d3d/d3d11/D3DView.h"
#include "library/d3d/d3d11/ViewStatistics.h"
#include "platform/win32/Types.h"

struct HWND__;
using HWND = HWND__*;

struct ID2D1Bitmap1;
struct ID3D11DepthStencilView;
struct ID3D11RenderTargetView;
struct ID3D11Texture2D;
struct IDXGISwapChain1;

namespace QEL {

class D3D11View : public D3DView {
 public:
  // A view of no window, for the subclasses, which register themselves.
  explicit D3D11View(D3D11Engine* engine);
  // The view of a viewport: it presents to the viewport's native window once its host hands
  // it over (SetViewportWindow), is made at 512 x 512 and registers with the engine.
  D3D11View(D3D11Engine* engine, Window* owner, ControlView3D* viewport, const CustomDataView* viewRecord = nullptr);
  ~D3D11View() override;

  std::int32_t GetWidth() const override { return width; }
  std::int32_t GetHeight() const override { return height; }
  // Names the statistics, stores the size and makes the targets.
  bool Init(std::int32_t width, std::int32_t height) override;
  bool OnLostDevice() override { return true; }
  // Makes or resizes the swap chain and remakes the views over it; true without a window.
  bool OnResetDevice() override;
  // Stores the size and remakes the targets when the engine has a device; true otherwise.
  bool Resize(std::int32_t width, std::int32_t height) override;

  // The native window the swap chain presents to; null until the host window exists.
  void SetViewportWindow(HWND window) { viewportWindow = window; }
  HWND GetViewportWindow() const { return viewportWindow; }

  bool DrawEvents(RenderContext& context, std::int32_t pass, ControlView3D* viewport, double seconds,
                  bool overlays) override;
  bool RenderView(RenderContext& context, std::int32_t pass, ControlView3D* viewport, double seconds,
                  bool overlays) override;
  bool RenderView(RenderContext&, std::int32_t, double, Bitmap*) override { return true; }
  bool RenderView(RenderContext& context) override;
  bool RenderShadowMaps(RenderContext& context, std::int32_t pass) override;
  bool RenderReflectionMaps(RenderContext& context, std::int32_t pass) override;

  void SetTimerName(std::int32_t entry, const String& name, bool frameLevel) override {
    statistics.SetTimerName(entry, name, frameLevel);
  }
  void AddTime(std::int32_t group, std::int32_t entry, double seconds) override {
    statistics.AddTime(group, entry, seconds);
  }
  void NextFrame() override { statistics.NextFrame(); }
  const ViewStatistics& GetStatistics() const { return statistics; }

  D3DRenderEvent* CreateStateEvent(D3DRenderEventCollection* collection, std::int32_t a, std::int32_t b,
                                   std::int64_t c) override;
  D3DRenderEvent* CreateMaterialEvent(D3DRenderEventCollection* collection, Document* document,
                                      const Color& color) override;
  D3DRenderEvent* CreateMatrixEvent(D3DRenderEventCollection* collection, std::int32_t mode,
                                    const Matrix& matrix) override;
  D3DRenderEventCollection* CreateOverlayLinesCollection(ViewLineBatch& primitive) override;
  D3DRenderEvent* CreateSurfaceEvent(D3DRenderEventCollection* collection, NodeSurface* node,
                                     std::int32_t selectionState, bool build, bool highlight) override;
  D3DRenderEvent* CreateSurfaceEditEvent(D3DRenderEventCollection* collection, Document* document,
                                         const CustomDataSurfacePoly* mesh, std::int32_t overlayType, bool faceNormals,
                                         bool faceCenters) override;
  D3DRenderEvent* CreateCurveEvent(D3DRenderEventCollection* collection, Node* node, std::int32_t selectionState,
                                   bool second, bool highlight) override;
  D3DRenderEvent* CreateCurveEditEvent(D3DRenderEventCollection* collection, CustomDataCurve* curve) override;
  D3DRenderEvent* CreateEnvironmentEvent(D3DRenderEventCollection* collection, NodeEnvironment* node,
                                         std::int32_t selectionState) override;
  D3DRenderEvent* CreateLineEvent(D3DRenderEventCollection* collection, const Vector& from, const Vector& to,
                                  const Color& color, bool onTop, bool seeThrough) override;
  D3DRenderEvent* CreateColoredLinesEvent(D3DRenderEventCollection* collection, const Vector* points,
                                          const Color* colors, std::int32_t n, bool onTop, bool seeThrough) override;
  D3DRenderEvent* CreateLinesEvent(D3DRenderEventCollection* collection, const Vector* points, std::int32_t n,
                                   const Color& color, bool onTop, bool seeThrough) override;
  D3DRenderEvent* CreateArcEvent(D3DRenderEventCollection* collection, const Vector& centre, const Vector& axis,
                                 const Vector& start, double radius, double degrees, const Color& color) override;
  D3DRenderEvent* CreatePointsEvent(D3DRenderEventCollection* collection, const Vector* points, std::int32_t n,
                                    const Color& color, double size) override;
  D3DRenderEvent* CreatePolyEvent(D3DRenderEventCollection* collection, const Vector* corners, const Color& color,
                                  bool quad, bool second, bool seeThrough) override;
  D3DRenderEvent* CreateGizmoEvent(D3DRenderEventCollection* collection, std::int32_t type, const Vector& position,
                                   const Matrix& orientation, const Vector& second, const Color& color,
                                   bool seeThrough) override;
  void CreatePolyLines2D(const Poly& points, const Color& color, double width, bool dashed) override;
  // Pairs of points make segments; an odd last point is left out.
  void CreateOverlayLines2D(const Poly& points, const Color* colors, double width, bool dashed) override;
  D3DRenderEvent* CreateOverlayText(std::int32_t font, const String& text, const RectInt& rectangle) override;
  D3DRenderEvent* CreateLines2DEvent(D3DRenderEventCollection* collection, const Vector* points, const Color* colors,
                                     std::int32_t n, double width, bool dashed) override;
  D3DRenderEvent* CreateTextEvent(D3DRenderEventCollection* collection, std::int32_t font, const String& text,
                                  const RectInt& rectangle) override;

  IDXGISwapChain1* GetSwapChain() const { return swapChain; }
  ID3D11Texture2D* GetDepthTexture() const { return depthTexture; }
  ID3D11RenderTargetView* GetTargetView() const { return targetView; }
  ID3D11DepthStencilView* GetDepthView() const { return depthView; }
  ID2D1Bitmap1* GetTextTarget() const { return textTarget; }
  // The back buffer's samples: 8 with the multisampling preference where the device has them,
  // else the most it has below 8.
  std::uint32_t GetSampleCount() const { return sampleCount; }

 protected:
  // Binds the targets over the whole of them and clears them to the background.
  void BeginPass(ID3D11RenderTargetView* target, ID3D11DepthStencilView* depth, std::int32_t targetWidth,
                 std::int32_t targetHeight);
  // The frame entries of the engine's global block (matrices, camera, target size, constant
  // colour) and the lights; then binds the shared blocks.
  void WriteFrameConstants(const Vector& cameraPosition, const Vector& cameraDirection, std::int32_t targetWidth,
                           std::int32_t targetHeight);
  // With the camera of the view record.
  void WriteViewRecordConstants(const RenderContext& context, std::int32_t targetWidth, std::int32_t targetHeight);
  // Releases the targets over the back buffer and the depth buffer.
  void ReleaseTargets();

  IDXGISwapChain1* swapChain = nullptr;
  ID3D11Texture2D* depthTexture = nullptr;
  ID3D11RenderTargetView* targetView = nullptr;
  ID3D11DepthStencilView* depthView = nullptr;
  ID2D1Bitmap1* textTarget = nullptr;
  ViewStatistics statistics;
  std::int32_t width = 0;
  std::int32_t height = 0;

 private:
  bool MakeTargets(std::uint32_t samples, std::uint32_t quality);
  // Each shadowed light of the document renders its map from the events collected so far.
  void RenderLightShadows(RenderContext& context);

  HWND viewportWindow = nullptr;
  std::uint32_t sampleCount = 1;
};

// The seconds since an arbitrary start, for the statistics.
double ViewSeconds();

}  // namespace QEL
