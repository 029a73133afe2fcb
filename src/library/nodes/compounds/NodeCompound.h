#pragma once
// Base of the nodes whose visible content is a set of copies they make themselves: the
// copies are generated nodes of the compound, rebuilt from a source during its own
// evaluation. The compound draws and picks only its copies; its children are the inputs a
// user drops under it. Every state lives in attributes.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

class NodeCompound : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1B00;
  // The source of the instance and the arrays.
  static constexpr std::int32_t kSourceObjectId = 16;

  // The factory of class id 0x1B00; null when allocation fails.
  static BaseClass* NewObject();
  // The class has no template of its own: the callback only answers true.
  static bool BuildAttributeTemplate();

  NodeCompound() = default;
  // The store replaces an object by deleting it, without Destroy: the generated nodes that
  // name the compound as their parent go with it all the same, unless the store is closing
  // and deletes every object itself.
  ~NodeCompound() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;

  void CollectDependencies() override;
  // 1 adds 2 (the source changed: rebuild), 4 adds 1 (the source moved: re-place).
  void OnDependencyChanged(std::int32_t changeFlags) override;
  // The compound's own attributes only re-place the copies; a changed source entry
  // rebuilds them, since the copies are of the source it named.
  void InvalidateAttribute(std::int32_t attributeId) override;
  // A moved compound moves its copies.
  void SetChangeFlags(std::int32_t mask) override;

  bool IsGeometryAnimated() override;
  // A child added, removed or moved may bind another source: the copies are rebuilt.
  void OnChildAdded(Node* child) override;
  void OnChildRemoved(Node* child) override;
  void OnChildMoved(Node* child) override;
  void EvaluateGeometry(bool rebuild) override;
  void RequestRegenerate(bool rebuild) override;
  bool IsCompound() const override;
  bool AcceptsChild(Node* node) override;
  // Sums over the copies.
  std::int32_t GetStatisticCount() override;
  std::int32_t GetVertexCount() override;
  std::int32_t GetFaceCount() override;
  std::int32_t GetEdgeCount() override;
  // Replaces the compound by a group of its copies under the same object id and returns
  // the group; the compound itself when the group cannot be made.
  Node* MakeEditable(HistoryCommand* command) override;
  bool Draw(ControlView3D* view) override;
  // Every hit on a copy becomes a hit on the compound.
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The compound depends on the node and its whole subtree.
  virtual void AddSourceDependencies(Node* node);
  // The node the compound copies; null here.
  virtual Node* GetSourceObject();

 protected:
  // The panel head: name, visibility, the X-Form rows and the source list. Null when out of
  // memory.
  Dialog* BuildPanelHead(Window* window, Control* parent);
};

}  // namespace QEL
