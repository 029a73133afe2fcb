#pragma once
// How the engine's own resource kinds live on their document objects: surface nodes, edited
// meshes, curve nodes, edited curves and environment nodes keep the ids of their GPU
// resources, and the engine makes and draws those resources.
#include <cstdint>

namespace QEL {

struct D3DResourceOwnerHooks;

// Kinds 3 (surface), 4 (surface edit), 5 (curve), 6 (curve edit), 15 (environment); null for
// any other kind.
const D3DResourceOwnerHooks* GetEngineResourceOwner(std::int32_t kind);

}  // namespace QEL
