#pragma once
// What the object model asks of scene nodes. The scene nodes answer for themselves once the
// core object has attached their answers; without them (the object model on its own) the
// answers are read from class ids and the node group, and a merge leaves its group where it
// was added.
#include <cstdint>

namespace QEL {

class BaseClass;

class NodeQueries {
 public:
  virtual bool IsRoot(const BaseClass* object) const;
  // Modifiers, constraints and shading tags.
  virtual bool IsTag(const BaseClass* object) const;
  // Belongs to a compound's generated set.
  virtual bool IsGenerated(const BaseClass* object) const;
  virtual BaseClass* GetParent(const BaseClass* object) const;
  // A merge's new group goes under the scene root.
  virtual void AttachMergeGroup(BaseClass* root, BaseClass* group) const;

 protected:
  NodeQueries() = default;
  NodeQueries(const NodeQueries&) = default;
  NodeQueries& operator=(const NodeQueries&) = default;
  ~NodeQueries() = default;
};

// The attached answers, or the object model's own reading.
const NodeQueries& GetNodeQueries();
// Null detaches. Answers the queries attached until then.
const NodeQueries* AttachNodeQueries(const NodeQueries* queries);

}  // namespace QEL
