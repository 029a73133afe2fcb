#pragma once
// The 3D views as the view windows of the window system host them.

namespace QEL {

class ViewWindowServices;

const ViewWindowServices& GetControlView3DHosting();

}  // namespace QEL
