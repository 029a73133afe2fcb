/*
 * Prepares a frame for one view and puts its render events in drawing order. RenderView first
 * brings the engine's lights, environments, textures and materials up to date, then sets camera,
 * frame state and headlights from the view record; UpdateAmbient sums the ambient scene lights
 * separately. Events enter through Add, into a collection or the view's own list, and SortEvents
 * orders that list by sort key and by depth along the current view matrix, so the matrix must be
 * set before sorting.
 */
#include "library/d3d/d3d11/D3DView.h"

#include <algorithm>
#include <new>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/data/CustomDataView.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

// The draw order of two top-level events.
bool DrawsBefore(const D3DRenderEvent* a, const D3DRenderEvent* b) {
  // Null entries go last. Two nulls give false both ways, which std::sort needs to treat them as
  // equal; answering true for such a pair would break its ordering rule.
  if (!a || !b) return a && !b;
  if (a->GetSortKey() != b->GetSortKey()) return a->GetSortKey() < b->GetSortKey();
  // Blending needs what lies behind drawn first.
  if (a->GetSortKey() == D3DRenderEvent::SortTransparent) return a->GetDepth() > b->GetDepth();
  return a->GetDepth() < b->GetDepth();
}

constexpr std::int32_t kLightingModeId = 0x1030;
constexpr std::int32_t kLightFamily = 0x1300;
constexpr std::int32_t kLightTypeId = 0x3000;
constexpr std::int32_t kLightColorId = 0x3010;
constexpr std::int32_t kLightIntensityId = 0x3110;

double Clamped(double value) { return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value; }

}  // namespace

bool D3DView::RenderView(RenderContext& context) {
  CustomDataView* record = context.viewRecord;
  if (!engine || !record || !record->GetAttributes()) return false;
  Document* document = context.document;
  // Mode 0 lights the view with two headlights and a fixed ambient colour; any other value uses
  // the scene's lights, and 2 narrows them to the selected ones.
  const std::int32_t lighting = record->GetAttributes()->GetInt32(kLightingModeId);
  if (lighting != 0 && !engine->UpdateLights(document, this, lighting == 2)) {
    engine->LogError(u"D3DView::RenderView - UpdateLights");
    return false;
  }
  if (!engine->UpdateEnvironments(document, this)) {
    engine->LogError(u"D3DView::RenderView - UpdateEnvironments");
    return false;
  }
  if (!engine->UpdateTextures(document, this)) {
    engine->LogError(u"D3DView::RenderView - UpdateTextures");
    return false;
  }
  if (!engine->UpdateMaterials(document, this)) {
    engine->LogError(u"D3DView::RenderView - UpdateMaterials");
    return false;
  }
  const Vector& extent = record->GetExtent();
  engine->SetGridScale(extent.x * 16.0);
  const double w = record->GetScaleX() * extent.x;
  const double h = extent.y * record->GetScaleY();
  if (lighting == 0) {
    engine->ClearLights();
    engine->SetAmbient(Color{0.3, 0.3, 0.3, 1.0});
  }

  const Vector& c = record->GetCenter();
  const Vector& d = record->GetDirection();
  const Vector opposite{-d.x, -d.y, -d.z, d.w};
  Vector light0, light1;
  const std::int32_t kind = record->GetViewType();
  switch (kind) {
    case 1:
      engine->SetOrthoCamera(Vector{c.x, c.y, -1000, 0}, Vector{0, 0, 1, 0}, Vector{0, 1, 0, 0}, w, h);
      light0 = Vector{0, 0, 1, 0};
      light1 = Vector{0, 0, -1, 0};
      break;
    case 2:
      engine->SetOrthoCamera(Vector{c.x, 1000, c.z, 0}, Vector{0, -1, 0, 0}, Vector{0, 0, 1, 0}, w, h);
      light0 = Vector{0, -1, 0, 0};
      light1 = Vector{0, 1, 0, 0};
      break;
    case 3:
      engine->SetOrthoCamera(Vector{-1000, c.y, c.z, 0}, Vector{-1, 0, 0, 0}, Vector{0, 1, 0, 0}, w, h);
      light0 = Vector{1, 0, 0, 0};
      light1 = Vector{-1, 0, 0, 0};
      break;
    case 4:
      // The eye is moved back from the centre by 1000 times the direction: centre (0, 0, 0) and
      // direction (0, 0, 1) put it at (0, 0, -1000), the same place as in kind 1.
      engine->SetOrthoCamera(Vector{c.x - 1000 * d.x, c.y - 1000 * d.y, c.z - 1000 * d.z, c.w}, d,
                             record->GetUpVector(), w, h);
      light0 = d;
      light1 = opposite;
      break;
    case 5:
    case 6:
    case 7:
      engine->SetViewProjection(record->GetViewMatrix(), record->GetMatrix4880());
      light0 = d;
      light1 = opposite;
      break;
    // Any other kind counts as success but leaves camera, shading state and headlights as the
    // engine had them.
    default:
      return true;
  }
  engine->SetShadingMode(record->GetShadingMode());
  engine->SetShowSpecular(record->ShowSpecular());
  engine->SetShowEdgesOverShading(record->ShowEdgesOverShading());
  engine->SetOrthographic(kind <= 4);
  if (lighting == 0) {
    const Color grey{0.5, 0.5, 0.5, 1.0};
    engine->SetDirectionalLight(0, light0, grey);
    engine->SetDirectionalLight(1, light1, grey);
  }
  return true;
}

