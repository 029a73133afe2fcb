#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../d3d/d3d11/CubeScene.h"
#include "../../d3d/d3d11/ShippedEffects.h"
#include "../../gui/WindowFixture.h"
#include "../../nodes/objects/ObjectClasses.h"
#include "../ViewFixture.h"
#include "library/core/ManagerEvent.h"
#include "library/data/ClassLibrary.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/WindowViewport.h"
#include "library/image/Bitmap.h"
#include "library/nodes/objects/NodeSymbols.h"
#include "library/shading/NodeEnvironment.h"
#include "platform/d3d11/NativeSurface.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "platform/win32/ui/surface/WindowSurface.h"

namespace QEL::test {
namespace {

constexpr std::uint32_t kBackground = 0x00284060;  // 0x00BBGGRR
constexpr std::uint32_t kGridAxis = 0x0010D0F0;

class SchemeSettings : public D3D11EngineSettings {
 public:
  Color GetSchemeColor(std::int32_t key) const override {
    if (key == 0x2100) return Color{0x60 / 255.0, 0x40 / 255.0, 0x28 / 255.0, 1.0};
    return D3D11EngineSettings::GetSchemeColor(key);
  }
};

// The render output of the view's shape, so that the frame has the aspect of the view as
// the program's frames have, and pixels lie where the view's geometry puts them.
class ViewShapedOutput : public ViewSceneQueries {
 public:
  bool GetRenderOutputSize(std::int32_t& width, std::int32_t& height) override {
    width = 320;
    height = 240;
    return true;
  }
  // A camera looks as the program's queries make it look.
  bool GetViewSource(BaseClass& object, const CustomDataView& view, ViewSource& source) override {
    Node* camera = object.GetClassId() == NodeCamera::kClassId ? Node::FromObject(&object) : nullptr;
    if (!camera) return false;
    source.direction = camera->GetViewDirection();
    source.up = camera->GetViewUp();
    source.viewMatrix = camera->GetViewMatrix(&view);
    source.nearPlane = camera->GetNearPlane();
    source.farPlane = camera->GetFarPlane();
    NodeSymbols::SafeClipPlanes(source.nearPlane, source.farPlane);
    source.fieldOfView = NodeSymbols::SafeFieldOfView(camera->GetFieldOfView());
    return true;
  }
  Vector GetWorldPosition(BaseClass&) override { return Vector{}; }
};

// A window on the virtual screen with a 3D view over the first view of a document, drawn
// by a renderer on the software device.
class ViewFrames : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    RegisterSurfaceNodes();
    RegisterObjectClasses();
    RegisterEnvironmentClass();
    InstallWindowSurfaceProvider();
    DrawSurfacesThroughShippedEffects();
    SetD3D11EngineSettings(&settings);
    SetViewSceneQueries(&output);
    services.schemeColors[0x2100] = Color{0x60 / 255.0, 0x40 / 255.0, 0x28 / 255.0, 1.0};
    services.schemeColors[0x2200] = Color{0xF0 / 255.0, 0xD0 / 255.0, 0x10 / 255.0, 1.0};
    services.schemeColors[0x2210] = Color{0.3, 0.3, 0.3, 1.0};
    services.schemeColors[0x2220] = Color{0.35, 0.35, 0.35, 1.0};
    TestProgram().currentDocument = &document;
    TestProgram().events = &log;
    record = document.AddView(0);
    root = document.MakeRoot();
    ASSERT_TRUE(engine.InitCommon());
    program.direct3D = true;
    program.windowEngine = &engine;
    previous = AttachViewServices(&program);
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 320, 240));
    view = new ControlView3D(window);
    view->SetViewIndex(0);
    view->SetRect(0, 0, 320, 240);
    window->AddControl(view);
    view->OnWindowCreated(window);
  }
  void TearDown() override {
    AttachViewServices(previous);
    TestProgram().events = nullptr;
    TestProgram().currentDocument = nullptr;
    SetD3D11EngineSettings(nullptr);
    SetViewSceneQueries(nullptr);
    SetNativeSurfaceProvider(nullptr);
    SetDefaultMaterial(nullptr);
    SetShaderResources(nullptr);
    ClearShaderCache();
    WindowFixture::TearDown();
  }

  static void RegisterEnvironmentClass() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClass(u"NodeEnvironment", u"Environment", NodeEnvironment::kClassId, -1, NodeEnvironment::NewObject,
                  NodeEnvironment::BuildAttributeTemplate);
  }

  void PaintWindow() {
    window->Redraw(u"ViewFrames", Window::kRedrawAll);
    VirtualScreen::Pump();
  }
  DataContainer& Values() { return *record->GetAttributes(); }
  HWND Viewport() const { return window->GetViewport() ? Handle(*window->GetViewport()) : nullptr; }
  std::uint32_t At(HWND target, int x, int y) const {
    const DWORD rgb = VirtualScreen::Pixel(target, x, y);
    // 0x00RRGGBB to 0x00BBGGRR.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  }
  static bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (d > tolerance || d < -tolerance) return false;
    }
    return true;
  }
  std::vector<std::string> Frames() const {
    std::vector<std::string> frames;
    for (std::int32_t i = 0; i < log.GetListedCount(); ++i) {
      const EventRecord event = log.GetListedEvent(i);
      if (event.type == 2) frames.push_back(event.description.ToUtf8());
    }
    return frames;
  }

  SchemeSettings settings;
  ViewShapedOutput output;
  ViewDocument document;
  CustomDataView* record = nullptr;
  Node* root = nullptr;
  ManagerEvent log;
  D3D11Engine engine{D3D11Engine::kWindowEngineId};
  TestViewServices program;
  const ViewServices* previous = nullptr;
  // The registry closes and deletes it.
  Window* window = nullptr;
  ControlView3D* view = nullptr;
};

