#include "application/ObjectCreation.h"

namespace QEL {

namespace {

ObjectCreationRequest lastRequest;

}  // namespace

bool CreateObjectByCommand(std::int32_t commandId, std::int32_t sourceObjectId, bool broadcast) {
  lastRequest.commandId = commandId;
  lastRequest.sourceObjectId = sourceObjectId;
  lastRequest.broadcast = broadcast;
  ++lastRequest.count;
  return false;
}

const ObjectCreationRequest& GetLastObjectCreationRequest() { return lastRequest; }

}  // namespace QEL
