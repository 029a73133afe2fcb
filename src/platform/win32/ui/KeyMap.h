#pragma once
// Virtual keys as the keyboard makes them: the character a key gives on a US layout, and the codes a
// key message carries.
#include "platform/win32/Types.h"

namespace WindowLayer {

// The character of a key under the given key state (Shift, Ctrl, Caps Lock), or 0 when it makes none.
WCHAR CharacterForKey(int virtualKey, const BYTE keys[256]);
// The code a key message reports: VK_SHIFT for either Shift key, and so on.
int GenericKey(int virtualKey);
bool IsExtendedKey(int virtualKey);
UINT ScanCodeOfKey(int virtualKey);

}  // namespace WindowLayer
