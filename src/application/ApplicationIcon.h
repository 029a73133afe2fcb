#pragma once
// The program's icon: an image of the resources package made into an icon of the window layer.
#include "platform/win32/ui/User.h"

namespace QEL {

class ResourcePackage;

constexpr const char16_t* kApplicationIconEntry = u"images/ApplicationIcon.png";

// A new icon (release with DestroyIcon) from the package's icon image; null when the package lacks
// the image or it does not decode. The image codecs must have been started.
HICON CreateApplicationIcon(const ResourcePackage& resources);

}  // namespace QEL
