#pragma once
// The control whose pop-up menu or drop-down list is open, and the pop-up menu whose modal run
// is going on. Escape is taken by the keyboard routing before any window sees it, the control
// that opened the pop-up need not hold the keyboard (tool bars take no focus), and while a
// modal pop-up menu runs no key reaches the windows at all, so the routing closes the pop-up
// through here.
namespace QEL {

class Control;
class Window;

// The owner of the pop-up that just opened; it replaces any owner recorded before.
void SetOpenPopupOwner(Control* owner);
// Only when the owner is the one recorded: a pop-up that closed, or a control that goes.
void ForgetOpenPopupOwner(const Control* owner);
// The root menu of the modal run that starts (null when it has ended); answers the one
// recorded before, which a nested run puts back when it ends.
Window* SetModalPopupMenu(Window* menu);
// Ends the running modal pop-up menu, else closes the open pop-up, without a choice; false
// when none is open.
bool CloseOpenPopup();

}  // namespace QEL