TEST_F(ViewFrames, APaintPresentsTheBackgroundIntoTheViewportAndTheWindowsCopyLeavesIt) {
  ASSERT_NE(view->GetWindowView(), nullptr);
  ASSERT_NE(Viewport(), nullptr) << "the view presents into a viewport child of its own";
  PaintWindow();
  PaintWindow();
  const std::vector<std::string> frames = Frames();
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0], "Frame: 0");
  EXPECT_EQ(frames[1], "Frame: 1");
  // Away from the grid lines of the Front view: the corner.
  EXPECT_TRUE(Near(At(Viewport(), 3, 3), kBackground, 2)) << std::hex << At(Viewport(), 3, 3);
  const std::uint32_t before = At(Viewport(), 3, 3);
  // A repaint of the parent window copies its GDI picture to the screen and leaves the
  // presented one as it was.
  window->AddRedrawFlags(Window::kRedrawAll);
  window->GetHostWindow()->RedrawNow();
  VirtualScreen::Pump();
  EXPECT_EQ(At(Viewport(), 3, 3), before);
}

TEST_F(ViewFrames, TheCubeAndTheGridAxisShowInTheFrame) {
  auto* cube = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
  ASSERT_NE(cube, nullptr);
  Node::AddChild(root, cube, nullptr);
  cube->SetGeometry(SixQuadCube());
  cube->EvaluateGeometry(false);
  // Without the origin arrows, which cover the axis on +x.
  Values().SetBool(0x1531, false);
  PaintWindow();
  const Vector centre = view->WorldToPixel(Vector{0, 0, 0, 1});
  const std::uint32_t middle = At(Viewport(), static_cast<int>(centre.x), static_cast<int>(centre.y));
  EXPECT_FALSE(Near(middle, kBackground, 24)) << std::hex << middle;
  const Vector axis = view->WorldToPixel(Vector{-1.5, 0, 0, 1});
  bool found = false;
  for (int dy = -1; dy <= 1 && !found; ++dy) {
    found = Near(At(Viewport(), static_cast<int>(axis.x), static_cast<int>(axis.y) + dy), kGridAxis, 40);
  }
  EXPECT_TRUE(found) << std::hex << At(Viewport(), static_cast<int>(axis.x), static_cast<int>(axis.y));
}

