/*
 * Keeps one copy of the view hooks, whose pointers stay null until set.
 */
#include "library/gui/ViewWindowHooks.h"

namespace QEL {

namespace {

ViewWindowHooks installed;

}  // namespace

void SetViewWindowHooks(const ViewWindowHooks& hooks) { installed = hooks; }

const ViewWindowHooks& GetViewWindowHooks() { return installed; }

}  // namespace QEL
