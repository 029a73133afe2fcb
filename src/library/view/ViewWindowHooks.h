#pragma once
// Lets the view windows of the window system host 3D views of this library.

namespace QEL {

void InstallViewWindowHooks();

}  // namespace QEL