// A selected surface is marked by line brackets at the corners of its bounds, which leave the
// surface itself in sight; the node's world matrix places them once. Each case moves the cube
// along an axis its view shows and probes where a bracket belongs and where it would land if
// the move were made twice.
TEST_F(ViewFrames, TheBoundsBracketsOfAMovedSelectedCubeMarkItWhereItIsAndLeaveItInSight) {
  struct Case {
    const char* name;
    std::int32_t kind;
    Vector translation;
    // From the cube's centre to a probed point inside it, clear of the grid axes, and to a
    // point on the bracket along x at one corner of the bounds grown by 5 %.
    Vector inside;
    Vector onBracket;
  } cases[] = {
      {"front, along x", ControlView3D::kFront, {2, 0, 0, 1}, {-0.5, 0.5, 0, 0}, {-0.75, 1.05, 0, 0}},
      {"front, along y", ControlView3D::kFront, {0, -2, 0, 1}, {0.5, 0.5, 0, 0}, {-0.75, 1.05, 0, 0}},
      {"top, along z", ControlView3D::kTop, {0, 0, 2, 1}, {0.5, 0, -0.5, 0}, {-0.75, 0, 1.05, 0}},
  };
  services.schemeColors[0x2500] = Color{0x19 / 255.0, 0xE6 / 255.0, 0x4C / 255.0, 1.0};
  constexpr std::uint32_t kBrackets = 0x004CE619;
  auto* cube = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
  ASSERT_NE(cube, nullptr);
  Node::AddChild(root, cube, nullptr);
  cube->SetGeometry(SixQuadCube());
  document.GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionNodes, cube, nullptr);
  // Without the origin arrows, which would cover the cube.
  Values().SetBool(0x1531, false);
  for (const Case& c : cases) {
    Values().SetInt32(CustomDataView::kViewTypeId, c.kind);
    cube->GetXFormAttributes()->SetVector(Node::kTranslationId, c.translation);
    cube->UpdateTransform();
    cube->EvaluateGeometry(false);
    PaintWindow();
    auto pixelOf = [&](double moves, const Vector& offset) {
      const Vector world{moves * c.translation.x + offset.x, moves * c.translation.y + offset.y,
                         moves * c.translation.z + offset.z, 1.0};
      const Vector pixel = view->WorldToPixel(world);
      return std::pair<int, int>{static_cast<int>(pixel.x), static_cast<int>(pixel.y)};
    };
    // The one-pixel line may fall on either neighbour of the probed row; off the viewport
    // there is none.
    auto bracketNear = [&](double moves) {
      const auto [x, y] = pixelOf(moves, c.onBracket);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        if (x >= 0 && x < 320 && y + dy >= 0 && y + dy < 240) found = Near(At(Viewport(), x, y + dy), kBrackets, 8);
      }
      return found;
    };
    EXPECT_TRUE(bracketNear(1.0)) << c.name;
    EXPECT_FALSE(bracketNear(2.0)) << c.name;
    const auto [x, y] = pixelOf(1.0, c.inside);
    EXPECT_FALSE(Near(At(Viewport(), x, y), kBrackets, 40)) << c.name << ": nothing covers the cube";
  }
}

