/*
 * Runs a group of render events as one event, in the order they were added.
 */
#include "library/d3d/d3d11/D3DRenderEvent.h"

namespace QEL {

D3DRenderEventCollection::D3DRenderEventCollection(std::int32_t key, const Vector& at) {
  SetSortKey(key);
  SetPosition(at);
}

bool D3DRenderEventCollection::Execute(RenderContext& context) {
  bool all = true;
  for (std::int32_t i = 0; i < items.GetCount(); ++i)
    if (!items[i]->Execute(context)) all = false;
  return all;
}

D3DRenderEvent* D3DRenderEventCollection::Add(D3DRenderEvent* event) {
  if (!event) return nullptr;
  // From here the collection owns the event, so after a null answer the caller must not use it
  // again.
  if (items.Add(event)) return event;
  delete event;
  return nullptr;
}

}  // namespace QEL
