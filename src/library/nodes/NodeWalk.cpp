#include "library/nodes/NodeWalk.h"

namespace QEL {

namespace {

struct WalkState {
  std::uint32_t current = 0;
  std::int32_t frames = 0;
};

thread_local WalkState walks[Node::kWalkKinds];

}  // namespace

thread_local std::int32_t WalkDepth::depth = 0;

NodeWalk::NodeWalk(Node::WalkKind walkKind) : kind(walkKind) {
  WalkState& state = walks[kind];
  // Stamp 0 is what a new node holds, so the count skips it when it wraps.
  if (state.frames++ == 0 && ++state.current == 0) state.current = 1;
}

NodeWalk::~NodeWalk() { --walks[kind].frames; }

bool NodeWalk::Enter(Node& node) const {
  std::uint32_t& stamp = node.walkStamps[kind];
  if (stamp == walks[kind].current) return false;
  stamp = walks[kind].current;
  return true;
}

}  // namespace QEL
