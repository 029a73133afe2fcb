#pragma once
// Tells the renderer's environment events how environment nodes keep the id of their GPU
// environment and how it is made and drawn. Installed once at start-up.

namespace QEL {

void InstallEnvironmentRenderHooks();

}  // namespace QEL
