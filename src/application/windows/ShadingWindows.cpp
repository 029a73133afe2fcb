/*
 * Picks the window class and the matching client size for a material or a texture preview, and
 * makes the art maker. The allocations do not throw, so a failed one comes back as null.
 */
#include "application/windows/ShadingWindows.h"

#include <new>

#include "application/windows/WindowArtMaker.h"
#include "application/windows/WindowPreview.h"
#include "library/data/BaseClass.h"

namespace QEL {

SizeInt GetPreviewClientSize(bool material, std::int32_t previewSize) {
  return SizeInt{previewSize + WindowPreview::kFrameWidth,
                 previewSize + (material ? WindowPreviewMaterial::kPanelHeight : WindowPreviewTexture::kPanelHeight)};
}

Window* OpenPreviewWindow(bool material, BaseClass* object, std::int32_t previewSize) {
  // Only the object's id goes to the window, never the pointer.
  if (!object) return nullptr;
  if (material) return new (std::nothrow) WindowPreviewMaterial(object->GetObjectId(), previewSize);
  return new (std::nothrow) WindowPreviewTexture(object->GetObjectId(), previewSize);
}

Window* OpenArtMakerWindow() { return new (std::nothrow) WindowArtMaker; }

}  // namespace QEL
