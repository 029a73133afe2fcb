/*
 * Translates between the program's key codes and Windows virtual keys, routes key presses and
 * tracks the focused window. A press is tried as Escape, then by the focused window, then as a
 * shortcut, whose command goes to the last active view or to the open window of the shortcut's
 * context. SetFocusWindow maintains the pointers this routing reads, and ForgetWindow clears them
 * for a window that must no longer be reached.
 */
#include "application/KeyboardManager.h"

#include "application/Library.h"
#include "application/Shortcut.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/Window.h"
#include "platform/win32/ui/User.h"

namespace QEL {

namespace {

// A row's position is its key code, so inserting or moving a row renumbers the keys behind it. Row
// 0 stands for no key.
struct KeyRow {
  std::int32_t virtualKey;
  const char16_t* name;
};

// Indexed by own code.
constexpr KeyRow kKeyTable[kKeyCodeCount] = {
    {-1, u" "},         {16, u"Shift"},     {17, u"Control"},   {27, u"Escape"},    {13, u"Return"},
    {8, u"Backspace"},  {9, u"Tab"},        {32, u"Space"},     {33, u"PageUp"},    {34, u"PageDown"},
    {35, u"End"},       {36, u"Home"},      {37, u"Left"},      {38, u"Up"},        {39, u"Right"},
    {40, u"Down"},      {45, u"Insert"},    {46, u"Delete"},    {48, u"0"},         {49, u"1"},
    {50, u"2"},         {51, u"3"},         {52, u"4"},         {53, u"5"},         {54, u"6"},
    {55, u"7"},         {56, u"8"},         {57, u"9"},         {65, u"A"},         {66, u"B"},
    {67, u"C"},         {68, u"D"},         {69, u"E"},         {70, u"F"},         {71, u"G"},
    {72, u"H"},         {73, u"I"},         {74, u"J"},         {75, u"K"},         {76, u"L"},
    {77, u"M"},         {78, u"N"},         {79, u"O"},         {80, u"P"},         {81, u"Q"},
    {82, u"R"},         {83, u"S"},         {84, u"T"},         {85, u"U"},         {86, u"V"},
    {87, u"W"},         {88, u"X"},         {89, u"Y"},         {90, u"Z"},         {96, u"NumPad 0"},
    {97, u"NumPad 1"},  {98, u"NumPad 2"},  {99, u"NumPad 3"},  {100, u"NumPad 4"}, {101, u"NumPad 5"},
    {102, u"NumPad 6"}, {103, u"NumPad 7"}, {104, u"NumPad 8"}, {105, u"NumPad 9"}, {106, u"Grey *"},
    {107, u"Grey +"},   {109, u"Grey -"},   {110, u"Grey ."},   {111, u"Grey /"},   {112, u"F1"},
    {113, u"F2"},       {114, u"F3"},       {115, u"F4"},       {116, u"F5"},       {117, u"F6"},
    {118, u"F7"},       {119, u"F8"},       {120, u"F9"},       {121, u"F10"},      {122, u"F11"},
    {123, u"F12"},      {186, u";"},        {187, u"+"},        {188, u","},        {189, u"-"},
    {190, u"."},        {191, u"/"},        {192, u"`"},        {219, u"["},        {220, u"\\"},
    {221, u"]"},        {222, u"'"},
};

// The named codes of the header stand where the table has their keys.
static_assert(kKeyTable[kKeySpace].virtualKey == 32 && kKeyTable[kKeyDelete].virtualKey == 46);
// Checking both ends of the run from 0 to Z catches a row lost or added between them.
static_assert(kKeyTable[KeyCodeOf('0')].virtualKey == '0' && kKeyTable[KeyCodeOf('Z')].virtualKey == 'Z');
static_assert(kKeyTable[KeyCodeOfF(1)].virtualKey == 112 && kKeyTable[kKeySemicolon].virtualKey == 186);
static_assert(kKeyTable[kKeyPeriod].virtualKey == 190 && kKeyTable[kKeyApostrophe].virtualKey == 222);

// The context of the 3D view windows: its commands go to the last active view.
constexpr std::int32_t kViewContext = 17;

// The high bit of GetKeyState tells that the key is down; the low bit is only the toggle state,
// hence the mask.
bool IsKeyDown(int left, int right) {
  return (GetKeyState(left) & 0x8000) != 0 || (GetKeyState(right) & 0x8000) != 0;
}

// Alt is not among them, and the key table has no row for it either.
bool IsModifier(std::int32_t keyCode) { return keyCode == kKeyShift || keyCode == kKeyControl; }

}  // namespace

std::int32_t GetVirtualKey(std::int32_t keyCode) {
  if (keyCode < 1 || keyCode >= kKeyCodeCount) return -1;
  return kKeyTable[keyCode].virtualKey;
}

String GetKeyName(std::int32_t keyCode) {
  if (keyCode < 1 || keyCode >= kKeyCodeCount) return kKeyTable[0].name;
  return kKeyTable[keyCode].name;
}

// Searches from row 1, so the -1 of row 0 is never matched. Virtual key 13 gives code 4; one
// without a row, such as 18, gives 0.
std::int32_t GetKeyCode(std::int32_t virtualKey) {
  for (std::int32_t code = 1; code < kKeyCodeCount; ++code) {
    if (kKeyTable[code].virtualKey == virtualKey) return code;
  }
  return 0;
}

bool IsShiftKeyDown() { return IsKeyDown(VK_LSHIFT, VK_RSHIFT); }

bool IsControlKeyDown() { return IsKeyDown(VK_LCONTROL, VK_RCONTROL); }

bool IsMenuKeyDown() { return IsKeyDown(VK_LMENU, VK_RMENU); }

// Answers false for Shift and Control and true for all other keys, whether or not anything reacted
// to them.
bool KeyboardManager::OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended) {
  if (keyCode == kKeyEscape) {
    library.EndDocking();
    // Every menu and drop-down list a user knows closes on Escape; the control that opened
    // it may not hold the keyboard.
    CloseOpenPopup();
    return true;
  }
  // A window that handles the key ends the routing here, so its own keys take precedence over
  // shortcuts.
  if (focusWindow && focusWindow->OnKeyDown(keyCode, character, extended)) return !IsModifier(keyCode);
  if (IsModifier(keyCode)) return false;

  const bool ctrl = IsControlKeyDown();
  const bool alt = IsMenuKeyDown();
  const bool shift = IsShiftKeyDown();
  const std::int32_t context = focusWindow ? focusWindow->GetWindowId() : -1;
  const Shortcut* shortcut = FindShortcut(context, keyCode, ctrl, alt, shift);
  if (!shortcut) return true;
  // The target follows the context of the shortcut found, not that of the focused window. Without
  // a target the command is dropped.
  Window* target = shortcut->GetContext() == kViewContext ? library.lastActiveView
                                                           : FindOpenWindowByContext(shortcut->GetContext());
  if (target) target->OnWindowCommand(shortcut->GetCommand());
  return true;
}

bool KeyboardManager::SetFocusWindow(Window* window) {
  if (window == focusWindow) return false;
  // Stays null while the OnFocusLost calls below run and is set only after them.
  previousFocusWindow = nullptr;
  if (window && window->GetClassId() == Window::kViewClassId && window != library.lastActiveView) {
    Window* former = library.lastActiveView;
    library.lastActiveView = window;
    // A former view that also has the focus is left to the next call, so it is told once. With
    // view A active and tool window T focused, a change to view B notifies A, then T, and then B
    // of its gain.
    if (former && former != focusWindow) former->OnFocusLost();
  }
  if (focusWindow) focusWindow->OnFocusLost();
  previousFocusWindow = focusWindow;
  // Set before OnFocusGot, so the window already finds itself focused there, whereas OnFocusLost
  // still sees the old state.
  focusWindow = window;
  if (window) window->OnFocusGot();
  return true;
}

// Compares addresses only and calls nothing on the window.
void KeyboardManager::ForgetWindow(const Window* window) {
  if (focusWindow == window) focusWindow = nullptr;
  if (previousFocusWindow == window) previousFocusWindow = nullptr;
  if (library.lastActiveView == window) library.lastActiveView = nullptr;
}

}  // namespace QEL
