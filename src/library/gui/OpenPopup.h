#pragma once
// The control whose pop-up menu or drop-down list is open. Escape is taken by the keyboard
// routing before any window sees it, and the control that opened the pop-up need not hold
// the keyboard (tool bars take no focus), so the routing closes the pop-up through here.
namespace QEL {

class Control;

// The owner of the pop-up that just opened; it replaces any owner recorded before.
void SetOpenPopupOwner(Control* owner);
// Only when the owner is the one recorded: a pop-up that closed, or a control that goes.
void ForgetOpenPopupOwner(const Control* owner);
// Closes the open pop-up without a choice; false when none is open.
bool CloseOpenPopup();

}  // namespace QEL
