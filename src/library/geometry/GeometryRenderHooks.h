#pragma once
// Tells the renderer's resource events how surface nodes, edited meshes, curve nodes and edited
// curves keep the ids of their GPU resources and how those resources are made and drawn.
// Installed once at start-up, before the first view draws.

namespace QEL {

void InstallGeometryRenderHooks();

}  // namespace QEL
