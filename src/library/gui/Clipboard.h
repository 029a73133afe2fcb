#pragma once
// The system clipboard as Unicode text.
#include "library/core/String.h"

struct HWND__;

namespace QEL {

// Nothing happens when the clipboard does not open; the owner may be null.
void SetClipboardUnicodeText(const String& text, HWND__* owner);
// Empty when the clipboard holds no text, does not open or the text cannot be read; up to
// the first NUL.
String GetClipboardUnicodeText();
bool IsClipboardUnicodeTextAvailable();

}  // namespace QEL
