#pragma once
// A modal box that offers a few named choices and Cancel, drawn like the layer's message box. It stands
// in for the small option dialogs of other layers (the video compressor choice).
#include <string>
#include <vector>

#include "platform/win32/ui/User.h"

// The index of the chosen entry of `choices`, or -1 when the box is cancelled, closed or cannot be shown.
// Enter takes `defaultChoice`; a choice's first letter takes it at once.
int ChoiceBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, const std::vector<std::u16string>& choices,
               int defaultChoice);
