// The surfaces made from curves with attributes from files, merges and presets: any value of
// the right kind whatever the template's range, non-finite numbers, and links a scene file
// may hold to nodes that are not curves. Each must build a sound, bounded mesh; run in the
// sanitizer build.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "../SweepFixture.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"

namespace QEL::test {
namespace {

// Each test links curves or other nodes into the numbered inputs of these six classes, overwrites
// attributes chosen by kind, and builds. Input 16 takes the profiles, several of them under an
// index, and input 32 takes a path for the extrude. The helpers check that the result is finite,
// while MostFaces gives a limit for each class, since the classes multiply different counts. The
// last test turns to the links themselves and expects no faces from nodes that supply no curve.
const std::int32_t kSweeps[] = {NodeSurfacePolyPlanar::kClassId, NodeSurfacePolyExtrude::kClassId,
                                NodeSurfacePolyLathe::kClassId,  NodeSurfacePolyLoft::kClassId,
                                NodeSurfacePolyBirail::kClassId, NodeSurfacePolyBevel::kClassId};

// At the largest counts, with caps: the default circle's 37 samples in 512 rings of the
// extrude, 129 of the lathe, columns of 260 points of the bevel; 129 rings of 513 samples
// of the loft; 512 x 512 points of the birail.
std::int32_t MostFaces(std::int32_t classId) {
  // 129 rings of 513 samples give at most 66,177 faces, and the birail's 512 x 512 is its limit
  // exactly. The extrude is the largest of the others: 37 x 512 is 18,944, which leaves room for
  // caps below 40,000.
  if (classId == NodeSurfacePolyLoft::kClassId) return 70000;
  if (classId == NodeSurfacePolyBirail::kClassId) return 262144;
  return 40000;
}

std::vector<std::int32_t> IdsOfKind(std::int32_t classId, std::int32_t kind) {
  std::vector<std::int32_t> ids;
  Array<AttributeDescriptor*> all;
  FindTemplate(classId)->GetDescriptors().Collect(all);
  for (std::int32_t i = 0; i < all.GetCount(); ++i) {
    // A descriptor without a default has no kind to compare and is skipped. The template must
    // exist, since the lookup above is not checked.
    const Data* value = all[i]->Find(AttributeDescriptor::kKeyDefault);
    if (value && value->GetKind() == kind) ids.push_back(all[i]->GetId());
  }
  return ids;
}

bool AllFinite(const CustomDataSurfacePoly& mesh) {
  for (std::int32_t slot : {0, 1}) {
    // A missing channel counts as finite, so an empty mesh passes; tests that need faces have to
    // check their number themselves.
    const SurfaceChannel* channel = mesh.GetChannel(slot);
    for (std::int32_t i = 0; channel && i < channel->values.GetCount(); ++i) {
      const Vector& v = channel->values[i];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    }
  }
  return true;
}

TEST_F(SweepTest, StoredCountsAndEnumerationsOutsideTheTemplateBuildBoundedMeshes) {
  NodeCurveCircle* circle = AddCircle();
  Node* path = AddPolyline({{0, 0, 0}, {0, 1, 0}, {1, 1, 1}});
  // The small numbers step through the enumerations one at a time, valid for some attributes and
  // beyond the end for others. The large ones and the negatives go for the counts.
  for (std::int32_t value : {INT_MIN, -1, 0, 1, 2, 3, 4, 7, 1000000, INT_MAX}) {
    for (std::int32_t classId : kSweeps) {
      Node* node = document.Add(classId);
      Link(node, 16, circle);
      if (classId == NodeSurfacePolyExtrude::kClassId || classId == NodeSurfacePolyBirail::kClassId)
        Link(node, 32, path);
      // A loft takes its profiles as a list in the one input, so index 1 places the path behind
      // the circle instead of replacing it.
      if (classId == NodeSurfacePolyLoft::kClassId) Link(node, 16, path, 1);
      if (classId == NodeSurfacePolyBirail::kClassId) Link(node, 48, circle);
      for (std::int32_t id : IdsOfKind(classId, DataKindInt32)) Values(node).SetInt32(id, value);
      // The cap settings are written by name through Caps, apart from the attributes reached
      // through Values, and get the same out-of-range number.
      for (std::int32_t id : {NodeSurfacePoly::kCapsStartTypeId, NodeSurfacePoly::kCapsStartFilletId,
                              NodeSurfacePoly::kCapsStartStepsId, NodeSurfacePoly::kCapsEndTypeId})
        Caps(node).SetInt32(id, value);
      std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
      EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId << std::dec << " " << value;
      EXPECT_TRUE(AllFinite(*mesh)) << std::hex << classId << std::dec << " " << value;
      EXPECT_LE(CountsOf(*mesh).faces, MostFaces(classId)) << std::hex << classId << std::dec << " " << value;
    }
  }
}

TEST_F(SweepTest, NonFiniteAndHugeNumbersBuildFiniteMeshes) {
  NodeCurveCircle* circle = AddCircle();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 1e300 is finite and passes a check for NaN or infinity, but squaring it for a length
  // overflows, so the result has to be tested as well as the input.
  for (double bad : {nan, inf, -inf, 1e300, -1e300}) {
    for (std::int32_t classId : kSweeps) {
      Node* node = document.Add(classId);
      Link(node, 16, circle);
      if (classId == NodeSurfacePolyLoft::kClassId) Link(node, 16, circle, 1);
      if (classId == NodeSurfacePolyBirail::kClassId) Link(node, 32, circle);
      for (std::int32_t id : IdsOfKind(classId, DataKindFloat64)) Values(node).SetFloat64(id, bad);
      std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
      EXPECT_TRUE(IsSound(*mesh)) << std::hex << classId << " " << bad;
      EXPECT_TRUE(AllFinite(*mesh)) << std::hex << classId << " " << bad;
    }
  }
}

TEST_F(SweepTest, ASurfaceOrAnEmptyNodeLinkedAsProfileAddsNothing) {
  Node* sphere = Add<NodeSurfacePolySphere>();
  // The sphere is evaluated first so that it has geometry to offer; otherwise the missing faces
  // could simply come from a node that was never built.
  sphere->EvaluateGeometry(true);
  for (std::int32_t classId : kSweeps) {
    Node* node = document.Add(classId);
    LinkAnyNode(node, 16, sphere);
    std::unique_ptr<CustomDataSurfacePoly> mesh = Build(node);
    EXPECT_EQ(mesh->GetFaces().GetCount(), 0) << std::hex << classId;
    // The sphere stays linked, and a curve node without any points joins it at index 1, so the
    // build has to pass over both kinds of useless profile in one list.
    Link(node, 16, document.Add(NodeCurve::kClassId), 1);
    mesh = Build(node);
    EXPECT_EQ(mesh->GetFaces().GetCount(), 0) << std::hex << classId;
  }
  Node* extrude = document.Add(NodeSurfacePolyExtrude::kClassId);
  Link(extrude, 16, AddCircle());
  LinkAnyNode(extrude, 32, sphere);
  // The circle is a usable profile, so the missing faces can only come from the path.
  Values(extrude).SetInt32(NodeSurfacePolyExtrude::kStyleId, 1);
  EXPECT_EQ(Build(extrude)->GetFaces().GetCount(), 0) << "a surface as path is no path";
}

}  // namespace
}  // namespace QEL::test
