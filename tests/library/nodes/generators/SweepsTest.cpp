#include <cmath>
#include <numbers>
#include <vector>

#include "SweepFixture.h"
#include "library/core/Matrix.h"

namespace QEL::test {
namespace {

using Extrude = NodeSurfacePolyExtrude;
using Planar = NodeSurfacePolyPlanar;

// The flat cap builder leans its plane by its small +z bias, a few 1e-9 at unit radius.
constexpr double kCapPlane = 1e-8;

double Distance(const Vector& a, const Vector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

Vector Apply(const Matrix& m, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, m, v);
  return out;
}

// ---- the shared source operations

TEST_F(SweepTest, LinkedChangesRebuildTheSurface) {
  struct Case {
    std::int32_t passed;
    std::int32_t expected;
  };
  for (std::int32_t classId : {Planar::kClassId, Extrude::kClassId}) {
    Node* surface = document.Add(classId);
    for (const Case& c : {Case{0, 0}, Case{1, 3}, Case{2, 2}, Case{4, 7}, Case{8, 8}, Case{5, 7}}) {
      surface->ClearChangeFlags();
      surface->OnDependencyChanged(c.passed);
      EXPECT_EQ(surface->GetChangeFlags(), c.expected) << std::hex << classId << " " << c.passed;
    }
  }
}

TEST_F(SweepTest, OnlyCurveNodesAreAcceptedAsSources) {
  EXPECT_TRUE(SweepSources::AcceptsSource(AddCircle()));
  EXPECT_TRUE(SweepSources::AcceptsSource(AddPolyline({{0, 0, 0}, {1, 0, 0}})));
  EXPECT_FALSE(SweepSources::AcceptsSource(Add<NodeSurfacePolyCube>()));
  EXPECT_FALSE(SweepSources::AcceptsSource(nullptr));
}

TEST_F(SweepTest, SourceSlotsOfTheSurfaces) {
  std::unique_ptr<SourceDefinitionList> planar(document.Add(Planar::kClassId)->GetSourceDefinitions());
  ASSERT_EQ(planar->GetCount(), 1);
  EXPECT_EQ((*planar)[0]->sourceId, 16);
  EXPECT_EQ((*planar)[0]->kind, SourceDefinition::kCurveNode);
  EXPECT_EQ((*planar)[0]->flags, 0);
  planar->Clear();
  std::unique_ptr<SourceDefinitionList> extrude(document.Add(Extrude::kClassId)->GetSourceDefinitions());
  ASSERT_EQ(extrude->GetCount(), 3);
  EXPECT_EQ((*extrude)[1]->flags, SourceDefinition::kHeading);
  EXPECT_EQ((*extrude)[2]->sourceId, 32);
  EXPECT_EQ((*extrude)[2]->flags, SourceDefinition::kSingle | SourceDefinition::kOptional);
  extrude->Clear();
}

// ---- planar

TEST_F(SweepTest, NewPlanarSurfaceIsOneDoubleSidedDiscInTheCirclesPlane) {
  NodeCurveCircle* circle = AddCircle();
  auto* planar = static_cast<Planar*>(document.Add(Planar::kClassId));
  EXPECT_TRUE(planar->GetDoubleSided());
  EXPECT_EQ(Caps(planar).GetInt32(NodeSurfacePoly::kCapsEndTypeId), 0);
  EXPECT_EQ(Caps(planar).GetInt32(NodeSurfacePoly::kCapsStartTypeId), 1);
  Link(planar, 16, circle);
  const Vector normal = FirstFragment(circle).GetAverageNormal(Matrix::Identity());
  auto mesh = Build(planar);
  ASSERT_TRUE(IsSound(*mesh));
  auto groups = CountsByGroup(*mesh);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[1].triangles, 34);
  for (const Vector& p : GroupPoints(*mesh, 1)) EXPECT_NEAR(DotOf(p, normal), 0.0, kCapPlane);
  // The cap faces along the curve's normal; the end cap, once on, the other way.
  EXPECT_GT(DotOf(FaceNormal(*mesh, 0), normal), 0.0);
  Caps(planar).SetInt32(NodeSurfacePoly::kCapsEndTypeId, 1);
  mesh = Build(planar);
  groups = CountsByGroup(*mesh);
  EXPECT_EQ(groups[2].triangles, 34);
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const double facing = DotOf(FaceNormal(*mesh, f), normal);
    EXPECT_TRUE(mesh->GetFaces()[f].shadingGroup == 1 ? facing > 0.0 : facing < 0.0) << f;
  }
  Values(planar).SetBool(Planar::kFlipNormalsId, true);
  mesh = Build(planar);
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const double facing = DotOf(FaceNormal(*mesh, f), normal);
    EXPECT_TRUE(mesh->GetFaces()[f].shadingGroup == 1 ? facing < 0.0 : facing > 0.0) << f;
  }
}

