#pragma once
// Lets the renderer's swap chains present to windows: their X11 window, or their back buffer on the
// virtual screen. Installed once at start-up, before the first device is made: it also hands the
// window layer's X11 display to the renderer, so that devices draw on that display.
void InstallWindowSurfaceProvider();
// Swap chains made afterwards find no window and devices no display.
void RemoveWindowSurfaceProvider();
