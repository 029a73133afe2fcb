#pragma once
// Which window of a class the main frame's layout makes. The application registers its own
// windows by class id; a class without a registered maker gets the layout's plain docked
// window of that class, so the layout is complete at every stage.
#include <cstdint>

namespace QEL {

class Frame;
class Window;

// The argument is the layout's: the orientation of the tools tool bar, the docked form of a
// manager; windows that take none ignore it.
using LayoutWindowMaker = Window* (*)(Frame* parentFrame, std::int32_t argument);

// Null restores the plain window; answers the maker registered until then.
LayoutWindowMaker SetLayoutWindowMaker(std::int32_t classId, LayoutWindowMaker maker);
// Null when the window cannot be made or the class is not one of the layout's.
Window* MakeLayoutWindow(std::int32_t classId, Frame* parentFrame, std::int32_t argument);

}  // namespace QEL
