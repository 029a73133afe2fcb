#pragma once
// The scene of the frame tests that draw real surfaces through the shipped effects: a document
// with a six-quad cube node, a window engine, surfaces drawn with the test's own default
// material, and what the shadow and reflection tests add (a light of the document, a
// floor, the mesh finishing passes, the pixel a point lands on).
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "../../nodes/NodeTestFixture.h"
#include "CubeScene.h"
#include "EngineFixture.h"
#include "ShippedEffects.h"
#include "support/TestView.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Light.h"
#include "library/d3d/d3d11/D3DResource.h"
#include "library/d3d/d3d11/D3DResourceHolder.h"
#include "library/d3d/d3d11/D3D11ResourceEvents.h"
#include "library/d3d/d3d11/D3D11Surface.h"
#include "library/d3d/d3d11/D3D11VertexBuffer.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/shading/Material.h"
#include "platform/d3d11/NativeSurface.h"

namespace QEL::test {

// A window of the memory surface provider, 64 x 64.
inline HWND CubeWindow() { return reinterpret_cast<HWND>(0x5160); }
inline bool ProvideCubeWindow(HWND window, NativeSurface* surface) {
  static std::vector<BYTE> pixels;
  if (window != CubeWindow()) return false;
  pixels.assign(64 * 64 * 4, 0);
  surface->kind = NativeSurfaceKind::Memory;
  surface->width = 64;
  surface->height = 64;
  surface->pixels = pixels.data();
  surface->pitch = 64 * 4;
  surface->presented = [](HWND, void*) {};
  return true;
}

class CubeFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSurfaceNodes();
    TestProgram().currentDocument = &document;
    CreateD3DResourceRegistry();
    ClearShaderCache();
    SetShaderResources(&ShippedEffectPackage());
    previousProvider = GetNativeSurfaceProvider();
    SetNativeSurfaceProvider(ProvideCubeWindow);
    SetDefaultMaterial(&material);
    ASSERT_TRUE(engine.InitCommon());
    node = static_cast<NodeSurfacePoly*>(document.Add(NodeSurfacePoly::kClassId));
    ASSERT_NE(node, nullptr);
    node->SetGeometry(SixQuadCube());
    node->EvaluateGeometry(false);
    ASSERT_NE(node->GetSurface(), nullptr);
  }
  void TearDown() override {
    SetDefaultMaterial(nullptr);
    SetNativeSurfaceProvider(previousProvider);
    SetShaderResources(nullptr);
    ClearShaderCache();
    TestProgram().currentDocument = nullptr;
  }

  // The cube's resource for the engine, made by the surface event.
  D3D11Surface* SurfaceOf(D3DView& view) {
    D3DRenderEvent* event = view.CreateSurfaceEvent(nullptr, node, 0, false, false);
    if (!event) return nullptr;
    D3DResourceList* list = FindD3DResources(node->GetGeometryResourceId());
    D3DResource* resource = list ? list->FindForEngine(engine.GetEngineId()) : nullptr;
    return resource && resource->GetKind() == D3DResource::KindSurface ? static_cast<D3D11Surface*>(resource) : nullptr;
  }

  // The engine's camera at eye looking at target with that field of view, the world matrix
  // the identity, and the shading mode.
  void LookAt(const Vector& eye, const Vector& target, double fieldOfView, std::int32_t shadingMode) {
    Matrix view, projection;
    view.SetLookAt(eye, target, Vector{0, 1, 0, 0}, 0.0);
    projection.SetPerspective(0.5, 100.0, fieldOfView, fieldOfView);
    engine.SetViewProjection(view, projection);
    engine.SetWorldMatrix(Matrix::Identity());
    engine.SetShadingMode(shadingMode);
  }

  // Looking at the origin from +z+y at distance 6, 45-degree field.
  void Camera() {
    LookAt(Vector{0, 2, 6, 1}, Vector{0, 0, 0, 1}, 45.0, 1);
    // A light from over the camera's shoulder, as a viewport's headlight gives it (the
    // direction points towards the light).
    engine.SetAmbient(Color{0.2, 0.2, 0.2, 1.0});
    engine.SetDirectionalLight(0, Vector{0.3, 0.4, 1.0, 0.0}, Color{0.8, 0.8, 0.8, 1.0});
    engine.SetLightCount(2);
    engine.UploadLights();
    engine.UpdateDrawConstants();
  }

  // What every surface without a material of its own draws with: this test's material.
  WhiteMaterial material;
  SceneDocument document;
  NodeSurfacePoly* node = nullptr;
  D3D11Engine engine{D3D11Engine::kWindowEngineId};
  NativeSurfaceProvider previousProvider = nullptr;
};

