/*
 * Builds a balanced tree over points by median selection and collects the nodes within a radius.
 * Points are added first, then Build links them inside their own array, and queries walk those
 * links from the root. Adding a node afterwards may move the array and leave the links dangling.
 */
#include "library/geometry/KdPointTree.h"

#include <utility>

namespace QEL {

namespace {

double Coordinate(const KdNode& node, std::int32_t axis) {
  return axis == 0 ? node.position.x : axis == 1 ? node.position.y : node.position.z;
}

template <std::int32_t axis>
double Coordinate(const KdNode& node) {
  if constexpr (axis == 0) return node.position.x;
  if constexpr (axis == 1) return node.position.y;
  return node.position.z;
}

// Leaves the k-th smallest at k, no larger ones before it and no smaller ones after it
// (selection with median-of-three partitioning).
template <std::int32_t axis>
void SelectOn(KdNode* a, std::int32_t n, std::int32_t k) {
  std::int32_t l = 0;
  std::int32_t ir = n - 1;
  for (;;) {
    if (ir <= l + 1) {
      if (ir == l + 1 && Coordinate<axis>(a[ir]) < Coordinate<axis>(a[l])) std::swap(a[l], a[ir]);
      return;
    }
    const std::int32_t mid = (l + ir) >> 1;
    std::swap(a[mid], a[l + 1]);
    // These three swaps order a[l] <= a[l + 1] <= a[ir]. The outer two then stop the scans below,
    // which have no bounds check of their own.
    if (Coordinate<axis>(a[l]) > Coordinate<axis>(a[ir])) std::swap(a[l], a[ir]);
    if (Coordinate<axis>(a[l + 1]) > Coordinate<axis>(a[ir])) std::swap(a[l + 1], a[ir]);
    if (Coordinate<axis>(a[l]) > Coordinate<axis>(a[l + 1])) std::swap(a[l], a[l + 1]);
    std::int32_t i = l + 1;
    std::int32_t j = ir;
    const KdNode pivot = a[l + 1];
    const double value = Coordinate<axis>(pivot);
    for (;;) {
      do ++i;
      while (Coordinate<axis>(a[i]) < value);
      do --j;
      while (Coordinate<axis>(a[j]) > value);
      if (j < i) break;
      std::swap(a[i], a[j]);
    }
    a[l + 1] = a[j];
    a[j] = pivot;
    // Keeps the part that contains k. When j equals k both ends move past each other and the loop
    // finishes.
    if (j >= k) ir = j - 1;
    if (j <= k) l = i;
  }
}

void Select(KdNode* a, std::int32_t n, std::int32_t k, std::int32_t axis) {
  if (axis == 0) {
    SelectOn<0>(a, n, k);
  } else if (axis == 1) {
    SelectOn<1>(a, n, k);
  } else {
    SelectOn<2>(a, n, k);
  }
}

}  // namespace

bool KdPointTree::Add(const Vector& position, std::int32_t index) {
  KdNode node;
  node.position = position;
  node.index = index;
  return nodes.Add(node);
}

// The nodes are selected in place: a median keeps its slot once its range is split, so the
// children found in the two halves stay where they are.
KdNode* KdPointTree::BuildRange(KdNode* items, std::int32_t count, std::int32_t axis) {
  if (count == 0) return nullptr;
  if (count == 1) {
    items[0].axis = axis;
    // Clears links that an earlier build may have left.
    items[0].left = items[0].right = nullptr;
    return items;
  }
  // Six nodes give k = 2, with two nodes to the left and three to the right, so the recursion
  // depth stays logarithmic.
  const std::int32_t k = (count - 1) / 2;
  Select(items, count, k, axis);
  KdNode* median = items + k;
  median->axis = axis;
  const std::int32_t next = (axis + 1) % 3;
  median->left = BuildRange(items, k, next);
  median->right = BuildRange(items + k + 1, count - k - 1, next);
  return median;
}

bool KdPointTree::Build() {
  root = nullptr;
  const std::int32_t n = nodes.GetCount();
  if (n == 0) return true;
  root = BuildRange(nodes.GetItems(), n, 0);
  return true;
}

void KdPointTree::QueryRadius(const KdNode* node, KdQuery& query) const {
  while (node) {
    const double q = node->axis == 0 ? query.point.x : node->axis == 1 ? query.point.y : query.point.z;
    const double d = q - Coordinate(*node, node->axis);
    // Nodes equal to the median on this axis can lie on either side; with d = 0 the far side is
    // still searched for a positive radius.
    const KdNode* nearSide = d > 0 ? node->right : node->left;
    const KdNode* farSide = d > 0 ? node->left : node->right;
    QueryRadius(nearSide, query);
    // This node and the far side are at least |d| away. With radiusSquared 4 and d = 2 nothing
    // there can be strictly closer.
    if (query.radiusSquared <= d * d) return;
    const double dx = query.point.x - node->position.x;
    const double dy = query.point.y - node->position.y;
    const double dz = query.point.z - node->position.z;
    if (dx * dx + dy * dy + dz * dz < query.radiusSquared) query.results.Add(const_cast<KdNode*>(node));
    node = farSide;
  }
}

}  // namespace QEL
