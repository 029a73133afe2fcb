#pragma once
// Relation lists come from files, so a tree may loop back on itself or list one node in
// several places. Walks up the parent chain stop at a depth no scene reaches; walks down
// through the children visit every node at most once per walk.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

class WalkDepth {
 public:
  // Far deeper than any scene is built, far shallower than the stack allows.
  static constexpr std::int32_t kLimit = 4096;

  WalkDepth() { ++depth; }
  ~WalkDepth() { --depth; }
  WalkDepth(const WalkDepth&) = delete;
  WalkDepth& operator=(const WalkDepth&) = delete;

  bool Exceeded() const { return depth > kLimit; }

 private:
  static thread_local std::int32_t depth;
};

// One per frame of a walk down the tree; the outermost frame of a kind starts a new walk,
// so walks of different kinds nested in each other do not see each other's visits.
class NodeWalk {
 public:
  explicit NodeWalk(Node::WalkKind kind);
  ~NodeWalk();
  NodeWalk(const NodeWalk&) = delete;
  NodeWalk& operator=(const NodeWalk&) = delete;

  // False when this walk has reached the node before.
  bool Enter(Node& node) const;

 private:
  Node::WalkKind kind;
};

}  // namespace QEL
