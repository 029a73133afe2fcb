#include "library/d3d/d3d11/D3DView.h"

#include <algorithm>
#include <new>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/data/CustomDataView.h"

namespace QEL {

namespace {

// The draw order of two top-level events.
bool DrawsBefore(const D3DRenderEvent* a, const D3DRenderEvent* b) {
  if (!a || !b) return a && !b;
  if (a->GetSortKey() != b->GetSortKey()) return a->GetSortKey() < b->GetSortKey();
  // Blending needs what lies behind drawn first.
  if (a->GetSortKey() == D3DRenderEvent::SortTransparent) return a->GetDepth() > b->GetDepth();
  return a->GetDepth() < b->GetDepth();
}

}  // namespace

D3DView::D3DView(D3D11Engine* engine, Window* owner, ControlView3D* viewport, const CustomDataView* viewRecord)
    : engine(engine), owner(owner), viewport(viewport), name(viewRecord ? viewRecord->GetTitle() : String(u"Unknown")) {}

D3DView::~D3DView() {
  if (engine) engine->RemoveView(this);
}

D3DRenderEvent* D3DView::Add(D3DRenderEventCollection* collection, D3DRenderEvent* event) {
  if (!event) return nullptr;
  if (collection) return collection->Add(event);
  if (events.Add(event)) return event;
  delete event;
  return nullptr;
}

D3DRenderEventCollection* D3DView::CreateRenderEventCollection(std::int32_t sortKey, const Vector& position) {
  return static_cast<D3DRenderEventCollection*>(
      Add(nullptr, new (std::nothrow) D3DRenderEventCollection(sortKey, position)));
}

void D3DView::SortEvents() {
  const double(&v)[4] = viewMatrix.m[2];
  for (std::int32_t i = 0; i < events.GetCount(); ++i) {
    D3DRenderEvent* e = events[i];
    if (!e) continue;
    const Vector& p = e->GetPosition();
    e->SetDepth(p.x * v[0] + p.y * v[1] + p.z * v[2] + p.w * v[3]);
  }
  D3DRenderEvent** items = events.GetItems();
  if (items) std::sort(items, items + events.GetCount(), DrawsBefore);
}

}  // namespace QEL
