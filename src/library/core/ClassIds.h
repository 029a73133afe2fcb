#pragma once
// Class ids: 16-bit values with one hexadecimal digit per step of an id tree; a base has 0
// in the digits below its own step. The tree mostly follows the class hierarchy but not
// always (the shading tags derive from NodeModifier yet sit at 0x1Axx), so kind tests go
// by ids and masks alone. The full class table belongs to the class registration.
#include <cstdint>

namespace QEL {

namespace ClassId {
// Document objects and links share one id space.
constexpr std::int32_t Node = 0x1000;
constexpr std::int32_t NodeGroup = 0x1100;
constexpr std::int32_t NodeCamera = 0x1200;
constexpr std::int32_t NodeCameraOculus = 0x1210;
constexpr std::int32_t NodeLight = 0x1300;
constexpr std::int32_t NodeSurface = 0x1500;
constexpr std::int32_t NodeSurfacePoly = 0x1510;
constexpr std::int32_t NodeSurfacePolyEdit = 0x1511;
constexpr std::int32_t NodeSurfacePolyInstance = 0x1512;
constexpr std::int32_t NodeCurve = 0x1700;
constexpr std::int32_t NodeCurveEdit = 0x1710;
constexpr std::int32_t NodeModifier = 0x1800;
constexpr std::int32_t NodeConstraint = 0x1900;
constexpr std::int32_t NodeShadingAssign = 0x1A10;
constexpr std::int32_t NodeShadingAdjustUVW = 0x1A11;
constexpr std::int32_t NodeCompound = 0x1B00;
constexpr std::int32_t NodeCompoundHandle = 0x1B10;
constexpr std::int32_t NodeCompoundInstance = 0x1B11;
constexpr std::int32_t NodeJoint = 0x1C00;
constexpr std::int32_t NodeEnvironment = 0x1D00;
constexpr std::int32_t NodeRoot = 0x1F00;
constexpr std::int32_t Texture = 0x2000;
constexpr std::int32_t Material = 0x3000;
constexpr std::int32_t Tool = 0x4000;
constexpr std::int32_t Link = 0x7000;

// Separate id spaces, never tested against document objects: custom-data kinds coincide
// numerically with texture ids.
constexpr std::int32_t CustomData = 0x2000;
constexpr std::int32_t CustomDataSurface = 0x2300;
constexpr std::int32_t CustomDataSurfacePoly = 0x2310;
constexpr std::int32_t CustomDataCurve = 0x2400;
constexpr std::int32_t RenderProperties = 0x200;
}  // namespace ClassId

// The masks a class answers: how many leading digits of its id name its kind.
namespace ClassIdMask {
constexpr std::int32_t None = 0x0000;
constexpr std::int32_t Family = 0xF000;
constexpr std::int32_t SubFamily = 0xFF00;
constexpr std::int32_t Kind = 0xFFF0;
constexpr std::int32_t Exact = 0xFFFF;
}  // namespace ClassIdMask

// The key of the attribute group that a class level adds to an object's attributes.
namespace ClassLevel {
constexpr std::int32_t None = 0x000;
constexpr std::int32_t First = 0x100;
constexpr std::int32_t Second = 0x200;
constexpr std::int32_t Third = 0x300;
constexpr std::int32_t Fourth = 0x400;
}  // namespace ClassLevel

// True when classId is of the kind: equal in the digits the mask keeps.
constexpr bool IsClassIdOfKind(std::int32_t classId, std::int32_t kindId, std::int32_t mask) {
  return (classId & mask) == (kindId & mask);
}

}  // namespace QEL
