#pragma once
// The application's windows of the main frame's layout, made by class id in place of the
// layout's plain ones.
namespace QEL {

void RegisterLayoutWindowMakers();

}  // namespace QEL
