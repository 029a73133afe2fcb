/*
 * Collects pick hits in the order they are added and picks the best by distance or by depth. Hits
 * are owned here, while nodes are only pointed to. CollectNodes belongs after the last AddHit,
 * since a filled node list is not extended.
 */
#include "library/core/PickHitList.h"

#include <new>

namespace QEL {

PickResult::~PickResult() = default;

bool PickResult::AddHit(Node* node, double depth, double distance) {
  auto* hit = new (std::nothrow) PickHit;
  if (!hit) return false;
  hit->node = node;
  hit->depth = depth;
  hit->distance = distance;
  if (!hits.Add(hit)) {
    delete hit;
    return false;
  }
  return true;
}

bool PickResult::AddElementHit(Node* node, std::int32_t element, double depth, double distance) {
  if (!AddHit(node, depth, distance)) return false;
  // AddHit has just appended the hit, so it is the last one.
  PickHit* hit = hits[hits.GetCount() - 1];
  hit->element = element;
  hit->subElement = -1;
  return true;
}

PickHit* PickResult::FindNearestHit() const {
  if (hits.GetCount() == 0) return nullptr;
  PickHit* best = hits[0];
  // The strict comparison keeps the earlier of equal hits: distances 3, 1, 1 give the second hit.
  for (std::int32_t i = 1; i < hits.GetCount(); ++i)
    if (hits[i]->distance < best->distance) best = hits[i];
  return best;
}

PickHit* PickResult::FindFrontHit() const {
  if (hits.GetCount() == 0) return nullptr;
  PickHit* best = hits[0];
  for (std::int32_t i = 1; i < hits.GetCount(); ++i)
    if (hits[i]->depth < best->depth) best = hits[i];
  return best;
}

void PickResult::CollectNodes() {
  if (nodes.GetCount() > 0) return;
  for (std::int32_t i = 0; i < hits.GetCount(); ++i) {
    Node* node = hits[i]->node;
    if (!node) continue;
    bool known = false;
    // Stops at the first match; hits on A, B, A leave the list A, B.
    for (auto* entry = nodes.GetHead(); entry && !known; entry = entry->next) known = entry->value == node;
    if (!known) nodes.Add(node);
  }
}

}  // namespace QEL
