/*
 * Answers ray and segment queries against a mesh through an Embree scene. Build splits the
 * polygons into triangles, keeps a double-precision copy of the points and hands both to the
 * scene. Intersect lets the scene choose a triangle in single precision, then ExactDistance
 * recomputes the distance from the stored points. CastSegment wraps this for world-space segments.
 * The scene's triangle numbers index the triangles array, so the two must be built together.
 */
#include "library/geometry/MeshAccelerator.h"

#include <cmath>
#include <new>

#include "library/geometry/BlockPool.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/VectorOps.h"

namespace QEL {

using namespace VectorOps;

void AccelRay::Prepare(AccelRay& ray) {
  Vector& d = ray.direction;
  // A zero component would make its inverse infinite. The inverses are taken after normalizing, so
  // they match the final direction.
  if (d.x == 0.0) d.x = 1e-10;
  if (d.y == 0.0) d.y = 1e-10;
  if (d.z == 0.0) d.z = 1e-10;
  d = Vector::Normalized(d);
  ray.originXYZ[0] = ray.origin.x;
  ray.originXYZ[1] = ray.origin.y;
  ray.originXYZ[2] = ray.origin.z;
  const double components[3] = {d.x, d.y, d.z};
  for (int i = 0; i < 3; ++i) {
    ray.inverseDirection[i] = 1.0 / components[i];
    ray.sign[i] = ray.inverseDirection[i] < 0.0 ? 1 : 0;
  }
}

MeshAccelerator::MeshAccelerator() : memory(new (std::nothrow) AccelMemory) {}

// The memory is released only when it is not shared with another owner.
MeshAccelerator::~MeshAccelerator() {
  delete scene;
  if (!shared) delete memory;
}

MeshAccelerator* MeshAccelerator::Create(const CustomDataSurfacePoly& mesh) {
  MeshAccelerator* accelerator = new (std::nothrow) MeshAccelerator;
  if (!accelerator) return nullptr;
  // The constructor cannot report a failed allocation, so it is checked here before the pool is
  // touched.
  if (!accelerator->memory || !accelerator->memory->pool.Reserve() || !accelerator->Build(mesh)) {
    delete accelerator;
    return nullptr;
  }
  return accelerator;
}

// A mesh without positions or faces is a success with no scene, and Intersect then reports no hit.
// False means that storage or the scene could not be made.
bool MeshAccelerator::Build(const CustomDataSurfacePoly& mesh) {
  bounds = BoundingBox{};
  delete scene;
  scene = nullptr;
  triangles.Clear();
  points.Clear();
  const SurfaceChannel* positions = mesh.GetChannel(CustomDataSurfacePoly::SlotPositions);
  if (!positions) return true;
  const std::int32_t faceCount = positions->corners.GetCount();
  if (faceCount == 0) return true;
  std::int64_t triangleCount = 0;
  for (std::int32_t f = 0; f < faceCount; ++f) triangleCount += positions->corners[f].IsTriangle() ? 1 : 2;
  if (triangleCount > INT32_MAX || !triangles.Reserve(static_cast<std::int32_t>(triangleCount))) return false;
  const auto& P = positions->values;
  if (!points.AddRange(P.GetItems(), P.GetCount())) return false;
  for (std::int32_t f = 0; f < faceCount; ++f) {
    const CornerQuad& q = positions->corners[f];
    // Bounds grow from polygon corners, so points no polygon uses do not widen them.
    for (std::int32_t c : q.c) bounds.AddPoint(P[c]);
    AccelTriangle first;
    first.a = q[0];
    first.b = q[1];
    first.c = q[2];
    first.face = f;
    triangles.Add(first);
    if (q.IsTriangle()) continue;
    AccelTriangle second;
    second.a = q[0];
    second.b = q[2];
    second.c = q[3];
    // The top bit marks the second half of a quad, corners 0, 2, 3; both halves keep the same face
    // number.
    second.tag = static_cast<std::int32_t>(0x80000000u);
    second.face = f;
    triangles.Add(second);
  }
  scene = EmbreeTriangleScene::Build(triangles.GetItems(), triangles.GetCount(), P.GetItems(), P.GetCount());
  return scene != nullptr;
}

// Solves the ray against the triangle's plane. From height 10 straight down onto a plane at 0 with
// normal (0, 0, 1) it gives -10 / -1 = 10.
double MeshAccelerator::ExactDistance(const AccelRay& ray, const AccelTriangle& triangle, float approximate) const {
  const std::int32_t n = points.GetCount();
  if (triangle.a < 0 || triangle.b < 0 || triangle.c < 0 || triangle.a >= n || triangle.b >= n || triangle.c >= n)
    return approximate;
  const Vector& a = points[triangle.a];
  const Vector normal = Cross(Sub(points[triangle.b], a), Sub(points[triangle.c], a));
  const double along = Dot(ray.direction, normal);
  const double distance = Dot(Sub(a, ray.origin), normal) / along;
  // A triangle seen edge-on has no plane to solve against; the intersector's answer stands.
  if (!std::isfinite(distance) || std::fabs(along) <= 1e-12 * Length(normal)) return approximate;
  return distance;
}

bool MeshAccelerator::Intersect(AccelQuery& query) const {
  if (!scene || !query.ray || !query.hit) return false;
  const AccelRay& ray = *query.ray;
  EmbreeRay single;
  single.origin[0] = static_cast<float>(ray.origin.x);
  single.origin[1] = static_cast<float>(ray.origin.y);
  single.origin[2] = static_cast<float>(ray.origin.z);
  single.direction[0] = static_cast<float>(ray.direction.x);
  single.direction[1] = static_cast<float>(ray.direction.y);
  single.direction[2] = static_cast<float>(ray.direction.z);
  single.nearDistance = 1e-10f;
  // The hit's distance is also an input: the caller sets it to the farthest distance wanted. A
  // miss leaves the hit unchanged.
  single.farDistance = static_cast<float>(query.hit->distance);
  std::int32_t triangle = -1;
  float t = 0.0f;
  if (!scene->Intersect(single, triangle, t) || triangle < 0 || triangle >= triangles.GetCount()) return false;
  const AccelTriangle& chosen = triangles[triangle];
  const double distance = ExactDistance(ray, chosen, t);
  AccelHit& hit = *query.hit;
  // The tag keeps its low 30 bits only, and the half tag of a quad sits above them.
  hit.geometryTag = static_cast<std::int32_t>(static_cast<std::uint32_t>(chosen.tag) & 0x3FFFFFFFu);
  hit.face = chosen.face;
  hit.distance = distance;
  hit.position = Add(ray.origin, Scale(ray.direction, distance));
  hit.position.w = ray.origin.w;
  return true;
}

bool MeshAccelerator::CastSegment(const Matrix& toWorld, const Matrix& toLocal, const Vector& start,
                                  const Vector& end, double* bestDistance, std::int32_t* bestFace) const {
  Vector localStart, localEnd;
  Matrix::TransformVector(localStart, toLocal, start);
  Matrix::TransformVector(localEnd, toLocal, end);
  AccelRay ray;
  ray.origin = localStart;
  // The direction stays exact: the intersector takes rays along an axis as they are, and
  // the nudge of Prepare would move a far hit sideways.
  ray.direction = UnitDirection(Sub(localEnd, localStart));
  AccelHit hit;
  // Limits the search to the segment, so nothing beyond its end is hit.
  hit.distance = Length(Sub(localEnd, localStart));
  if (!scene) return false;
  AccelQuery query{nullptr, &ray, &hit};
  if (!Intersect(query)) return false;
  Vector world;
  Matrix::TransformVector(world, toWorld, hit.position);
  // Measured again in world space because the matrices may scale: a local distance of 3 under a
  // scale of 2 is 6 here.
  const double distance = Length(Sub(world, start));
  // The best values change only for a closer hit, so one pair can be passed through several
  // meshes. The return value still reports a farther hit.
  if (bestDistance && distance < *bestDistance) {
    *bestDistance = distance;
    if (bestFace) *bestFace = hit.face;
  }
  return true;
}

}  // namespace QEL
