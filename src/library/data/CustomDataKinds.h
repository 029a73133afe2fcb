#pragma once
// Registration of the custom-data kinds at start-up, right after the link kinds.
namespace QEL {

// The mesh and curve kinds (0x2300, 0x2310, 0x2400), which the geometry library registers.
using GeometryKindsRegistration = bool (*)();

// In the order the registry keeps them, the geometry kinds right after the gradient
// (0x2200) when a registration is given; false when one registration fails.
bool RegisterCustomDataKinds(GeometryKindsRegistration registerGeometryKinds);

}  // namespace QEL