// An axis view shows a surface at any depth along its axis, as framed at first and after a
// pan and a zoom, and keeps the depth order: where the cube's middle covers the grid axes,
// the cube hides them from the near side of the grid's plane and they cross it from the far
// side. A probe off the grid's lines inside the cube's outline finds the shaded cube.
TEST_F(ViewFrames, ACubeShowsInTheAxisViewsAtAnyDepthAlongTheirAxisInDepthOrder) {
  struct Axis {
    const char* name;
    std::int32_t kind;
    // Towards the viewer.
    Vector nearer;
    Vector inside;
    Vector pan;
  } axes[] = {
      {"front", ControlView3D::kFront, {0, 0, -1, 0}, {0.45, 0.55, 0, 0}, {0.25, -0.25, 0, 0}},
      {"top", ControlView3D::kTop, {0, 1, 0, 0}, {0.45, 0, 0.55, 0}, {0.25, 0, -0.25, 0}},
      {"side", ControlView3D::kSide, {1, 0, 0, 0}, {0, 0.45, 0.55, 0}, {0, -0.25, 0.25, 0}},
  };
  constexpr std::uint32_t kShadedCube = 0x00CCCCCC;
  auto* cube = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
  ASSERT_NE(cube, nullptr);
  Node::AddChild(root, cube, nullptr);
  cube->SetGeometry(SixQuadCube());
  Values().SetBool(0x1531, false);
  Values().SetInt32(CustomDataView::kShadingModeId, 1);
  const Vector framedCentre = Values().GetVector(CustomDataView::kCenterId);
  const Vector framedExtent = Values().GetVector(CustomDataView::kExtentId);
  for (const Axis& a : axes) {
    Values().SetInt32(CustomDataView::kViewTypeId, a.kind);
    for (bool moved : {false, true}) {
      const double zoom = moved ? 0.5 : 1.0;
      Values().SetVector(CustomDataView::kCenterId,
                         Vector{framedCentre.x + (moved ? a.pan.x : 0.0), framedCentre.y + (moved ? a.pan.y : 0.0),
                                framedCentre.z + (moved ? a.pan.z : 0.0), framedCentre.w});
      Values().SetVector(CustomDataView::kExtentId, Vector{framedExtent.x * zoom, framedExtent.y * zoom,
                                                           framedExtent.z * zoom, framedExtent.w});
      for (double distance : {2.6, -2.6, 50.0, -50.0, 1000.0, -1000.0, 3000.0, -3000.0, 10000.0, -10000.0}) {
        const std::string where = std::string(a.name) + (moved ? " panned and zoomed" : "") + ", " +
                                  std::to_string(distance) + " towards the viewer";
        const Vector middle{a.nearer.x * distance, a.nearer.y * distance, a.nearer.z * distance, 1.0};
        cube->GetXFormAttributes()->SetVector(Node::kTranslationId, middle);
        cube->UpdateTransform();
        cube->EvaluateGeometry(false);
        PaintWindow();
        const Vector probe = view->WorldToPixel(
            Vector{middle.x + a.inside.x, middle.y + a.inside.y, middle.z + a.inside.z, 1.0});
        const std::uint32_t inside = At(Viewport(), static_cast<int>(probe.x), static_cast<int>(probe.y));
        EXPECT_TRUE(Near(inside, kShadedCube, 8)) << where << ": " << std::hex << inside;
        const Vector centre = view->WorldToPixel(middle);
        const std::uint32_t crossing = At(Viewport(), static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_TRUE(Near(crossing, distance > 0.0 ? kShadedCube : kGridAxis, 8)) << where << ": " << std::hex
                                                                                  << crossing;
      }
    }
  }
}

// The program's views share one engine and the active one draws its border last; the axis
// view painted after it draws its grid with the same lines. At 32 pixels a unit, as the
// program's quarter views open, the minor grid lines lie 3.2 pixels apart, so lines any
// wider would cover the whole grid plane and hide a cube on its far side. Between lines one
// pixel wide both ways nearly half of a square inside the cube's outline shows the cube;
// lines three pixels wide leave almost none of it.
TEST_F(ViewFrames, AnAxisViewPaintedAfterTheActiveViewShowsACubeBehindTheGridPlane) {
  struct Axis {
    const char* name;
    std::int32_t kind;
    // From the origin to the cube's middle, on the far side of the grid's plane.
    Vector behind;
  } axes[] = {
      {"front", ControlView3D::kFront, {0, 0, 2.6, 1}},
      {"top", ControlView3D::kTop, {0, -2.6, 0, 1}},
      {"side", ControlView3D::kSide, {-2.6, 0, 0, 1}},
  };
  constexpr std::uint32_t kShadedCube = 0x00CCCCCC;
  auto* cube = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
  ASSERT_NE(cube, nullptr);
  Node::AddChild(root, cube, nullptr);
  cube->SetGeometry(SixQuadCube());
  services.lastActiveView = window;
  CustomDataView* axisRecord = document.AddView(1);
  DataContainer& axisValues = *axisRecord->GetAttributes();
  // Without the origin arrows, which would cover the cube's middle.
  axisValues.SetBool(0x1531, false);
  axisValues.SetInt32(CustomDataView::kShadingModeId, 1);
  axisValues.SetVector(CustomDataView::kExtentId, Vector{7.5, 7.5, 7.5, 0});
  auto* axisWindow = new Window;
  ASSERT_TRUE(CreateFloating(*axisWindow, 330, 0, 320, 240));
  auto* axisView = new ControlView3D(axisWindow);
  axisView->SetViewIndex(1);
  axisView->SetRect(0, 0, 320, 240);
  axisWindow->AddControl(axisView);
  axisView->OnWindowCreated(axisWindow);
  ASSERT_NE(axisWindow->GetViewport(), nullptr);
  const HWND axisViewport = Handle(*axisWindow->GetViewport());
  for (const Axis& a : axes) {
    axisValues.SetInt32(CustomDataView::kViewTypeId, a.kind);
    cube->GetXFormAttributes()->SetVector(Node::kTranslationId, a.behind);
    cube->UpdateTransform();
    cube->EvaluateGeometry(false);
    PaintWindow();
    axisWindow->Redraw(u"ViewFrames", Window::kRedrawAll);
    VirtualScreen::Pump();
    const Vector middle = axisView->WorldToPixel(a.behind);
    const Vector corner = axisView->WorldToPixel(Vector{a.behind.x + 1, a.behind.y + 1, a.behind.z + 1, 1});
    const int reach = static_cast<int>(0.6 * std::min(std::abs(corner.x - middle.x), std::abs(corner.y - middle.y)));
    ASSERT_GT(reach, 8) << a.name;
    int shown = 0, probed = 0;
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx, ++probed) {
        const std::uint32_t colour =
            At(axisViewport, static_cast<int>(middle.x) + dx, static_cast<int>(middle.y) + dy);
        if (Near(colour, kShadedCube, 8)) ++shown;
      }
    }
    EXPECT_GT(4 * shown, probed) << a.name << ": " << shown << " of " << probed << " pixels show the cube";
  }
}

