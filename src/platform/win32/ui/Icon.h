#pragma once
// The layer's side of icons made from pixels: the screen is told a window's big icon.
namespace WindowLayer {

struct UiWindow;

// Hands the window's big icon to the screen; an icon the layer did not make (a resource id from
// LoadIconW) shows as none.
void ShowWindowIcon(UiWindow* window);

}  // namespace WindowLayer