TEST_F(SweepTest, PlanarCapsEachCurveAloneWhereItsNodeIsPlaced) {
  NodeCurveCircle* first = AddCircle();
  NodeCurveCircle* second = AddCircle();
  SetVector(second, Node::kTranslationId, 0.5, 0, 0);
  second->UpdateLocalMatrices();
  Evaluate(second);
  Node* planar = document.Add(Planar::kClassId);
  Link(planar, 16, first);
  Link(planar, 16, second, 1);
  auto mesh = Build(planar);
  // Two overlapping discs, not one outline with a hole or their union.
  EXPECT_EQ(CountsByGroup(*mesh)[1].triangles, 68);
  double largest = -1e9;
  for (const Vector& p : GroupPoints(*mesh, 1)) largest = std::max(largest, p.x);
  EXPECT_NEAR(largest, 1.5, 1e-9);
}

TEST_F(SweepTest, PlanarCutsInnerFragmentsAsHoles) {
  Node* ring = document.Add(NodeCurve::kClassId);
  auto* curve = new CustomDataCurve;
  for (double r : {2.0, 1.0}) {
    auto* fragment = new CurveFragment;
    fragment->interpolation = CurveFragment::Linear;
    fragment->subdivision = CurveFragment::ControlPoints;
    fragment->closed = true;
    for (const Vector& p : {Vector{-r, -r, 0, 1}, Vector{r, -r, 0, 1}, Vector{r, r, 0, 1}, Vector{-r, r, 0, 1}}) {
      CurveControlPoint point;
      point.position = p;
      fragment->points.Add(point);
    }
    fragment->RebuildSpans();
    fragment->Tessellate(CurveNodeSettings{});
    curve->GetFragments().Add(fragment);
  }
  ring->SetGeometry(curve);
  Evaluate(ring);
  Node* planar = document.Add(Planar::kClassId);
  Link(planar, 16, ring);
  auto mesh = Build(planar);
  ASSERT_GT(mesh->GetFaces().GetCount(), 0);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  double area = 0.0;
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const Vector n = FaceNormal(*mesh, f);
    area += std::sqrt(DotOf(n, n)) / 2.0;
    const CornerQuad& q = positions.corners[f];
    const Vector& a = positions.values[q[0]];
    const Vector& b = positions.values[q[1]];
    const Vector& c = positions.values[q[2]];
    const Vector centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0, 1};
    EXPECT_FALSE(std::fabs(centre.x) < 1.0 && std::fabs(centre.y) < 1.0) << "face " << f << " covers the hole";
  }
  EXPECT_NEAR(area, 16.0 - 4.0, 1e-9);
}

// ---- bad links of every surface made from curves

TEST_F(SweepTest, LinksThatHoldNoCurveAddNothing) {
  Node* cube = Add<NodeSurfacePolyCube>();
  cube->EvaluateGeometry(true);
  for (std::int32_t classId : {Planar::kClassId, Extrude::kClassId}) {
    Node* surface = document.Add(classId);
    auto empty = Build(surface);
    EXPECT_EQ(empty->GetFaces().GetCount(), 0) << "no link";
    LinkAnyNode(surface, 16, cube);
    ASSERT_EQ(surface->GetSourceNode(16, 0), cube);
    auto mesh = Build(surface);
    EXPECT_EQ(mesh->GetFaces().GetCount(), 0) << std::hex << classId;
    Node* unevaluated = document.Add(NodeCurve::kClassId);
    Link(surface, 16, unevaluated, 1);
    mesh = Build(surface);
    EXPECT_EQ(mesh->GetFaces().GetCount(), 0) << std::hex << classId;
  }
}

