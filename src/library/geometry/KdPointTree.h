#pragma once
// Point KD-tree over mesh positions: which points lie strictly within a radius of a point.
// Nodes live in one array that must not grow once the tree is built.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Vector.h"
#include "library/geometry/MeshArray.h"

namespace QEL {

struct KdNode {
  Vector position;
  std::int32_t index = 0;
  std::int32_t axis = 0;
  KdNode* left = nullptr;
  KdNode* right = nullptr;
};

// The result list keeps its storage between queries: empty it with results.Resize(0).
struct KdQuery {
  Vector point;
  double radiusSquared = 0.0;
  MeshArray<KdNode*> results;
};

class KdPointTree {
 public:
  KdPointTree() = default;
  KdPointTree(const KdPointTree&) = delete;
  KdPointTree& operator=(const KdPointTree&) = delete;

  bool Reserve(std::int32_t n) { return nodes.Reserve(n < 16 ? 16 : n); }
  bool Add(const Vector& position, std::int32_t index);
  // Medians by selection, splitting on x, y, z in turn.
  bool Build();
  // Appends every node of the subtree strictly closer than the radius.
  void QueryRadius(const KdNode* node, KdQuery& query) const;
  void Query(KdQuery& query) const { QueryRadius(root, query); }

  const KdNode* GetRoot() const { return root; }
  std::int32_t GetCount() const { return nodes.GetCount(); }

 private:
  KdNode* BuildRange(KdNode* items, std::int32_t count, std::int32_t axis);

  Array<KdNode> nodes;
  KdNode* root = nullptr;
};

}  // namespace QEL
