#pragma once
// The application's tool bars and managers of the main frame's layout, made by class id;
// without them the layout has only its views.
namespace QEL {

void RegisterLayoutWindowMakers();

}  // namespace QEL
