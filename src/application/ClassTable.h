#pragma once
// The class table: every class that can be made by class id (scene nodes, tools, textures,
// materials) with its names, class id, command id, factory and template callback.
#include <cstdint>

namespace QEL {

// Registers the Document template and then every class in the table's order. Called once at
// start-up; the core object clears the registry at shut-down.
void RegisterAllClasses();

}  // namespace QEL
