#pragma once
// Registration of the custom-data kinds at start-up, right after the link kinds.
namespace QEL {

// In the order the registry keeps them; false when one registration fails. The mesh and
// curve kinds (0x2300, 0x2310, 0x2400) are registered by the geometry library.
bool RegisterCustomDataKinds();

}  // namespace QEL