// An environment's map is the background of every view that shades, before anything else
// in the scene has been drawn: here the scene holds nothing but the environment (and the
// camera a camera view looks through, placed as a new document's). The lines mode draws no
// background. The map is handed over as the environment thread hands over a finished bake.
TEST_F(ViewFrames, AnEnvironmentsMapIsTheBackgroundOfAShadingViewOfAnEmptyScene) {
  struct Case {
    const char* name;
    std::int32_t kind;
    std::int32_t shadingMode;
    bool showsMap;
  } cases[] = {
      {"camera, shaded as a new document's camera view", ControlView3D::kCamera, 2, true},
      {"camera, flat", ControlView3D::kCamera, 1, true},
      {"camera, lines", ControlView3D::kCamera, 0, false},
      {"orbit, shaded", ControlView3D::kOrbit, 2, true},
      {"front, shaded", ControlView3D::kFront, 2, true},
      {"top, shaded", ControlView3D::kTop, 2, true},
      {"side, shaded", ControlView3D::kSide, 2, true},
      {"front, lines", ControlView3D::kFront, 0, false},
  };
  constexpr std::uint32_t kMap = 0x002040E0;
  Node* camera = document.Add(NodeCamera::kClassId);
  ASSERT_NE(camera, nullptr);
  Node::AddChild(root, camera, nullptr);
  camera->GetXFormAttributes()->SetVector(Node::kRotationId, Vector{-45, 0, 0, 0});
  camera->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{0, 5, -5, 1});
  camera->UpdateTransform();
  auto* environment = NodeEnvironment::FromObject(document.Add(NodeEnvironment::kClassId));
  ASSERT_NE(environment, nullptr);
  Node::AddChild(root, environment, nullptr);
  Bitmap* map = Bitmap::CreateNew(RGBA8, 64, 32);
  ASSERT_NE(map, nullptr);
  map->DrawFill(PointInt{0, 0}, PointInt{63, 31}, Color{0xE0 / 255.0, 0x40 / 255.0, 0x20 / 255.0, 1.0});
  environment->SetImage(map);
  environment->InvalidateResources();
  Values().SetInt32(CustomDataView::kCameraId, camera->GetObjectId());
  Values().SetBool(0x1531, false);
  for (const Case& c : cases) {
    Values().SetInt32(CustomDataView::kViewTypeId, c.kind);
    Values().SetInt32(CustomDataView::kShadingModeId, c.shadingMode);
    ASSERT_EQ(record->GetViewType(), c.kind) << c.name;
    PaintWindow();
    // The top corners, clear of the grid in every view here.
    for (const int x : {3, 316}) {
      const std::uint32_t pixel = At(Viewport(), x, 3);
      EXPECT_TRUE(Near(pixel, c.showsMap ? kMap : kBackground, 8))
          << c.name << ", x " << x << ": " << std::hex << pixel;
    }
  }
}

}  // namespace
}  // namespace QEL::test
