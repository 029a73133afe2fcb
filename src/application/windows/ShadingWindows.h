#pragma once
// The windows the shading manager opens for its selection: the material and texture
// previews and the art maker.
#include <cstdint>

#include "library/core/Rect.h"

namespace QEL {

class BaseClass;
class Window;

// The client a new preview of that image size opens with.
SizeInt GetPreviewClientSize(bool material, std::int32_t previewSize);
// Null when the window cannot be made; the window owns itself once open.
Window* OpenPreviewWindow(bool material, BaseClass* object, std::int32_t previewSize);
Window* OpenArtMakerWindow();

}  // namespace QEL
