#include "library/view/ControlView3D.h"

namespace QEL {

bool ControlView3D::ShowNodeAxes() const { return false; }
bool ControlView3D::ShowJoints() const { return true; }
bool ControlView3D::ShowConstraints() const { return true; }
bool ControlView3D::ShowCameras() const { return true; }
bool ControlView3D::ShowLights() const { return true; }
bool ControlView3D::ShowHandles() const { return true; }
bool ControlView3D::IsHeadsetPass() const { return false; }

}  // namespace QEL
