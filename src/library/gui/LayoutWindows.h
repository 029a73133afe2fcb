#pragma once
// Which window of a class the main frame's layout makes. The tool bars and managers are the
// application's: it registers them by class id, and the layout leaves the place of a class
// without a maker empty. The views are the library's own and need no maker.
#include <cstdint>

namespace QEL {

class Frame;
class Window;

// The argument is the layout's: the orientation of the tools tool bar, the docked form of a
// manager; windows that take none ignore it.
using LayoutWindowMaker = Window* (*)(Frame* parentFrame, std::int32_t argument);

// Null unregisters the class; answers the maker registered until then.
LayoutWindowMaker SetLayoutWindowMaker(std::int32_t classId, LayoutWindowMaker maker);
// Null when the window cannot be made, the class has no maker or is not one of the layout's.
Window* MakeLayoutWindow(std::int32_t classId, Frame* parentFrame, std::int32_t argument);

}  // namespace QEL
