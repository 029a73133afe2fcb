#pragma once
// Lets the renderer's swap chains present to windows: their X11 window, or their back buffer on the
// virtual screen. Installed once at start-up, before the first swap chain is made.
void InstallWindowSurfaceProvider();
