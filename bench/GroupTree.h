#pragma once
// A scene of many group nodes for the benchmarks: a tree three wide, about ten deep at
// 100,000 nodes, below the document's root.
#include <cstdint>
#include <vector>

#include "application/DocumentScene.h"
#include "library/core/Vector.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"

namespace bench {

// Made in an empty document and moved over: a new object's unique name is looked up among
// the objects of its document one by one, which would make building the scene quadratic.
template <typename T>
T* Adopt(T* object, QEL::DocumentScene& document) {
  object->SetDocument(&document, object->GetAttributeTree());
  document.GetClassLibrary()->AddObject(object, nullptr);
  return object;
}

inline void AddGroupTree(QEL::DocumentScene& document, QEL::Node* root, std::int64_t nodes) {
  constexpr std::int64_t kChildrenPerGroup = 3;
  QEL::DocumentScene maker(QEL::DocumentScene::kUser);
  maker.GetClassLibrary()->SetNextObjectId(document.GetClassLibrary()->GetNextObjectId());
  std::vector<QEL::Node*> created{root};
  created.reserve(static_cast<std::size_t>(nodes) + 1);
  for (std::int64_t i = 1; i <= nodes; ++i) {
    QEL::Node* group = Adopt(QEL::NodeGroup::Create(&maker), document);
    group->GetXFormAttributes()->SetVector(QEL::Node::kTranslationId, QEL::Vector{1.0, 0.5 * (i % 7), 0.0, 0.0});
    QEL::Node::AddChild(created[static_cast<std::size_t>((i - 1) / kChildrenPerGroup)], group, nullptr);
    created.push_back(group);
  }
  document.GetClassLibrary()->SetNextObjectId(maker.GetClassLibrary()->GetNextObjectId());
  document.FinishSceneEdit();
}

}  // namespace bench