// ---- extrude

TEST_F(SweepTest, DefaultExtrudeOfTheCircleIsAClosedCappedTube) {
  NodeCurveCircle* circle = AddCircle();
  const CurveFragment& profile = FirstFragment(circle);
  ASSERT_EQ(profile.points.GetCount(), 4);
  ASSERT_EQ(profile.samples.GetCount(), 37);
  const Vector normal = profile.GetAverageNormal(Matrix::Identity());
  Node* extrude = document.Add(Extrude::kClassId);
  EXPECT_EQ(Caps(extrude).GetInt32(NodeSurfacePoly::kCapsStartTypeId), 1);
  EXPECT_EQ(Caps(extrude).GetInt32(NodeSurfacePoly::kCapsEndTypeId), 1);
  EXPECT_TRUE(static_cast<NodeSurfacePoly*>(extrude)->GetDoubleSided());
  Link(extrude, 16, circle);
  const std::int32_t firstEvent = events.GetListedCount();
  auto mesh = Build(extrude);
  ASSERT_TRUE(IsSound(*mesh));
  const auto logged = EventsSince(firstEvent);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].source, String(u"Surface Poly Extrude"));
  EXPECT_EQ(mesh->GetVertices().GetCount(), 72);
  auto groups = CountsByGroup(*mesh);
  EXPECT_EQ(groups[1].faces, 36);
  EXPECT_EQ(groups[1].triangles, 0);
  EXPECT_EQ(groups[2].triangles, 34);
  EXPECT_EQ(groups[2].faces, 34);
  EXPECT_EQ(groups[3].triangles, 34);
  EXPECT_TRUE(IsClosed(*mesh));
  for (const Vector& p : GroupPoints(*mesh, 2)) EXPECT_NEAR(DotOf(p, normal), 1.0, kCapPlane);
  for (const Vector& p : GroupPoints(*mesh, 3)) EXPECT_NEAR(DotOf(p, normal), 0.0, kCapPlane);
  // The start cap faces along the sweep, the end cap against it.
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const std::int32_t group = mesh->GetFaces()[f].shadingGroup;
    if (group == 2) {
      EXPECT_GT(DotOf(FaceNormal(*mesh, f), normal), 0.0);
    } else if (group == 3) {
      EXPECT_LT(DotOf(FaceNormal(*mesh, f), normal), 0.0);
    }
  }
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  const SurfaceChannel& texture = *mesh->GetChannel(5);
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    if (mesh->GetFaces()[f].shadingGroup != 1) continue;
    for (std::int32_t c = 0; c < 4; ++c) {
      const double height = DotOf(positions.values[positions.corners[f][c]], normal);
      const Vector& uv = texture.values[texture.corners[f][c]];
      EXPECT_NEAR(uv.y, 1.0 - height, 1e-9);
      EXPECT_EQ(uv.z, 0.5);
    }
  }
}

