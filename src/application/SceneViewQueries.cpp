/*
 * Answers a view's questions about the scene: the render output size, the camera or light to look
 * through, and an object's world position. Each answer is worked out on request from the current
 * document or the given object, through one shared instance that is registered on install and
 * replaced by null on clear.
 */
#include "application/SceneViewQueries.h"

#include "application/RenderProperties.h"
#include "library/core/ClassIds.h"
#include "library/core/ProgramServices.h"
#include "library/nodes/Node.h"
#include "library/nodes/objects/NodeSymbols.h"

namespace QEL {

namespace {

SceneViewQueries queries;

}  // namespace

bool SceneViewQueries::GetRenderOutputSize(std::int32_t& width, std::int32_t& height) {
  // Without this check the getters would supply their default size even with no document.
  if (!Services().GetCurrentDocument()) return false;
  width = RenderProperties::GetOutputWidth();
  height = RenderProperties::GetOutputHeight();
  return true;
}

bool SceneViewQueries::GetViewSource(BaseClass& object, const CustomDataView& view, ViewSource& source) {
  const std::int32_t classId = object.GetClassId();
  // Only cameras and lights can be looked through; for other objects the source stays untouched.
  if (!IsClassIdOfKind(classId, ClassId::NodeCamera, ClassIdMask::SubFamily) &&
      !IsClassIdOfKind(classId, ClassId::NodeLight, ClassIdMask::SubFamily)) {
    return false;
  }
  Node* node = Node::FromObject(&object);
  if (!node) return false;
  source.direction = node->GetViewDirection();
  source.up = node->GetViewUp();
  source.viewMatrix = node->GetViewMatrix(&view);
  source.nearPlane = node->GetNearPlane();
  source.farPlane = node->GetFarPlane();
  // Adjusts the copies in the source, not the node's own planes.
  NodeSymbols::SafeClipPlanes(source.nearPlane, source.farPlane);
  source.fieldOfView = NodeSymbols::SafeFieldOfView(node->GetFieldOfView());
  return true;
}

Vector SceneViewQueries::GetWorldPosition(BaseClass& object) {
  const Node* node = Node::FromObject(&object);
  return node ? node->GetWorldPosition() : Vector{0.0, 0.0, 0.0, 1.0};
}

void InstallSceneViewQueries() { SetViewSceneQueries(&queries); }

void ClearSceneViewQueries() { SetViewSceneQueries(nullptr); }

}  // namespace QEL
