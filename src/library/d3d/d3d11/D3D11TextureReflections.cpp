/*
 * Draws the scene a second time into a reflection texture, either from a camera mirrored in a
 * plane or from a probe's position towards six cube faces. Both paths check their target, write
 * their matrices to the engine's constant block, bind and clear the target, and replay the events
 * already collected in the view through one shared filter. The target is then unbound before its
 * mips are generated or it is read. The matrices must be in place before the replay, since the
 * events draw with whatever the block holds. For a probe, the child harmonics cube runs through
 * the same method before its parent.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "library/d3d/d3d11/D3D11Buffers.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Texture.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/D3DRenderEventKinds.h"
#include "library/d3d/d3d11/FloatMatrix.h"
#include "library/d3d/d3d11/GlobalConstantBlock.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/Link.h"
#include "library/geometry/NodeSurface.h"
#include "library/nodes/Node.h"
#include "library/shading/Material.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "platform/d3d11/D3D11.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

constexpr std::int32_t kCubeFaces = 6;
constexpr double kPlanarFovDefault = 60.0;
constexpr double kPlanarFovLowest = 10.0;
constexpr double kPlanarFovHighest = 120.0;

// A range test: a kind whose enumerator lies between KindLines and KindGizmo counts as an overlay,
// so where a new kind is placed in the enumeration decides whether reflections show it.
bool IsOverlay(const D3DRenderEvent* event) {
  const std::int32_t kind = event->GetKind();
  return kind >= D3DRenderEvent::KindLines && kind <= D3DRenderEvent::KindGizmo;
}

Vector Cross(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}

// Leaves w out, so a position with w = 1 and a direction with w = 0 can be mixed without an offset
// creeping in.
double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The top-level events of the view as a reflection sees them: overlay events, and collections
// holding one, are left out, and so is every event the filter refuses; the hook runs before
// each surface event of a collection, so that it can set what that surface draws with.
template <typename Refuse, typename BeforeSurface>
void ExecuteReflected(RenderContext& context, const D3DView& view, Refuse&& refuse, BeforeSurface&& before) {
  const ArrayPtr<D3DRenderEvent>& events = view.GetEvents();
  for (std::int32_t i = 0; i < events.GetCount(); ++i) {
    D3DRenderEvent* event = events[i];
    if (!event || IsOverlay(event) || refuse(event)) continue;
    if (event->GetKind() != D3DRenderEvent::KindCollection) {
      event->Execute(context);
      continue;
    }
    const ArrayPtr<D3DRenderEvent>& items = static_cast<D3DRenderEventCollection*>(event)->GetItems();
    bool left = false;
    // A collection is drawn whole or not at all: the scan stops at the first overlay or refused
    // item, before anything of the collection has executed. Null items neither block it nor draw.
    for (std::int32_t k = 0; !left && k < items.GetCount(); ++k) left = items[k] && (IsOverlay(items[k]) || refuse(items[k]));
    if (left) continue;
    for (std::int32_t k = 0; k < items.GetCount(); ++k) {
      if (!items[k]) continue;
      if (items[k]->GetKind() == D3DRenderEvent::KindSurface) before(static_cast<D3DRenderEventSurface*>(items[k]));
      items[k]->Execute(context);
    }
  }
}

// The node of a surface event, for the filters; null for other events.
Node* SurfaceNode(const D3DRenderEvent* event) {
  return event->GetKind() == D3DRenderEvent::KindSurface ? static_cast<const D3DRenderEventSurface*>(event)->GetNode()
                                                         : nullptr;
}

// "Reflectance Planar FOV" within the range the material offers, so that a stored value cannot
// make a projection of no or infinite extent.
double PlanarFieldOfView(const DataContainer* group) {
  // A missing group, a missing value or one not stored as Float64 gives 60 degrees.
  const Data* value = group ? group->Find(MaterialUniversal::kPlanarFovId) : nullptr;
  double fov = kPlanarFovDefault;
  if (value && value->GetKind() == DataKindFloat64) fov = group->GetFloat64(MaterialUniversal::kPlanarFovId);
  // Must come before the clamp, which would let NaN through and turn infinity into 120. Finite
  // values are only limited: 5 becomes 10 and 170 becomes 120.
  if (!std::isfinite(fov)) fov = kPlanarFovDefault;
  return std::clamp(fov, kPlanarFovLowest, kPlanarFovHighest);
}

// Null when the material, its attribute group or the link is absent; ComputeMirrorPlane then falls
// back to its default plane. The link is resolved in the material's own document.
Node* MirrorNodeOf(const Material* material) {
  const DataContainer* group = material ? material->GetLevel2Attributes() : nullptr;
  const Link* link = group ? group->GetLink(MaterialUniversal::kPlanarMirrorId) : nullptr;
  return link ? Node::FromObject(link->GetTarget(material->GetDocument())) : nullptr;
}

double Milliseconds(double seconds) { return seconds * 1000.0; }

}  // namespace

// Relies on the caller having checked the device context and both views. The clears cover the
// whole views whatever the viewport, and only depth is cleared, not stencil.
void D3D11Texture::BeginReflectionTarget() {
  ID3D11DeviceContext* deviceContext = engine->GetContext();
  deviceContext->OMSetRenderTargets(1, &targetView, depthView);
  const D3D11_VIEWPORT area{viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]};
  deviceContext->RSSetViewports(1, &area);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  deviceContext->ClearRenderTargetView(targetView, black);
  deviceContext->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH, 1.0f, 0);
}

bool D3D11Texture::RenderPlanarReflection(RenderContext& context, D3DView* view, Material* material) {
  ID3D11DeviceContext* deviceContext = engine ? engine->GetContext() : nullptr;
  // The material is not tested here because a null one is usable: it gives the default mirror
  // plane and field of view.
  if (!deviceContext || !view || !targetView || !depthView || HasFlag(FlagCube)) return false;
  const double start = ViewSeconds();
  engine->SetCurrentPass(D3DEngine::PassPlanarReflection);
  Matrix camera = engine->GetViewMatrix();
  // The inverse of the view matrix maps camera space to the world, so its columns 0, 2 and 3 are
  // the camera's right axis, forward axis and position. A view matrix without an inverse ends the
  // pass.
  if (!camera.InvertAffine()) return false;
  const Vector right{camera.m[0][0], camera.m[1][0], camera.m[2][0], 0.0};
  const Vector forward{camera.m[0][2], camera.m[1][2], camera.m[2][2], 0.0};
  const Vector position{camera.m[0][3], camera.m[1][3], camera.m[2][3], 1.0};

  Vector n;
  double d = 0.0;
  ComputeMirrorPlane(MirrorNodeOf(material), position, n, d);
  mirrorPlane = Vector{n.x, n.y, n.z, d};
  // Takes the 0.0001 bias back out of d, so the camera is mirrored in the true plane while the
  // clip plane written below keeps the bias.
  const double planeOffset = -(d + 0.0001);
  // Signed distance of the camera from the plane; moving back twice that along n mirrors it. With
  // n = (0, 1, 0), d = -0.0001 and the camera at y = 3, planeOffset is 0, away is 3 and the eye
  // lands at y = -3.
  const double away = Dot(n, position) - planeOffset;
  const Vector eye{position.x - 2.0 * away * n.x, position.y - 2.0 * away * n.y, position.z - 2.0 * away * n.z, 1.0};
  // The same mirroring for a direction, where the plane's offset plays no part: only the component
  // along n changes sign.
  const double along = Dot(forward, n);
  const Vector direction = Vector::Normalized(
      Vector{forward.x - 2.0 * along * n.x, forward.y - 2.0 * along * n.y, forward.z - 2.0 * along * n.z, 0.0});
  // The up vector is built from the unmirrored right axis and the mirrored direction, which makes
  // it perpendicular to that direction.
  mirroredView.SetLookDirection(eye, direction, Cross(right, direction));
  mirroredPosition = eye;

  const double fov = PlanarFieldOfView(material ? material->GetLevel2Attributes() : nullptr);
  if (engine->IsOrthographic()) {
    // An orthographic view has no angle, so the setting is scaled to an extent instead: 60 gives
    // 12.
    mirroredProjection.SetOrthographic(-2048.0, 2048.0, 0.2 * fov, 0.2 * fov);
  } else {
    mirroredProjection.SetPerspective(0.1, 1000.0, fov, fov);
  }
  Matrix frustum;
  // Points are column vectors here, so the view is applied first and the projection second. The
  // product serves only the culling test below.
  MultiplyMatrix(frustum, mirroredProjection, mirroredView);
  namespace G = GlobalConstantBlock;
  engine->WriteConstantMatrix(G::kView, FloatMatrix::FromMatrix(mirroredView));
  engine->WriteConstantMatrix(G::kProjection, FloatMatrix::FromMatrix(mirroredProjection));
  engine->WriteConstantVector(G::kClipPlane, static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z),
                              static_cast<float>(d));

  BeginReflectionTarget();
  engine->UploadLights();
  engine->BindFrameBlocks();

  ExecuteReflected(
      context, *view,
      [&](const D3DRenderEvent* event) {
        // Events that are not surfaces have no node and pass this filter.
        Node* node = SurfaceNode(event);
        return node && !engine->IsNodeInFrustum(frustum, node);
      },
      [](D3DRenderEventSurface*) {});

  // Direct3D 11 does not let a resource be read while it is bound as a render target, so the
  // unbinding has to precede the mip generation and later sampling.
  deviceContext->OMSetRenderTargets(0, nullptr, nullptr);
  if (HasFlag(FlagMipMapped) && HasFlag(FlagGpuMips)) deviceContext->GenerateMips(resourceView);
  view->AddTime(D3DEngine::PassPlanarReflection, 0, ViewSeconds() - start);
  return true;
}

bool D3D11Texture::RenderCubeReflection(RenderContext& context, D3DView* view, NodeEnvironmentProbe* probe) {
  ID3D11DeviceContext* deviceContext = engine ? engine->GetContext() : nullptr;
  if (!probe || !deviceContext || !view || !targetView || !depthView || !HasFlag(FlagCube)) return false;
  // Evaluated before the child renders, because the child's own run marks the probe as captured.
  // Asking again afterwards would stop a kOnce probe's main cube.
  const bool renders = probe->GetCaptureMode() == NodeEnvironmentProbe::kAlways ||
                       (probe->GetCaptureMode() == NodeEnvironmentProbe::kOnce && !probe->IsCaptured());
  if (!renders) return false;
  // A probe's clip distances come from the scene: a range the projection cannot map is refused.
  const double nearPlane = probe->GetDistanceMin(), farPlane = probe->GetDistanceMax();
  // Written as negated comparisons so that NaN is refused too. Equal distances fail as well, as
  // they would divide by zero in the projection.
  if (!(nearPlane > 0.0) || !(farPlane > nearPlane) || !std::isfinite(farPlane)) return false;
  // Has to run before this cube is finished: once the probe is marked captured, the child's own
  // kOnce test would refuse. Its result is ignored, so a failed harmonics cube does not hold back
  // the reflection.
  if (child && probe->GetComputeHarmonics()) child->RenderCubeReflection(context, view, probe);

  // Started after the child returns, so the child's time is not counted twice.
  const double start = ViewSeconds();
  const bool harmonics = HasFlag(FlagHarmonicsSource);
  engine->SetCurrentPass(harmonics ? D3DEngine::PassCubeHarmonics : D3DEngine::PassCubeReflection);
  Matrix projection;
  // At 90 degrees both ways the six square frustums meet edge to edge and cover every direction
  // once.
  projection.SetPerspective(nearPlane, farPlane, 90.0, 90.0);
  const Vector eye = probe->GetWorldPosition();
  Matrix faceFrustums[kCubeFaces];
  namespace G = GlobalConstantBlock;
  for (std::int32_t f = 0; f < kCubeFaces; ++f) {
    Matrix faceView;
    faceView.SetLookDirection(eye, D3D11Engine::GetCubeFaceDirection(f), D3D11Engine::GetCubeFaceUp(f));
    MultiplyMatrix(faceFrustums[f], projection, faceView);
    // A float32 matrix takes 64 bytes, so face 3 starts 192 bytes into each array. All six faces
    // are written up front because the events are replayed once, not once per face.
    engine->WriteConstantMatrix(G::kCubeFaceViews + 64 * f, FloatMatrix::FromMatrix(faceView));
    engine->WriteConstantMatrix(G::kCubeFaceViewProjections + 64 * f, FloatMatrix::FromMatrix(faceFrustums[f]));
  }

  BeginReflectionTarget();
  ID3D11Buffer* globals = engine->GetGlobalConstants() ? engine->GetGlobalConstants()->GetBuffer() : nullptr;
  deviceContext->VSSetConstantBuffers(0, 1, &globals);
  deviceContext->GSSetConstantBuffers(0, 1, &globals);
  // The faces are lit: on a first frame nothing has bound the block to the pixel stage yet,
  // and a probe rendered once would keep an unlit cube.
  deviceContext->PSSetConstantBuffers(0, 1, &globals);
  // The harmonics cube also carries the probe's own intensity: with a reflection intensity of 0.5
  // and an intensity of 2 it is drawn at 1.0, the plain cube at 0.5.
  engine->SetReflectionIntensity(probe->GetReflectionIntensity() * (harmonics ? probe->GetIntensity() : 1.0));

  ExecuteReflected(
      context, *view,
      [&](const D3DRenderEvent* event) {
        // Environment events are settled by the probe's setting alone and never reach the
        // exclusion test.
        if (event->GetKind() == D3DRenderEvent::KindEnvironment) return !probe->CapturesEnvironments();
        Node* node = SurfaceNode(event);
        return node && probe->IsExcluded(node);
      },
      [&](D3DRenderEventSurface* surface) {
        // Bit f is set when the node touches face f's frustum, so a node seen by faces 0 and 4
        // gives 1 + 16 = 17.
        std::int32_t mask = 0;
        for (std::int32_t f = 0; f < kCubeFaces; ++f)
          if (engine->IsNodeInFrustum(faceFrustums[f], surface->GetNode())) mask |= 1 << f;
        // Written even when it is 0, since the block would otherwise still hold the previous
        // surface's mask.
        engine->WriteConstants(G::kCubeFaceMask, &mask, sizeof(mask));
      });

  deviceContext->OMSetRenderTargets(0, nullptr, nullptr);
  if (HasFlag(FlagMipMapped) && HasFlag(FlagGpuMips)) deviceContext->GenerateMips(resourceView);
  const double seconds = ViewSeconds() - start;
  char text[64];
  std::snprintf(text, sizeof text, "Cube reflection map render time: %.2f ms\n", Milliseconds(seconds));
  OutputDebugStringA(text);
  view->AddTime(D3DEngine::PassCubeReflection, 0, seconds);
  // Engine-wide state, put back so that later passes do not inherit this probe's scaling.
  engine->SetReflectionIntensity(1.0);
  // Comes after the unbinding above, because the integration reads the cube just drawn.
  if (harmonics) ComputeHarmonics(probe);
  // Ends the rendering of a kOnce probe until its captured state is cleared; a kAlways probe
  // ignores it.
  probe->SetCaptured(true);
  return true;
}

}  // namespace QEL
