/*
 * Gives the layout code one maker for each window class id, so that it can create the
 * application's tool bars and managers without knowing their types. The layout later calls a maker
 * with the parent frame and one integer, which some windows read as an orientation or a flag and
 * the others ignore. The makers keep no state, and registration has to come before a layout asks
 * for these windows.
 */
#include "application/windows/LayoutWindowMakers.h"

#include <new>

#include "application/windows/WindowManagerAttributes.h"
#include "application/windows/WindowManagerNodes.h"
#include "application/windows/WindowManagerShading.h"
#include "application/windows/WindowManagerTools.h"
#include "application/windows/WindowToolBarCommand.h"
#include "application/windows/WindowToolBarMenu.h"
#include "application/windows/WindowToolBarModeling.h"
#include "application/windows/WindowToolBarTimeline.h"
#include "application/windows/WindowToolBarTools.h"
#include "application/windows/animation/WindowAnimation.h"
#include "library/gui/LayoutWindows.h"

namespace QEL {

void RegisterLayoutWindowMakers() {
  // The integer is unnamed because this window has no use for it. Allocation does not throw, so a
  // maker that runs out of memory returns null, and its caller has to expect that.
  SetLayoutWindowMaker(WindowToolBarMenu::kClassId, [](Frame* parentFrame, std::int32_t) -> Window* {
    return new (std::nothrow) WindowToolBarMenu(parentFrame);
  });
  SetLayoutWindowMaker(WindowToolBarCommand::kClassId, [](Frame* parentFrame, std::int32_t) -> Window* {
    return new (std::nothrow) WindowToolBarCommand(parentFrame);
  });
  SetLayoutWindowMaker(WindowToolBarModeling::kClassId, [](Frame* parentFrame, std::int32_t) -> Window* {
    return new (std::nothrow) WindowToolBarModeling(parentFrame);
  });
  SetLayoutWindowMaker(WindowToolBarTimeline::kClassId, [](Frame* parentFrame, std::int32_t) -> Window* {
    return new (std::nothrow) WindowToolBarTimeline(parentFrame);
  });
  SetLayoutWindowMaker(WindowManagerNodes::kClassId, [](Frame* parentFrame, std::int32_t) -> Window* {
    return new (std::nothrow) WindowManagerNodes(parentFrame);
  });
  SetLayoutWindowMaker(WindowManagerShading::kClassId, [](Frame* parentFrame, std::int32_t) -> Window* {
    return new (std::nothrow) WindowManagerShading(parentFrame);
  });
  // Here the integer is passed on unchanged as the orientation.
  SetLayoutWindowMaker(WindowToolBarTools::kClassId, [](Frame* parentFrame, std::int32_t orientation) -> Window* {
    return new (std::nothrow) WindowToolBarTools(parentFrame, orientation);
  });
  SetLayoutWindowMaker(WindowManagerAttributes::kClassId, [](Frame* parentFrame, std::int32_t) -> Window* {
    return new (std::nothrow) WindowManagerAttributes(parentFrame);
  });
  // Here the integer is a flag: 0 gives false and any other value true.
  SetLayoutWindowMaker(WindowManagerTools::kClassId, [](Frame* parentFrame, std::int32_t redraw) -> Window* {
    return new (std::nothrow) WindowManagerTools(parentFrame, redraw != 0);
  });
  SetLayoutWindowMaker(WindowAnimation::kClassId, [](Frame* parentFrame, std::int32_t show) -> Window* {
    return new (std::nothrow) WindowAnimation(parentFrame, show != 0);
  });
}

}  // namespace QEL
