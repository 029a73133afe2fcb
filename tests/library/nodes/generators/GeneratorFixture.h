/*
 * Supports tests that build a generator node's mesh and judge it as plain geometry. Registration
 * comes first, because nodes are made through a class id. GeneratorTest then points the program at
 * an event log for the length of a test, and Build returns a fresh mesh for the free functions to
 * count and measure. The mesh checks share one reading: channel 0 holds positions, and its corner
 * entries run parallel to the faces. Assert IsSound before using FaceNormal or
 * IsClosedOutwardSolid, which index through the corners without checking them.
 */
#pragma once
// What the generator tests share: the surface classes registered once per program, a scene
// with an event log, builds of a generator's mesh, and the checks a generated mesh must
// pass: finite values, counts, and the closed-solid invariant under the face-normal rule.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "../../geometry/SurfaceNodeClasses.h"
#include "../NodeTestFixture.h"
#include "library/core/ManagerEvent.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Noise.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/generators/NodeSurfaceGenerator.h"
#include "library/nodes/generators/NodeSurfacePolyCapsule.h"
#include "library/nodes/generators/NodeSurfacePolyCone.h"
#include "library/nodes/generators/NodeSurfacePolyCube.h"
#include "library/nodes/generators/NodeSurfacePolyCylinder.h"
#include "library/nodes/generators/NodeSurfacePolyDisc.h"
#include "library/nodes/generators/NodeSurfacePolyHedra.h"
#include "library/nodes/generators/NodeSurfacePolyLandscape.h"
#include "library/nodes/generators/NodeSurfacePolyOilTank.h"
#include "library/nodes/generators/NodeSurfacePolyPlane.h"
#include "library/nodes/generators/NodeSurfacePolyPyramid.h"
#include "library/nodes/generators/NodeSurfacePolyRingWave.h"
#include "library/nodes/generators/NodeSurfacePolySphere.h"
#include "library/nodes/generators/NodeSurfacePolyTeapot.h"
#include "library/nodes/generators/NodeSurfacePolyTorus.h"
#include "library/nodes/generators/NodeSurfacePolyTube.h"