TEST_F(SweepTest, TwistAndScaleTurnAndGrowTheRings) {
  NodeCurveCircle* circle = AddCircle();
  SetVector(circle, Node::kTranslationId, 2, 0, 0);
  circle->UpdateLocalMatrices();
  Evaluate(circle);
  const CurveFragment& profile = FirstFragment(circle);
  const Matrix local = circle->GetLocalMatrix();
  const Vector normal = profile.GetAverageNormal(local);
  Node* extrude = document.Add(Extrude::kClassId);
  Link(extrude, 16, circle);
  Values(extrude).SetFloat64(Extrude::kTwistId, 90.0);
  Values(extrude).SetFloat64(Extrude::kScaleId, 2.0);
  Values(extrude).SetInt32(Extrude::kSegmentsId, 4);
  Values(extrude).SetBool(Extrude::kWeldSeamsId, false);
  auto mesh = Build(extrude);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  const std::int32_t n = profile.samples.GetCount();
  const Vector origin{2, 0, 0, 1};
  for (std::int32_t k = 0; k <= 4; ++k) {
    Matrix turn;
    turn.SetRotationAxis(normal, 22.5 * k);
    for (std::int32_t j = 0; j < n; ++j) {
      const Vector p = Apply(local, profile.samples[j].position);
      const Vector q = Apply(turn, Vector{p.x - 2, p.y, p.z, 0.0});
      const double s = 1.0 + 0.25 * k;
      const Vector expected{origin.x + s * q.x + 0.25 * k * normal.x, s * q.y + 0.25 * k * normal.y,
                            s * q.z + 0.25 * k * normal.z, 1};
      EXPECT_LT(Distance(positions.values[k * n + j], expected), 1e-9) << k << " " << j;
    }
  }
}

TEST_F(SweepTest, PathStylesPlaceTheFirstRingByTheOriginRule) {
  NodeCurveCircle* circle = AddCircle();
  SetVector(circle, Node::kTranslationId, 3, 0, 0);
  circle->UpdateLocalMatrices();
  Evaluate(circle);
  Node* path = AddPolyline({{1, 1, 0}, {1, 1, 2}, {1, 3, 2}});
  const CurveFragment& profile = FirstFragment(circle);
  const Vector p0 = Apply(circle->GetLocalMatrix(), profile.samples[0].position);
  struct Case {
    std::int32_t origin;
    Vector firstPoint;
  };
  // The ring's offset from the profile node's origin (3, 0, 0) is p0 - (3, 0, 0).
  const Vector offset{p0.x - 3, p0.y, p0.z, 0};
  for (const Case& c : {Case{0, {offset.x, offset.y, offset.z, 1}}, Case{1, p0},
                        Case{2, {1 + offset.x, 1 + offset.y, offset.z, 1}}}) {
    Node* extrude = document.Add(Extrude::kClassId);
    Link(extrude, 16, circle);
    Link(extrude, 32, path);
    Values(extrude).SetInt32(Extrude::kStyleId, 1);
    Values(extrude).SetInt32(Extrude::kOriginId, c.origin);
    Values(extrude).SetBool(Extrude::kWeldSeamsId, false);
    auto mesh = Build(extrude);
    ASSERT_EQ(mesh->GetVertices().GetCount(), 37 * 3 + 2 * 36) << c.origin;
    const SurfaceChannel& positions = *mesh->GetChannel(0);
    EXPECT_LT(Distance(positions.values[0], c.firstPoint), 1e-9) << c.origin;
    // Later rings only move with the path.
    const Vector& ring2 = positions.values[2 * 37];
    EXPECT_LT(Distance(ring2, {c.firstPoint.x, c.firstPoint.y + 2, c.firstPoint.z + 2, 1}), 1e-9) << c.origin;
  }
}

TEST_F(SweepTest, TurnedPathStyleTurnsTheRingsWithThePath) {
  Node* square = AddPolyline({{-0.5, 0, -0.5}, {0.5, 0, -0.5}, {0.5, 0, 0.5}, {-0.5, 0, 0.5}}, true);
  Node* path = AddPolyline({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}});
  Node* extrude = document.Add(Extrude::kClassId);
  Link(extrude, 16, square);
  Link(extrude, 32, path);
  Values(extrude).SetInt32(Extrude::kStyleId, 2);
  Values(extrude).SetInt32(Extrude::kOriginId, 2);
  Values(extrude).SetBool(Extrude::kWeldSeamsId, false);
  auto mesh = Build(extrude);
  ASSERT_TRUE(IsSound(*mesh));
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  // The square of the last ring stands across the last path direction (+x).
  for (std::int32_t j = 0; j < 5; ++j) EXPECT_NEAR(positions.values[2 * 5 + j].x, 2.0, 1e-9) << j;
  for (std::int32_t j = 0; j < 5; ++j) EXPECT_NEAR(positions.values[j].y, 0.0, 1e-9) << j;
}

