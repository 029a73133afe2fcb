#pragma once
// The attribute group a material or texture class adds to its object at initialisation.
#include <cstdint>

namespace QEL {

class BaseClass;

// The class's template as the object's second-level group; an empty group while the class
// has no template. False when the group cannot be made or stored.
bool AddSecondLevelGroup(BaseClass& object, std::int32_t classId);

}  // namespace QEL
