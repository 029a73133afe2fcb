#pragma once
// Creating an object by its create command (ids 0x1210-0x12FF): a fixed table maps the
// command to a class and a variant; the object is made under the scene root of the current
// document and selected alone, in one undo step labelled "Creating " and its name.
#include <cstdint>

namespace QEL {

class BaseClass;

// What a create command adds to the plain creation of its class.
enum class CreateVariant : std::int32_t {
  kPlain,
  // Built on a source curve: the first entry of source id 16 links to it.
  kSweep,
  // Becomes the active environment of a document without one.
  kEnvironment,
  // An empty curve geometry, element mode 1 and the curve-point-add tool.
  kEditCurve,
  // Light type 0x3000 of the light's class-level attributes := the command's value.
  kLightType,
  // A light or camera aimed, through a direction constraint, at a new handle.
  kTargetLight,
  kTargetCamera,
};

struct CreateCommand {
  std::int32_t commandId;
  std::int32_t classId;
  CreateVariant variant;
  // The light type of the light variants.
  std::int32_t value;
};

// The table row of the command; null for an id that creates nothing.
const CreateCommand* FindCreateCommand(std::int32_t commandId);

// The new object, or null when the id creates nothing or its class cannot be made (then
// no undo step is pushed). sourceObjectId is a selected curve for the sweeps, -1 for none;
// broadcast ends with a structure change.
BaseClass* CreateObjectByCommand(std::int32_t commandId, std::int32_t sourceObjectId, bool broadcast);

}  // namespace QEL
