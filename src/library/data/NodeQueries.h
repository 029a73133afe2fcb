#pragma once
// What the object model asks of scene nodes, answered by the nodes themselves once the
// scene-node library has installed its answers. Without them (the object model on its own)
// the answers are read from class ids and the node group.
#include <cstdint>

namespace QEL {

class BaseClass;

struct NodeQueries {
  bool (*isRoot)(const BaseClass* object) = nullptr;
  // Modifiers, constraints and shading tags.
  bool (*isTag)(const BaseClass* object) = nullptr;
  // Belongs to a compound's generated set.
  bool (*isGenerated)(const BaseClass* object) = nullptr;
  BaseClass* (*getParent)(const BaseClass* object) = nullptr;
};

// Null restores the object model's own reading.
void SetNodeQueries(const NodeQueries* queries);
const NodeQueries* GetNodeQueries();

}  // namespace QEL
