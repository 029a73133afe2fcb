/*
 * Copies a triangle mesh into an Embree scene and answers nearest-hit ray queries against it.
 * Build takes the process-wide device from GetDevice, fills one triangle geometry and wraps the
 * committed scene in an object whose destructor releases it. Intersect then only reads that scene.
 * The device and its configuration string are shared state, guarded by one lock.
 */
#include "library/renderer/EmbreeTriangleScene.h"

#include <embree3/rtcore.h>

#include <limits>
#include <mutex>
#include <string>
#include <new>

namespace QEL {

namespace {

std::mutex deviceLock;
RTCDevice device = nullptr;
std::string deviceConfig;

// The configuration is read only when a device is made, so a change takes effect after
// ReleaseEmbreeDevice and the next Build.
RTCDevice GetDevice() {
  std::lock_guard<std::mutex> guard(deviceLock);
  if (!device) device = rtcNewDevice(deviceConfig.empty() ? nullptr : deviceConfig.c_str());
  return device;
}

}  // namespace

void ReleaseEmbreeDevice() {
  std::lock_guard<std::mutex> guard(deviceLock);
  if (device) rtcReleaseDevice(device);
  device = nullptr;
}

void SetEmbreeDeviceConfig(const char* config) {
  std::lock_guard<std::mutex> guard(deviceLock);
  deviceConfig = config ? config : "";
}

EmbreeTriangleScene* EmbreeTriangleScene::Build(const AccelTriangle* triangles, std::int32_t triangleCount,
                                                const Vector* positions, std::int32_t positionCount) {
  RTCDevice shared = GetDevice();
  if (!shared || triangleCount <= 0 || positionCount <= 0) return nullptr;
  RTCGeometry geometry = rtcNewGeometry(shared, RTC_GEOMETRY_TYPE_TRIANGLE);
  if (!geometry) return nullptr;
  auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                               3 * sizeof(float), positionCount));
  // Both buffers belong to the geometry, so releasing it on failure frees them too.
  auto* indices = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), triangleCount));
  if (!vertices || !indices) {
    rtcReleaseGeometry(geometry);
    return nullptr;
  }
  for (std::int32_t i = 0; i < positionCount; ++i) {
    vertices[3 * i] = static_cast<float>(positions[i].x);
    vertices[3 * i + 1] = static_cast<float>(positions[i].y);
    vertices[3 * i + 2] = static_cast<float>(positions[i].z);
  }
  // Keeps the list order, so Embree's primitive number is the index into triangles. Tag and face
  // stay behind; a caller finds them through that index.
  for (std::int32_t i = 0; i < triangleCount; ++i) {
    indices[3 * i] = static_cast<std::uint32_t>(triangles[i].a);
    indices[3 * i + 1] = static_cast<std::uint32_t>(triangles[i].b);
    indices[3 * i + 2] = static_cast<std::uint32_t>(triangles[i].c);
  }
  rtcCommitGeometry(geometry);
  RTCScene scene = rtcNewScene(shared);
  if (!scene) {
    rtcReleaseGeometry(geometry);
    return nullptr;
  }
  // Attaching takes a reference of its own; dropping ours leaves the scene as the geometry's only
  // owner.
  rtcAttachGeometry(scene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(scene);
  if (rtcGetDeviceError(shared) != RTC_ERROR_NONE) {
    rtcReleaseScene(scene);
    return nullptr;
  }
  EmbreeTriangleScene* result = new (std::nothrow) EmbreeTriangleScene(scene);
  if (!result) rtcReleaseScene(scene);
  return result;
}

EmbreeTriangleScene::~EmbreeTriangleScene() { rtcReleaseScene(static_cast<RTCScene>(scene)); }

bool EmbreeTriangleScene::Intersect(const EmbreeRay& ray, std::int32_t& triangle, float& distance) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit query{};
  query.ray.org_x = ray.origin[0];
  query.ray.org_y = ray.origin[1];
  query.ray.org_z = ray.origin[2];
  query.ray.dir_x = ray.direction[0];
  query.ray.dir_y = ray.direction[1];
  query.ray.dir_z = ray.direction[2];
  query.ray.tnear = ray.nearDistance;
  query.ray.tfar = ray.farDistance;
  query.ray.mask = 0xFFFFFFFFu;
  // Stays invalid on a miss, which is how the miss is recognised below; triangle and distance are
  // then left untouched.
  query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  query.hit.primID = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(static_cast<RTCScene>(scene), &context, &query);
  if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  triangle = static_cast<std::int32_t>(query.hit.primID);
  // Embree shortens tfar to the hit, counted in lengths of the direction: with a direction of
  // length 2, a hit 10 units away gives 5.
  distance = query.ray.tfar;
  return true;
}

}  // namespace QEL