bool D3DView::UpdateAmbient(RenderContext& context, double) {
  if (!engine) return false;
  const DataContainer* settings = context.viewRecord ? context.viewRecord->GetAttributes() : nullptr;
  const std::int32_t lighting = settings ? settings->GetInt32(kLightingModeId) : 0;
  ClassLibrary* objects = context.document ? context.document->GetClassLibrary() : nullptr;
  if (lighting == 0 || !objects) {
    engine->SetAmbient(Color{0.3, 0.3, 0.3, 1.0});
    return true;
  }
  double sum[3] = {0.0, 0.0, 0.0};
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    auto* node = dynamic_cast<Node*>(objects->GetObject(i));
    // The mask drops the low byte, so a whole family of class ids passes: 0x1312 becomes 0x1300
    // and is taken, 0x1412 becomes 0x1400 and is skipped.
    if (!node || (node->GetClassId() & 0xFF00) != kLightFamily || !node->IsVisibleInEditor()) continue;
    if (lighting == 2 && !node->IsSelected()) continue;
    const DataContainer* light = node->GetLevel2Attributes();
    if (!light || light->GetInt32(kLightTypeId) != 0) continue;
    const Color& color = light->GetColor(kLightColorId);
    const double intensity = light->GetFloat64(kLightIntensityId);
    sum[0] += color.red * intensity;
    sum[1] += color.green * intensity;
    sum[2] += color.blue * intensity;
  }
  // Several lights may add up to more than 1: red 0.8 at intensity 1 plus red 0.6 at 0.5 gives
  // 1.1, set as 1.0. With no ambient light in the scene the result is black.
  engine->SetAmbient(Color{Clamped(sum[0]), Clamped(sum[1]), Clamped(sum[2]), 1.0});
  return true;
}

D3DView::D3DView(D3D11Engine* engine, Window* owner, ControlView3D* viewport, const CustomDataView* viewRecord)
    : engine(engine), owner(owner), viewport(viewport), name(viewRecord ? viewRecord->GetTitle() : String(u"Unknown")) {}

D3DView::~D3DView() {
  if (engine) engine->RemoveView(this);
}

D3DRenderEvent* D3DView::Add(D3DRenderEventCollection* collection, D3DRenderEvent* event) {
  if (!event) return nullptr;
  if (collection) return collection->Add(event);
  if (events.Add(event)) return event;
  // The list did not take the event, so nothing else owns it; it is deleted here and the caller
  // gets null.
  delete event;
  return nullptr;
}

D3DRenderEventCollection* D3DView::CreateRenderEventCollection(std::int32_t sortKey, const Vector& position) {
  // The cast holds because Add, given no collection, answers the very event it was passed or null;
  // a failed allocation goes in as null and comes back as null.
  return static_cast<D3DRenderEventCollection*>(
      Add(nullptr, new (std::nothrow) D3DRenderEventCollection(sortKey, position)));
}

void D3DView::SortEvents() {
  const double(&v)[4] = viewMatrix.m[2];
  for (std::int32_t i = 0; i < events.GetCount(); ++i) {
    D3DRenderEvent* e = events[i];
    if (!e) continue;
    const Vector& p = e->GetPosition();
    // Row 2 of the view matrix gives the depth: with the row (0, 0, 1, 5), the point (2, 3, 4, 1)
    // gets 4 + 5 = 9. DrawsBefore reads this value, so the loop must finish before the sort.
    e->SetDepth(p.x * v[0] + p.y * v[1] + p.z * v[2] + p.w * v[3]);
  }
  D3DRenderEvent** items = events.GetItems();
  if (items) std::sort(items, items + events.GetCount(), DrawsBefore);
}

}  // namespace QEL
