#pragma once
// The view an offline render looks through, chosen on the user-interface thread from the
// render view setting and handed to the render thread as a copy of its own, so that the
// thread never reads the view records the user is changing.
#include <cstdint>

namespace QEL {

class CustomDataView;
class DocumentScene;

// A camera object id of the document gives a new camera view of it; -5 to -2 the
// document's views 1 to 4; anything else (the active view, -6 and -1, or an id that names
// no object) the active view window's record, or the document's first view without one.
// The caller owns the result; null when no view can be made.
CustomDataView* ChooseRenderCamera(const DocumentScene& document, std::int32_t renderView,
                                   const CustomDataView* activeView);

}  // namespace QEL
