/*
 * Keeps what the opening command chose and uses the class id as window id.
 */
#include "application/CommandWindows.h"

namespace QEL {

CommandWindow::CommandWindow(String name, std::int32_t classId, String path)
    : name(static_cast<String&&>(name)), classId(classId), path(static_cast<String&&>(path)) {
  SetWindowId(classId);
}

}  // namespace QEL
