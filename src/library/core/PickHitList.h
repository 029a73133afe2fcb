#pragma once
// The result of picking in a 3-D view: one hit per node (or element of a node) under the
// pick point, with its depth along the view axis (smaller is nearer) and its distance from
// the pick point in the view plane (0 for a surface the pick ray hits).
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/List.h"

namespace QEL {

class Node;

struct PickHit {
  Node* node = nullptr;
  // -1 for the whole node, else the index of the picked vertex, edge or face.
  std::int32_t element = -1;
  std::int32_t subElement = 0;
  std::int32_t flag = 0;
  double depth = 0.0;
  double distance = 0.0;
};

class PickResult {
 public:
  PickResult() = default;
  PickResult(const PickResult&) = delete;
  PickResult& operator=(const PickResult&) = delete;
  // Deletes the hits; the nodes belong to their document.
  ~PickResult();

  // False, and nothing added, when the hit cannot be stored.
  bool AddHit(Node* node, double depth, double distance);
  // A hit on one vertex, edge or face of the node, with sub-element -1 and flag 0.
  bool AddElementHit(Node* node, std::int32_t element, double depth, double distance);
  // Ties, and a NaN measure in the first hit, go to the hit added first; null when empty.
  PickHit* FindNearestHit() const;
  PickHit* FindFrontHit() const;
  // Fills the node list once: the distinct non-null nodes of the hits in hit order.
  void CollectNodes();

  const ArrayPtr<PickHit>& GetHits() const { return hits; }
  const List<Node*>& GetNodes() const { return nodes; }

 private:
  ArrayPtr<PickHit> hits;
  List<Node*> nodes;
};

}  // namespace QEL