// A light of the document as the engine's light update finds it: the light family's class id
// and the one resource id a light keeps.
class DocumentLight : public Node, public D3DResourceHolder {
 public:
  static constexpr std::int32_t kClassId = 0x13F0;
  static BaseClass* Make() { return new DocumentLight; }
  ~DocumentLight() override { ReleaseD3DResources(resourceId); }
  String GetClassName() const override { return u"DocumentLight"; }
  std::int32_t GetClassId() const override { return kClassId; }
  std::int32_t GetClassIdMask() const override { return 0xFFFF; }
  std::int32_t GetD3DResourceId(std::int32_t slot) const override { return slot == SlotMain ? resourceId : -1; }
  void SetD3DResourceId(std::int32_t slot, std::int32_t id) override {
    if (slot == SlotMain) resourceId = id;
  }

 private:
  std::int32_t resourceId = -1;
};

// The node group of a light at height 5 over the origin looking straight down: its +z axis
// turned onto -y.
inline DataContainer* LookingDownFromAbove() {
  auto* group = new DataContainer(u"", 0x100);
  Matrix world = Matrix::Identity();
  world.SetRotationX(90.0);
  world.m[1][3] = 5.0;
  group->SetMatrix(Node::kWorldMatrixId, world);
  group->SetVector(Node::kWorldPositionId, Vector{0.0, 5.0, 0.0, 1.0});
  group->SetBool(Node::kVisibleEditorId, true);
  return group;
}

// The settings of a white light of that type (1 point, 2 spot), range 50, with those cone and
// penumbra angles and its shadows on or off.
inline DataContainer* WhiteLight(std::int32_t type, double cone, double penumbra, bool shadows) {
  auto* own = new DataContainer(u"", 0x200);
  own->SetInt32(D3D11Light::kTypeId, type);
  own->SetColor(D3D11Light::kColorId, Color{1.0, 1.0, 1.0, 1.0});
  own->SetFloat64(D3D11Light::kIntensityId, 1.0);
  own->SetFloat64(D3D11Light::kMaxRangeId, 50.0);
  own->SetFloat64(D3D11Light::kConeAngleId, cone);
  own->SetFloat64(D3D11Light::kPenumbraAngleId, penumbra);
  own->SetBool(D3D11Light::kEnableShadowsId, shadows);
  own->SetBool(D3D11Light::kShadowMapEnabledId, shadows);
  return own;
}

// A square of one quad at height y whose normal points up.
inline CustomDataSurfacePoly* Floor(double y, double half) {
  auto* mesh = new CustomDataSurfacePoly;
  SurfaceChannel* positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, 4, 1);
  positions->values[0] = {-half, y, -half, 1.0};
  positions->values[1] = {half, y, -half, 1.0};
  positions->values[2] = {half, y, half, 1.0};
  positions->values[3] = {-half, y, half, 1.0};
  mesh->GetVertices().Resize(4);
  mesh->GetFaces().Resize(1);
  for (std::int32_t k = 0; k < 4; ++k) positions->corners[0][k] = k;
  mesh->BuildEdges();
  return mesh;
}

// The finishing passes a builder runs, so that the faces carry their normals; reversed, each
// face's corners run the other way round.
inline CustomDataSurfacePoly* Finished(CustomDataSurfacePoly* mesh, bool reversed = false) {
  SurfaceChannel* positions = mesh->GetChannel(CustomDataSurfacePoly::SlotPositions);
  for (std::int32_t f = 0; reversed && f < mesh->GetFaces().GetCount(); ++f)
    std::swap(positions->corners[f][1], positions->corners[f][3]);
  if (reversed) mesh->BuildEdges();
  mesh->LinkEdgesToFaces();
  mesh->FlagHardEdges(30.0);
  mesh->ComputeNormals(30.0);
  return mesh;
}

// The pixel of a 64 x 64 target where the engine's camera sees a world point.
inline PointInt PixelOf(const D3D11Engine& engine, const Vector& point) {
  Matrix frustum;
  MultiplyMatrix(frustum, engine.GetProjectionMatrix(), engine.GetViewMatrix());
  Vector clip;
  Matrix::TransformVector(clip, frustum, point);
  const double x = clip.x / clip.w, y = clip.y / clip.w;
  return PointInt{static_cast<std::int32_t>((x + 1.0) * 32.0), static_cast<std::int32_t>((1.0 - y) * 32.0)};
}

}  // namespace QEL::test
