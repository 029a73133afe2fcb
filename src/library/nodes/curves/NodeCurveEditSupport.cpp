/*
 * Null-tolerant lookups for the editable curve: a missing group, attribute, document or tool gives
 * the identity or false instead of a failure, and a fragment's own interpolation overrides the
 * node's.
 */
#include "library/nodes/curves/NodeCurveEditSupport.h"

#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"
#include "library/tools/Tool.h"

namespace QEL {

Matrix WorldMatrixOf(const Node& node) {
  const DataContainer* group = node.GetNodeGroup();
  const Data* value = group ? group->Find(Node::kWorldMatrixId) : nullptr;
  // The kind is checked before GetMatrix, so a value of another type under this id also yields the
  // identity.
  return value && value->GetKind() == DataKindMatrix ? group->GetMatrix(Node::kWorldMatrixId) : Matrix::Identity();
}

std::int32_t EffectiveInterpolation(const CurveFragment& fragment, const CurveNodeSettings& settings) {
  return fragment.interpolation == CurveFragment::FromNode ? settings.interpolation : fragment.interpolation;
}

bool CurrentToolIs(Document* document, std::int32_t toolClassId) {
  ManagerTool* tools = document ? document->GetToolManager() : nullptr;
  const Tool* tool = tools ? tools->GetCurrentTool() : nullptr;
  return tool && tool->GetClassId() == toolClassId;
}

}  // namespace QEL
