#pragma once
// Byte offsets of the global constant block that every shader reads at register b0
// (float32 and int32, little-endian). The engine uploads the block whole; views and
// resources write their entries into the engine's copy first.
#include <cstdint>

namespace QEL {

namespace GlobalConstantBlock {

constexpr std::int32_t kSize = 1584;

constexpr std::int32_t kWorld = 0;
constexpr std::int32_t kView = 64;
constexpr std::int32_t kProjection = 128;
// Projection x view x world.
constexpr std::int32_t kCombined = 192;
constexpr std::int32_t kPlanarShadowViewProjection = 256;
constexpr std::int32_t kEnvironmentOrientation = 320;
constexpr std::int32_t kMirroredView = 384;
constexpr std::int32_t kMirroredProjection = 448;
constexpr std::int32_t kMirroredViewProjection = 512;
// Six float4x4 each, one per cube face.
constexpr std::int32_t kCubeFaceViews = 576;
constexpr std::int32_t kCubeFaceViewProjections = 960;
constexpr std::int32_t kCameraPosition = 1344;
constexpr std::int32_t kCameraDirection = 1360;
constexpr std::int32_t kMirroredCameraPosition = 1392;
// Columns 2, 1 and 0 of the mirrored view matrix.
constexpr std::int32_t kMirroredViewColumn2 = 1408;
constexpr std::int32_t kMirroredViewColumn1 = 1424;
constexpr std::int32_t kMirroredViewColumn0 = 1440;
constexpr std::int32_t kClipPlane = 1456;
constexpr std::int32_t kDrawColor = 1472;
constexpr std::int32_t kObjectColor = 1488;
// Width, height, 1 / width, 1 / height.
constexpr std::int32_t kViewport = 1504;
constexpr std::int32_t kPointSize = 1520;
constexpr std::int32_t kLineWidth = 1524;
constexpr std::int32_t kLightCount = 1528;
constexpr std::int32_t kCubeFaceMask = 1532;
constexpr std::int32_t kPlanarReflectionSampling = 1536;
constexpr std::int32_t kReflectionIntensity = 1568;

}  // namespace GlobalConstantBlock

}  // namespace QEL