TEST_F(SweepTest, PathOfOnePointEmptiesOnlyThePathStyles) {
  NodeCurveCircle* circle = AddCircle();
  Node* path = AddPolyline({{0, 0, 0}});
  for (std::int32_t style : {0, 1, 2}) {
    Node* extrude = document.Add(Extrude::kClassId);
    Link(extrude, 16, circle);
    Link(extrude, 32, path);
    Values(extrude).SetInt32(Extrude::kStyleId, style);
    auto mesh = Build(extrude);
    EXPECT_EQ(mesh->GetFaces().GetCount() > 0, style == 0) << style;
  }
}

TEST_F(SweepTest, OpenProfileIsCappedThroughItsClosingEdge) {
  Node* arc = AddPolyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  Node* extrude = document.Add(Extrude::kClassId);
  Link(extrude, 16, arc);
  Values(extrude).SetInt32(Extrude::kDirectionId, 3);
  auto mesh = Build(extrude);
  auto groups = CountsByGroup(*mesh);
  EXPECT_EQ(groups[1].faces, 3);
  EXPECT_EQ(groups[2].triangles, 2);
  EXPECT_EQ(groups[3].triangles, 2);
  for (const Vector& p : GroupPoints(*mesh, 2)) EXPECT_NEAR(p.z, 1.0, 1e-12);
}

TEST_F(SweepTest, ExtrudeRowsFollowTheStyle) {
  Node* extrude = document.Add(Extrude::kClassId);
  struct Case {
    bool integer;
    std::int32_t style;
    bool origin;
    bool distanceRows;
  };
  for (const Case& c : {Case{true, 0, false, true}, Case{true, 1, true, false}, Case{true, 2, true, false},
                        Case{false, 0, false, true}}) {
    if (c.integer) {
      Values(extrude).SetInt32(Extrude::kStyleId, c.style);
    } else {
      // A value of another kind reads as no style.
      Values(extrude).SetFloat64(Extrude::kStyleId, 1.0);
    }
    EXPECT_EQ(extrude->IsAttributeEnabled(Extrude::kOriginId), c.origin) << c.style;
    for (std::int32_t id : {Extrude::kDirectionId, Extrude::kDistanceId, Extrude::kSegmentsId})
      EXPECT_EQ(extrude->IsAttributeEnabled(id), c.distanceRows) << c.style << " " << std::hex << id;
    EXPECT_TRUE(extrude->IsAttributeEnabled(Extrude::kTwistId));
  }
}

TEST_F(SweepTest, ExtrudeValuesOutsideTheTemplateStillBuild) {
  NodeCurveCircle* circle = AddCircle();
  struct Case {
    std::int32_t segments;
    std::int32_t style;
    std::int32_t direction;
    std::int32_t rings;
  };
  for (const Case& c : {Case{0, 0, 0, 2}, Case{-1, 0, 0, 2}, Case{1000000, 0, 0, 513}, Case{1, 9, 0, 0},
                        Case{1, -3, 7, 2}}) {
    Node* extrude = document.Add(Extrude::kClassId);
    Link(extrude, 16, circle);
    Values(extrude).SetInt32(Extrude::kSegmentsId, c.segments);
    Values(extrude).SetInt32(Extrude::kStyleId, c.style);
    Values(extrude).SetInt32(Extrude::kDirectionId, c.direction);
    Values(extrude).SetInt32(Extrude::kOriginId, 12);
    Values(extrude).SetFloat64(Extrude::kScaleId, std::nan(""));
    auto mesh = Build(extrude);
    ASSERT_TRUE(IsSound(*mesh)) << c.segments;
    EXPECT_EQ(CountsByGroup(*mesh)[1].faces, 36 * std::max(c.rings - 1, 0)) << c.segments << " " << c.style;
  }
}