namespace QEL::test {

// Registers a generator class once, with the polygon surface bases it derives from.
inline void RegisterGenerator(const char16_t* internalName, const char16_t* displayName, std::int32_t classId,
                              std::int32_t commandId, ClassFactory factory, ClassTemplateCallback callback) {
  // This sits ahead of the guard, so it runs on each call and must tolerate being repeated.
  RegisterSurfaceNodes();
  // The class table outlives a single test, so later fixtures stop here. The id alone decides: a
  // second call with the same id but another name or factory changes nothing.
  if (FindClassInfo(classId)) return;
  RegisterClass(internalName, displayName, classId, commandId, factory, callback);
}

// The cube, plane, sphere, cylinder, cone, disc and capsule with their create commands.
inline void RegisterSurfacePrimitives() {
  // The command ids fill 0x1210 to 0x121E without a gap, though not in call order, so another
  // generator needs an id outside that range.
  RegisterGenerator(u"NodeSurfacePolyCube", u"Poly Cube", NodeSurfacePolyCube::kClassId, 0x1211,
                    NodeSurfacePolyCube::New, NodeSurfacePolyCube::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyPlane", u"Poly Plane", NodeSurfacePolyPlane::kClassId, 0x1210,
                    NodeSurfacePolyPlane::New, NodeSurfacePolyPlane::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolySphere", u"Poly Sphere", NodeSurfacePolySphere::kClassId, 0x1218,
                    NodeSurfacePolySphere::New, NodeSurfacePolySphere::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyCylinder", u"Poly Cylinder", NodeSurfacePolyCylinder::kClassId, 0x1214,
                    NodeSurfacePolyCylinder::New, NodeSurfacePolyCylinder::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyCone", u"Poly Cone", NodeSurfacePolyCone::kClassId, 0x1213,
                    NodeSurfacePolyCone::New, NodeSurfacePolyCone::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyDisc", u"Poly Disc", NodeSurfacePolyDisc::kClassId, 0x121A,
                    NodeSurfacePolyDisc::New, NodeSurfacePolyDisc::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyCapsule", u"Poly Capsule", NodeSurfacePolyCapsule::kClassId, 0x1216,
                    NodeSurfacePolyCapsule::New, NodeSurfacePolyCapsule::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyOilTank", u"Poly Oil Tank", NodeSurfacePolyOilTank::kClassId, 0x1217,
                    NodeSurfacePolyOilTank::New, NodeSurfacePolyOilTank::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyTorus", u"Poly Torus", NodeSurfacePolyTorus::kClassId, 0x1219,
                    NodeSurfacePolyTorus::New, NodeSurfacePolyTorus::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyTube", u"Poly Tube", NodeSurfacePolyTube::kClassId, 0x1215,
                    NodeSurfacePolyTube::New, NodeSurfacePolyTube::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyPyramid", u"Poly Pyramid", NodeSurfacePolyPyramid::kClassId, 0x1212,
                    NodeSurfacePolyPyramid::New, NodeSurfacePolyPyramid::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyHedra", u"Poly Hedra", NodeSurfacePolyHedra::kClassId, 0x121C,
                    NodeSurfacePolyHedra::New, NodeSurfacePolyHedra::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyTeapot", u"Poly Teapot", NodeSurfacePolyTeapot::kClassId, 0x121E,
                    NodeSurfacePolyTeapot::New, NodeSurfacePolyTeapot::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyRingWave", u"Poly Ring Wave", NodeSurfacePolyRingWave::kClassId, 0x121B,
                    NodeSurfacePolyRingWave::New, NodeSurfacePolyRingWave::RegisterTemplate);
  // The landscape embeds the noise settings.
  if (!Noise::FindTemplate()) Noise::RegisterTemplate();
  RegisterGenerator(u"NodeSurfacePolyLandscape", u"Poly Landscape", NodeSurfacePolyLandscape::kClassId, 0x121D,
                    NodeSurfacePolyLandscape::New, NodeSurfacePolyLandscape::RegisterTemplate);
}

// Triangles are counted within faces, so the quads are faces minus triangles.
struct MeshCounts {
  std::int32_t vertices = 0;
  std::int32_t faces = 0;
  std::int32_t triangles = 0;
};

inline MeshCounts CountsOf(const CustomDataSurfacePoly& mesh) {
  MeshCounts counts;
  counts.vertices = mesh.GetVertices().GetCount();
  counts.faces = mesh.GetFaces().GetCount();
  const SurfaceChannel* positions = mesh.GetChannel(0);
  // The null test is part of the loop condition, so a mesh without positions reports zero
  // triangles instead of crashing.
  for (std::int32_t f = 0; positions && f < positions->corners.GetCount(); ++f)
    if (positions->corners[f].IsTriangle()) ++counts.triangles;
  return counts;
}

inline Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0}; }
// Swapping the arguments flips the sign: x cross y gives +z, y cross x gives -z. FaceNormal
// depends on this order.
inline Vector CrossOf(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
inline double DotOf(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The mesh's normal rule, (p2 - p1) x (p1 - p0), unnormalised; a quad adds its second
// triangle (p0, p2, p3).
inline Vector FaceNormal(const CustomDataSurfacePoly& mesh, std::int32_t face) {
  // The caller must know that channel 0 exists and that the face and its corner indices are in
  // range.
  const SurfaceChannel& positions = *mesh.GetChannel(0);
  const CornerQuad& q = positions.corners[face];
  const Vector& p0 = positions.values[q[0]];
  const Vector& p1 = positions.values[q[1]];
  const Vector& p2 = positions.values[q[2]];
  // Corners (0,0,0), (1,0,0), (1,0,1) give (0,0,1) x (1,0,0) = (0,1,0). This is the opposite sign
  // of the common (p1 - p0) x (p2 - p0).
  Vector n = CrossOf(Sub(p2, p1), Sub(p1, p0));
  if (!q.IsTriangle()) {
    const Vector& p3 = positions.values[q[3]];
    // The same rule applied to the second triangle. With p3 = (0,0,1) it adds another (0,1,0), so
    // the unit square yields (0,2,0): the length is twice the area.
    const Vector second = CrossOf(Sub(p3, p2), Sub(p2, p0));
    n = {n.x + second.x, n.y + second.y, n.z + second.z, 0.0};
  }
  return n;
}

// The limit applies to the squared length, so a normal shorter than about 1e-12 counts as no area.
// A NaN normal also compares false, which is one reason to run IsSound first.
inline bool HasArea(const CustomDataSurfacePoly& mesh, std::int32_t face) {
  const Vector n = FaceNormal(mesh, face);
  return DotOf(n, n) > 1e-24;
}

// Every value of channels 0 and 5 finite and every corner inside its channel.
inline ::testing::AssertionResult IsSound(const CustomDataSurfacePoly& mesh) {
  for (std::int32_t slot : {0, 5}) {
    const SurfaceChannel* channel = mesh.GetChannel(slot);
    // A missing channel is skipped, not failed, so a mesh without texture coordinates can still
    // pass.
    if (!channel) continue;
    for (std::int32_t i = 0; i < channel->values.GetCount(); ++i) {
      const Vector& v = channel->values[i];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
        return ::testing::AssertionFailure() << "channel " << slot << " value " << i << " is not finite";
    }
    if (channel->corners.GetCount() != mesh.GetFaces().GetCount())
      return ::testing::AssertionFailure() << "channel " << slot << " has no quad per face";
    // Four entries are checked even for a triangle, so its unused fourth corner must hold a valid
    // index too.
    for (std::int32_t f = 0; f < channel->corners.GetCount(); ++f)
      for (std::int32_t c = 0; c < 4; ++c)
        if (channel->corners[f][c] < 0 || channel->corners[f][c] >= channel->values.GetCount())
          return ::testing::AssertionFailure() << "channel " << slot << " face " << f << " corner outside";
  }
  return ::testing::AssertionSuccess();
}

// Closed and outward: every side of a face with area is used once in each direction, and
// the volume under the face-normal rule is positive.
inline ::testing::AssertionResult IsClosedOutwardSolid(const CustomDataSurfacePoly& mesh) {
  const SurfaceChannel* positions = mesh.GetChannel(0);
  if (!positions || mesh.GetFaces().GetCount() == 0) return ::testing::AssertionFailure() << "no faces";
  // Keyed by direction: side 3-7 of one face needs 7-3 from its neighbour. Keys are vertex
  // indices, not positions, so two vertices at the same place leave a seam that counts as open.
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> sides;
  double volume = 0.0;
  for (std::int32_t f = 0; f < positions->corners.GetCount(); ++f) {
    // Collapsed faces are left out, so the faces around them must close against each other
    // directly.
    if (!HasArea(mesh, f)) continue;
    const CornerQuad& q = positions->corners[f];
    const std::int32_t n = q.CornerCount();
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t a = q[k];
      const std::int32_t b = q[(k + 1) % n];
      // A quad that repeats a corner, such as 0, 1, 1, 2, has a side without length; skipping it
      // leaves the sides of a triangle.
      if (a != b) ++sides[{a, b}];
    }
    // Sums signed tetrahedra from the origin. The normal is twice the area, hence 6 and not 3. For
    // a unit cube centred on the origin each face gives 0.5 * 2 / 6, and six faces give 1. Corner
    // 0 lies in both triangles of a quad, so bent quads are handled exactly.
    volume += DotOf(positions->values[q[0]], FaceNormal(mesh, f)) / 6.0;
  }
  for (const auto& [side, count] : sides) {
    // A count of 2 means two neighbours are wound against each other, or more than two faces meet
    // at the side.
    if (count != 1)
      return ::testing::AssertionFailure() << "side " << side.first << "-" << side.second << " used " << count;
    const auto back = sides.find({side.second, side.first});
    if (back == sides.end() || back->second != 1)
      return ::testing::AssertionFailure() << "side " << side.first << "-" << side.second << " has no twin";
  }
  // An inside-out solid passes the side test and is caught here by its negative volume. The
  // negated comparison also rejects NaN.
  if (!(volume > 0.0)) return ::testing::AssertionFailure() << "volume " << volume << " is not outward";
  return ::testing::AssertionSuccess();
}

// Base for generator tests. The log is a member, so each test starts with a new one.
class GeneratorTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    TestProgram().events = &events;
  }
  void TearDown() override {
    // The program must let go of the log before the fixture that owns it is destroyed.
    TestProgram().events = nullptr;
    SceneTest::TearDown();
  }

  template <typename T>
  T* Add() {
    // The cast is unchecked: T must be registered under its own kClassId beforehand.
    return static_cast<T*>(document.Add(T::kClassId));
  }

  // Gives the node's live values. Build picks up a change directly, but tests that go through
  // Library().Update() also call InvalidateAttribute or SetChangeFlags.
  static DataContainer& Values(Node* node) { return *node->GetLevel4Attributes(); }

  // A fresh build of the node's base mesh, the caller's.
  static std::unique_ptr<CustomDataSurfacePoly> Build(Node* node) {
    // Use this only for nodes that make a new mesh. NodeSurfacePolyInstance returns its source's
    // own mesh, which the unique_ptr would delete. A null result fails the test but is still
    // returned.
    CustomData* built = node->BuildGeometry(true);
    EXPECT_NE(built, nullptr);
    return std::unique_ptr<CustomDataSurfacePoly>(static_cast<CustomDataSurfacePoly*>(built));
  }

  // The events of the log since the index, with their type and source.
  std::vector<EventRecord> EventsSince(std::int32_t first) const {
    // Pass the GetListedCount() taken before the action under test.
    std::vector<EventRecord> out;
    for (std::int32_t i = first; i < events.GetListedCount(); ++i) out.push_back(events.GetListedEvent(i));
    return out;
  }

  ManagerEvent events;
};

// Applies the start values, then each handle with the drag (in world units; the tool passes
// 100 times the measure).
inline void Drag(const HandleList& handles, std::initializer_list<double> drags) {
  handles.ApplyStartValues();
  std::int32_t i = 0;
  for (double drag : drags) {
    // The index advances even when no handle is found, so later drags stay matched to their
    // handles. A drag of 0.5 is applied as 50.
    if (const CreationDragValue* handle = handles.GetHandle(i++)) handle->Apply(100.0 * drag);
  }
}

}  // namespace QEL::test
