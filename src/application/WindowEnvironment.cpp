/*
 * Registers an opener for the environment window that just records the last object id requested,
 * -1 before the first request.
 */
#include "application/WindowEnvironment.h"

#include "library/shading/NodeEnvironment.h"

namespace QEL {

namespace {

std::int32_t openedObjectId = -1;

}  // namespace

void WindowEnvironment::Install() { SetEnvironmentWindowOpener(Open); }
void WindowEnvironment::Open(std::int32_t objectId) { openedObjectId = objectId; }
std::int32_t WindowEnvironment::GetOpenedObjectId() { return openedObjectId; }

}  // namespace QEL
