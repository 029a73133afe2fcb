#pragma once
// The material of surfaces that name none: the document's default material, or a plain white
// one while the document has no material object of that family, so that the shaded views
// show every surface instead of none.

namespace QEL {

// Installed once the render hooks are; the white material lives until the removal, which
// comes after the engines that drew with it are released.
void InstallViewportMaterial();
void RemoveViewportMaterial();

}  // namespace QEL
