#pragma once
// What the stored views ask of the scene, answered by the nodes: cameras, headset cameras
// and lights as view sources, any node's world position, and the current document's
// render output size. Start-up installs the answers and shut-down removes them.
#include <cstdint>

#include "library/data/CustomDataView.h"

namespace QEL {

class SceneViewQueries : public ViewSceneQueries {
 public:
  bool GetRenderOutputSize(std::int32_t& width, std::int32_t& height) override;
  // Cameras of every kind and lights; the field of view and the clip planes come clamped
  // so that the view's projection stays finite.
  bool GetViewSource(BaseClass& object, const CustomDataView& view, ViewSource& source) override;
  Vector GetWorldPosition(BaseClass& object) override;
};

void InstallSceneViewQueries();
void ClearSceneViewQueries();

}  // namespace QEL
