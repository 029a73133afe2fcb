/*
 * Answers questions about virtual keys by plain lookup, without state of its own. The caller
 * passes a table of 256 key states, where the top bit of an entry means the key is down and the
 * low bit of the Caps Lock entry means it is on. The message queue uses the results to build key
 * messages and their characters.
 */
#include "platform/win32/ui/KeyMap.h"

#include "platform/win32/ui/Messages.h"

using namespace WindowLayer;

namespace {

// A key that ignores Shift carries the same character twice.
struct PunctuationKey {
  int key;
  char plain;
  char shifted;
};

constexpr PunctuationKey kPunctuation[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},    {VK_OEM_102, '\\', '|'},
    {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},      {VK_SUBTRACT, '-', '-'},  {VK_DECIMAL, '.', '.'},
    {VK_DIVIDE, '/', '/'},    {VK_SPACE, ' ', ' '},    {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},
    {VK_TAB, '\t', '\t'},     {VK_ESCAPE, 27, 27},
};

bool Down(const BYTE keys[256], int key) { return (keys[key] & 0x80) != 0; }

}  // namespace

WCHAR WindowLayer::CharacterForKey(int key, const BYTE keys[256]) {
  bool shift = Down(keys, VK_SHIFT) || Down(keys, VK_LSHIFT) || Down(keys, VK_RSHIFT);
  bool control = Down(keys, VK_CONTROL) || Down(keys, VK_LCONTROL) || Down(keys, VK_RCONTROL);
  bool alt = Down(keys, VK_MENU) || Down(keys, VK_LMENU) || Down(keys, VK_RMENU);
  bool caps = (keys[VK_CAPITAL] & 1) != 0;
  if (key >= 'A' && key <= 'Z') {
    // Ctrl+A gives 1 and Ctrl+Z gives 26, whatever Shift and Caps Lock say. With Alt held as well,
    // the key gives its letter.
    if (control && !alt) return static_cast<WCHAR>(key - 'A' + 1);
    // Shift and Caps Lock cancel each other out; adding 32 turns 'A' (65) into 'a' (97).
    return static_cast<WCHAR>(shift != caps ? key : key + 32);
  }
  // Past the letters, Ctrl suppresses the character of each remaining key, Enter and Tab included.
  if (control) return 0;
  if (key >= '0' && key <= '9') {
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    // The string is indexed by the digit: Shift+2 reads entry 2, '@'. Caps Lock plays no part.
    return static_cast<WCHAR>(shift ? kShiftedDigits[key - '0'] : key);
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<WCHAR>('0' + key - VK_NUMPAD0);
  for (const auto& entry : kPunctuation)
    if (entry.key == key) return static_cast<WCHAR>(shift ? entry.shifted : entry.plain);
  return 0;
}

int WindowLayer::GenericKey(int key) {
  switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return key;
  }
}

// Tells the right Ctrl and Alt from the left ones after GenericKey has merged them. Right Shift is
// not listed, as its scan code already differs from the left one.
bool WindowLayer::IsExtendedKey(int key) {
  switch (key) {
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS: return true;
    default: return false;
  }
}

// Both Ctrl keys share a code, as do both Alt keys; a key outside the list gives 0.
UINT WindowLayer::ScanCodeOfKey(int key) {
  switch (key) {
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: return 0x1D;
    case VK_SHIFT:
    case VK_LSHIFT: return 0x2A;
    case VK_RSHIFT: return 0x36;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: return 0x38;
    case VK_SPACE: return 0x39;
    default: return 0;
  }
}