TEST(RotationBetweenFramesTest, CarriesOneFrameOntoTheOther) {
  struct Case {
    Vector axisA, upA, axisB, upB;
  };
  for (const Case& c : {Case{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}},
                        Case{{0, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, -1, 0}, {1, 0, 0, 0}},
                        Case{{1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}}) {
    const Matrix r = RotationBetweenFrames(c.axisA, c.upA, c.axisB, c.upB);
    EXPECT_LT(Distance(Apply(r, c.axisA), c.axisB), 1e-12);
    // The part of up A across axis A lands on the part of up B across axis B.
    const Vector across = Vector::Normalized(
        Vector{c.upA.x - c.axisA.x * DotOf(c.upA, c.axisA), c.upA.y - c.axisA.y * DotOf(c.upA, c.axisA),
               c.upA.z - c.axisA.z * DotOf(c.upA, c.axisA), 0});
    const Vector acrossB = Vector::Normalized(
        Vector{c.upB.x - c.axisB.x * DotOf(c.upB, c.axisB), c.upB.y - c.axisB.y * DotOf(c.upB, c.axisB),
               c.upB.z - c.axisB.z * DotOf(c.upB, c.axisB), 0});
    EXPECT_LT(Distance(Apply(r, across), acrossB), 1e-12);
  }
  const Matrix degenerate = RotationBetweenFrames({0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0});
  EXPECT_LT(Distance(Apply(degenerate, {1, 2, 3, 1}), {1, 2, 3, 1}), 1e-12);
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

using Lathe = NodeSurfacePolyLathe;

class LatheTest : public SweepTest {
 protected:
  // The open linear profile (1,0,0), (1,1,0), (0.5,2,0), three samples, turned about Y.
  Node* AddLathe() {
    Node* profile = AddPolyline({{1, 0, 0}, {1, 1, 0}, {0.5, 2, 0}});
    Node* lathe = document.Add(Lathe::kClassId);
    Link(lathe, 16, profile);
    return lathe;
  }
};

TEST_F(LatheTest, OpenProfileTurnedAboutY) {
  struct Case {
    const char* name;
    std::int32_t capTypes;
    bool capTop;
    std::int32_t vertices;
    std::int32_t faces;
    std::int32_t triangles;
    std::int32_t startCap;
    std::int32_t endCap;
    bool closed;
  };
  for (const Case& c : {Case{"defaults", 0, false, 48, 32, 0, 0, 0, false},
                        Case{"capped", 1, false, 48, 60, 28, 14, 14, true},
                        Case{"pole", 0, true, 49, 48, 16, 0, 0, false},
                        Case{"pole capped", 1, true, 49, 62, 30, 0, 14, true}}) {
    Node* lathe = AddLathe();
    Caps(lathe).SetInt32(NodeSurfacePoly::kCapsStartTypeId, c.capTypes);
    Caps(lathe).SetInt32(NodeSurfacePoly::kCapsEndTypeId, c.capTypes);
    Values(lathe).SetBool(Lathe::kCapTopId, c.capTop);
    auto mesh = Build(lathe);
    ASSERT_TRUE(IsSound(*mesh)) << c.name;
    const MeshCounts counts = CountsOf(*mesh);
    EXPECT_EQ(counts.vertices, c.vertices) << c.name;
    EXPECT_EQ(counts.faces, c.faces) << c.name;
    EXPECT_EQ(counts.triangles, c.triangles) << c.name;
    auto groups = CountsByGroup(*mesh);
    EXPECT_EQ(groups[2].triangles, c.startCap) << c.name;
    EXPECT_EQ(groups[3].triangles, c.endCap) << c.name;
    EXPECT_EQ(IsClosed(*mesh), c.closed) << c.name;
  }
}

TEST_F(LatheTest, NewLatheIsUncappedAndItsSweepRowsFollowTheSwitch) {
  Node* lathe = document.Add(Lathe::kClassId);
  EXPECT_EQ(Caps(lathe).GetInt32(NodeSurfacePoly::kCapsStartTypeId), 0);
  EXPECT_EQ(Caps(lathe).GetInt32(NodeSurfacePoly::kCapsEndTypeId), 0);
  EXPECT_TRUE(static_cast<NodeSurfacePoly*>(lathe)->GetDoubleSided());
  EXPECT_EQ(static_cast<NodeSurfacePoly*>(lathe)->GetShadingGroupCount(), 5);
  for (bool on : {false, true}) {
    Values(lathe).SetBool(Lathe::kLatheSweepId, on);
    for (std::int32_t id : {Lathe::kStartSweepAngleId, Lathe::kEndSweepAngleId, Lathe::kCreateSweepSurfaceId})
      EXPECT_EQ(lathe->IsAttributeEnabled(id), on) << std::hex << id;
    EXPECT_TRUE(lathe->IsAttributeEnabled(Lathe::kCapTopId));
  }
}

TEST_F(LatheTest, PartialSweepPlacesRingsAndClosesTheCutWhenAsked) {
  for (bool surfaces : {true, false}) {
    Node* lathe = AddLathe();
    Values(lathe).SetBool(Lathe::kLatheSweepId, true);
    Values(lathe).SetFloat64(Lathe::kEndSweepAngleId, 90.0);
    Values(lathe).SetBool(Lathe::kCreateSweepSurfaceId, surfaces);
    Values(lathe).SetBool(Lathe::kWeldSeamsId, false);
    auto mesh = Build(lathe);
    const SurfaceChannel& positions = *mesh->GetChannel(0);
    // Point i of the profile, ring r: vertex i * 17 + r.
    for (std::int32_t r = 0; r <= 16; ++r) {
      const double a = 90.0 * r / 16 * std::numbers::pi / 180.0;
      const Vector& p = positions.values[r];
      EXPECT_NEAR(p.x, std::cos(a), 1e-9) << r;
      EXPECT_NEAR(p.z, -std::sin(a), 1e-9) << r;
    }
    auto groups = CountsByGroup(*mesh);
    EXPECT_EQ(groups.count(4) > 0 && groups[4].faces > 0, surfaces);
    EXPECT_EQ(groups.count(5) > 0 && groups[5].faces > 0, surfaces);
  }
}

TEST_F(LatheTest, ProfileNodeIsPlacedBeforeTheTurn) {
  Node* profile = AddPolyline({{1, 0, 0}, {1, 1, 0}});
  SetVector(profile, Node::kTranslationId, 2, 0, 0);
  profile->UpdateLocalMatrices();
  Evaluate(profile);
  Node* lathe = document.Add(Lathe::kClassId);
  Link(lathe, 16, profile);
  auto mesh = Build(lathe);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  for (std::int32_t i = 0; i < positions.values.GetCount(); ++i) {
    const Vector& p = positions.values[i];
    EXPECT_NEAR(std::hypot(p.x, p.z), 3.0, 1e-9) << i;
  }
}

TEST_F(LatheTest, ValuesOutsideTheTemplateStillBuild) {
  struct Case {
    std::int32_t axis;
    std::int32_t segments;
    std::int32_t rings;
  };
  // "Axis" 3 to 5 repeat X, Y, Z; counts are clamped to 3..128.
  for (const Case& c : {Case{4, 0, 3}, Case{3, -1, 3}, Case{5, 1000000, 128}, Case{-7, 16, 16}}) {
    Node* lathe = AddLathe();
    Values(lathe).SetInt32(Lathe::kAxisId, c.axis);
    Values(lathe).SetInt32(Lathe::kSweepSegmentsId, c.segments);
    Values(lathe).SetFloat64(Lathe::kEndSweepAngleId, std::nan(""));
    Values(lathe).SetBool(Lathe::kLatheSweepId, true);
    auto mesh = Build(lathe);
    ASSERT_TRUE(IsSound(*mesh)) << c.axis;
    EXPECT_EQ(CountsByGroup(*mesh)[1].faces, 2 * c.rings) << c.axis << " " << c.segments;
  }
  EXPECT_EQ(Lathe::AxisOf(4), 1);
  EXPECT_EQ(Lathe::AxisOf(-1), 2);
}

}  // namespace
}  // namespace QEL::test
