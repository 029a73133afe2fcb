#pragma once
// Creating an object by its create command (ids 0x1210-0x12FF): the command's class is made
// under the scene root and selected in one undo step. The table of create commands comes
// with the classes it creates; until then the request is only recorded and nothing is made.
#include <cstdint>

namespace QEL {

struct ObjectCreationRequest {
  std::int32_t commandId = 0;
  // A selected curve that the new object is built on, -1 for none.
  std::int32_t sourceObjectId = -1;
  bool broadcast = false;
  std::int32_t count = 0;
};

// False while no class answers the command.
bool CreateObjectByCommand(std::int32_t commandId, std::int32_t sourceObjectId, bool broadcast);
// The last request and how many were made.
const ObjectCreationRequest& GetLastObjectCreationRequest();

}  // namespace QEL
