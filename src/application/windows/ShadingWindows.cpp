#include "application/windows/ShadingWindows.h"

namespace QEL {

namespace {

constexpr std::int32_t kPreviewFrameWidth = 22;
constexpr std::int32_t kMaterialPanelHeight = 154;
constexpr std::int32_t kTexturePanelHeight = 238;

}  // namespace

SizeInt GetPreviewClientSize(bool material, std::int32_t previewSize) {
  return SizeInt{previewSize + kPreviewFrameWidth,
                 previewSize + (material ? kMaterialPanelHeight : kTexturePanelHeight)};
}

Window* OpenPreviewWindow(bool, BaseClass*, std::int32_t) { return nullptr; }

Window* OpenArtMakerWindow() { return nullptr; }

}  // namespace QEL
