/*
 * Builds surfaces from curve nodes and checks the meshes: flat caps, extrusions, lathes, lofts,
 * birails and bevels, together with the frame rotation and edge blend functions used on their own.
 * A typical test adds and evaluates its curves, links them into numbered sources of a surface,
 * sets attribute values and then builds, in that order, because the build reads the evaluated
 * curves. Results are read from channel 0 for positions, channel 5 for texture coordinates and the
 * shading group of a face, which tells sides from caps. Several tests switch welding off or take
 * the result of BuildSurface directly, so that vertices keep their ring and sample order.
 */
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

// Compares x, y and z and leaves w out, so a point and a direction with equal coordinates count as
// equal here.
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
  // Bits handed to OnDependencyChanged and the change flags expected afterwards. Bit 1 also raises
  // 2, and bit 4 also raises 1 and 2, while 2 and 8 pass through alone. Combined bits give the
  // union: 5 is 4 with 1, so 7 with 3, which is 7.
  struct Case {
    std::int32_t passed;
    std::int32_t expected;
  };
  for (std::int32_t classId : {Planar::kClassId, Extrude::kClassId}) {
    Node* surface = document.Add(classId);
    for (const Case& c : {Case{0, 0}, Case{1, 3}, Case{2, 2}, Case{4, 7}, Case{8, 8}, Case{5, 7}}) {
      // Cleared before each call, so that the flags read back come from this case and not from the
      // node's creation or the case before.
      surface->ClearChangeFlags();
      surface->OnDependencyChanged(c.passed);
      EXPECT_EQ(surface->GetChangeFlags(), c.expected) << std::hex << classId << " " << c.passed;
    }
  }
}

TEST_F(SweepTest, OnlyCurveNodesAreAcceptedAsSources) {
  EXPECT_TRUE(SweepSources::AcceptsSource(AddCircle()));
  EXPECT_TRUE(SweepSources::AcceptsSource(AddPolyline({{0, 0, 0}, {1, 0, 0}})));
  // A surface node is refused although it is a generator like the circle, so the test is on
  // producing a curve and not on being a generator. Null is answered with false, which lets
  // callers pass the result of a failed lookup.
  EXPECT_FALSE(SweepSources::AcceptsSource(Add<NodeSurfacePolyCube>()));
  EXPECT_FALSE(SweepSources::AcceptsSource(nullptr));
}

TEST_F(SweepTest, SourceSlotsOfTheSurfaces) {
  // The test takes ownership of the returned list, so it is held in a unique_ptr. Index and source
  // id are different things: the planar surface has one slot at index 0, and its id is 16.
  std::unique_ptr<SourceDefinitionList> planar(document.Add(Planar::kClassId)->GetSourceDefinitions());
  ASSERT_EQ(planar->GetCount(), 1);
  EXPECT_EQ((*planar)[0]->sourceId, 16);
  EXPECT_EQ((*planar)[0]->kind, SourceDefinition::kCurveNode);
  EXPECT_EQ((*planar)[0]->flags, 0);
  planar->Clear();
  std::unique_ptr<SourceDefinitionList> extrude(document.Add(Extrude::kClassId)->GetSourceDefinitions());
  ASSERT_EQ(extrude->GetCount(), 3);
  // The heading takes up index 1 of the list, so the path slot with id 32 comes at index 2. Code
  // that walks the definitions by index has to expect entries that are headings. The path is
  // marked optional and single.
  EXPECT_EQ((*extrude)[1]->flags, SourceDefinition::kHeading);
  EXPECT_EQ((*extrude)[2]->sourceId, 32);
  EXPECT_EQ((*extrude)[2]->flags, SourceDefinition::kSingle | SourceDefinition::kOptional);
  extrude->Clear();
}

// ---- planar

TEST_F(SweepTest, NewPlanarSurfaceIsOneDoubleSidedDiscInTheCirclesPlane) {
  // The circle stays at the origin with no placement of its own, which is why the identity matrix
  // is enough to get its normal below, and why points of the disc must have a dot product of 0
  // with that normal.
  NodeCurveCircle* circle = AddCircle();
  auto* planar = static_cast<Planar*>(document.Add(Planar::kClassId));
  EXPECT_TRUE(planar->GetDoubleSided());
  // A planar surface starts with its start cap on and its end cap off. It has no sides, so the
  // caps take shading groups 1 and 2 here, where a swept surface uses 1 for the sides and 2 and 3
  // for the caps.
  EXPECT_EQ(Caps(planar).GetInt32(NodeSurfacePoly::kCapsEndTypeId), 0);
  EXPECT_EQ(Caps(planar).GetInt32(NodeSurfacePoly::kCapsStartTypeId), 1);
  Link(planar, 16, circle);
  const Vector normal = FirstFragment(circle).GetAverageNormal(Matrix::Identity());
  auto mesh = Build(planar);
  ASSERT_TRUE(IsSound(*mesh));
  auto groups = CountsByGroup(*mesh);
  ASSERT_EQ(groups.size(), 1u);
  // The circle's 37 samples end on a copy of the first, leaving 36 distinct outline points. A
  // triangulated polygon of n points has n - 2 triangles, so 34.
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
  // The end cap is still on, so both groups are present and both must have turned over: group 1
  // now faces against the curve's normal and group 2 along it.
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
  // The translation is written first, then the local matrices are updated and the node is
  // evaluated, so that the planar surface finds the second circle already moved.
  SetVector(second, Node::kTranslationId, 0.5, 0, 0);
  second->UpdateLocalMatrices();
  Evaluate(second);
  Node* planar = document.Add(Planar::kClassId);
  Link(planar, 16, first);
  Link(planar, 16, second, 1);
  auto mesh = Build(planar);
  // Two overlapping discs, not one outline with a hole or their union.
  EXPECT_EQ(CountsByGroup(*mesh)[1].triangles, 68);
  // Starts far below any coordinate in the scene so that the first point replaces it. The expected
  // maximum is the second circle's offset of 0.5 plus its radius of 1; a build that ignored the
  // node's placement would give 1.
  double largest = -1e9;
  for (const Vector& p : GroupPoints(*mesh, 1)) largest = std::max(largest, p.x);
  EXPECT_NEAR(largest, 1.5, 1e-9);
}

TEST_F(SweepTest, PlanarCutsInnerFragmentsAsHoles) {
  Node* ring = document.Add(NodeCurve::kClassId);
  auto* curve = new CustomDataCurve;
  // One curve object gets two fragments, squares with half sides 2 and 1. Both are listed in the
  // same turning direction, so the hole cannot be recognised from an opposite winding; it has to
  // follow from one square lying inside the other.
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
    // The control points are complete before the spans are rebuilt, and tessellation comes after
    // that, since it produces the samples from them.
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
  // Adds up the triangle areas: the face normal is used at its full cross product length, which is
  // twice the area, hence the division by 2. The total must be the outer square minus the inner
  // one, 4 x 4 - 2 x 2 = 12. An overlap or a gap would change the sum.
  double area = 0.0;
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    const Vector n = FaceNormal(*mesh, f);
    area += std::sqrt(DotOf(n, n)) / 2.0;
    const CornerQuad& q = positions.corners[f];
    const Vector& a = positions.values[q[0]];
    const Vector& b = positions.values[q[1]];
    const Vector& c = positions.values[q[2]];
    // The triangle's centroid, taken from its first three corners. If it falls strictly inside the
    // inner square, the face covers part of the hole. This points at the face concerned, which the
    // area sum cannot do.
    const Vector centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0, 1};
    EXPECT_FALSE(std::fabs(centre.x) < 1.0 && std::fabs(centre.y) < 1.0) << "face " << f << " covers the hole";
  }
  EXPECT_NEAR(area, 16.0 - 4.0, 1e-9);
}

// ---- bad links of every surface made from curves

TEST_F(SweepTest, LinksThatHoldNoCurveAddNothing) {
  Node* cube = Add<NodeSurfacePolyCube>();
  // The cube is evaluated so that the link leads to real geometry of the wrong kind. A surface
  // that checked merely whether its source has geometry, and not whether it is a curve, would fail
  // here.
  cube->EvaluateGeometry(true);
  for (std::int32_t classId : {Planar::kClassId, Extrude::kClassId, NodeSurfacePolyLoft::kClassId,
                               NodeSurfacePolyBirail::kClassId, NodeSurfacePolyBevel::kClassId}) {
    Node* surface = document.Add(classId);
    auto empty = Build(surface);
    EXPECT_EQ(empty->GetFaces().GetCount(), 0) << "no link";
    LinkAnyNode(surface, 16, cube);
    // Makes sure the link really resolves to the cube. Otherwise the zero faces below would prove
    // no more than the case without a link did.
    ASSERT_EQ(surface->GetSourceNode(16, 0), cube);
    auto mesh = Build(surface);
    EXPECT_EQ(mesh->GetFaces().GetCount(), 0) << std::hex << classId;
    // A curve node that was never evaluated and was given no geometry. It goes into entry 1 while
    // the cube stays in entry 0, so the build meets both kinds of unusable source in one pass.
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
  // 37 samples close the circle with a repeated point. The counts below follow from it: 2 rings x
  // 36 welded points = 72 vertices, 36 wall quads, and 36 - 2 = 34 triangles in each cap.
  ASSERT_EQ(profile.samples.GetCount(), 37);
  const Vector normal = profile.GetAverageNormal(Matrix::Identity());
  Node* extrude = document.Add(Extrude::kClassId);
  EXPECT_EQ(Caps(extrude).GetInt32(NodeSurfacePoly::kCapsStartTypeId), 1);
  EXPECT_EQ(Caps(extrude).GetInt32(NodeSurfacePoly::kCapsEndTypeId), 1);
  EXPECT_TRUE(static_cast<NodeSurfacePoly*>(extrude)->GetDoubleSided());
  Link(extrude, 16, circle);
  // The number of events already listed is taken just before the build, so that EventsSince
  // returns what this build reported: a single entry under the surface's own name.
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
  // The default sweep moves the profile by 1 along its normal. The start cap, group 2, lies at the
  // far end at height 1, and the end cap, group 3, stays in the profile's plane. The names follow
  // the facing of the caps, not the order of the sweep.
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
    // Restricts the texture check to the walls. They are quads, as asserted above, so reading four
    // corners per face is valid. Texture v falls from 1 at the profile to 0 at the far end: a
    // corner at height 0 has v = 1. The third component is 0.5 throughout the walls.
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
  // The normal is taken through the node's local matrix because the circle is no longer at the
  // origin. The same matrix places the profile samples when the expected points are worked out
  // below.
  const Matrix local = circle->GetLocalMatrix();
  const Vector normal = profile.GetAverageNormal(local);
  Node* extrude = document.Add(Extrude::kClassId);
  Link(extrude, 16, circle);
  Values(extrude).SetFloat64(Extrude::kTwistId, 90.0);
  Values(extrude).SetFloat64(Extrude::kScaleId, 2.0);
  Values(extrude).SetInt32(Extrude::kSegmentsId, 4);
  // Welding would merge the closing sample with the first and renumber the vertices. With it off,
  // sample j of ring k is vertex k * n + j, which the loop relies on.
  Values(extrude).SetBool(Extrude::kWeldSeamsId, false);
  auto mesh = Build(extrude);
  const SurfaceChannel& positions = *mesh->GetChannel(0);
  const std::int32_t n = profile.samples.GetCount();
  const Vector origin{2, 0, 0, 1};
  // Four segments give five rings, and twist, scale and height grow evenly with k. Ring 2, for
  // example, is turned by 45 degrees, scaled by 1 + 0.25 x 2 = 1.5 and lifted by 0.5; ring 4 has
  // the full 90 degrees, factor 2 and height 1.
  for (std::int32_t k = 0; k <= 4; ++k) {
    Matrix turn;
    turn.SetRotationAxis(normal, 22.5 * k);
    for (std::int32_t j = 0; j < n; ++j) {
      const Vector p = Apply(local, profile.samples[j].position);
      // The turn and the scale work about the profile node's origin at (2, 0, 0), so that offset
      // is taken off first and added back afterwards. Turning about the world origin instead would
      // swing the whole ring away.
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
  // Origin 0 puts the profile around the world origin, 1 leaves it where its node stands, and 2
  // puts it at the path's first point (1, 1, 0). In each case the ring keeps its own shape, since
  // sample 0 keeps the same offset from the chosen place.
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
    // Three path points give three rings of 37 samples. Without welding the two caps bring their
    // own 36 outline points, so the total is 111 + 72 = 183 vertices.
    ASSERT_EQ(mesh->GetVertices().GetCount(), 37 * 3 + 2 * 36) << c.origin;
    const SurfaceChannel& positions = *mesh->GetChannel(0);
    EXPECT_LT(Distance(positions.values[0], c.firstPoint), 1e-9) << c.origin;
    // Later rings only move with the path.
    const Vector& ring2 = positions.values[2 * 37];
    // The path runs from (1, 1, 0) to (1, 3, 2), a displacement of (0, 2, 2). That is added to the
    // first ring's point with no turn, which is what separates style 1 from style 2.
    EXPECT_LT(Distance(ring2, {c.firstPoint.x, c.firstPoint.y + 2, c.firstPoint.z + 2, 1}), 1e-9) << c.origin;
  }
}

TEST_F(SweepTest, TurnedPathStyleTurnsTheRingsWithThePath) {
  // The closed square lies in the XZ plane and has five samples, the last repeating the first. The
  // path leaves along +y, square to that plane, and then bends into +x, so the rings have to turn
  // to follow it.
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
  // A path of one point has no direction and no second ring, so styles 1 and 2 build nothing.
  // Style 0 does not use the path and must build as if none were linked.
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
  // Direction 3 sweeps towards +z here: the start cap is expected at z = 1, at the default
  // distance.
  Values(extrude).SetInt32(Extrude::kDirectionId, 3);
  auto mesh = Build(extrude);
  auto groups = CountsByGroup(*mesh);
  // Four points of an open line make three walls, with none between the last point (0, 1) and the
  // first (0, 0). The caps still treat the outline as closed and fill the four points with 4 - 2 =
  // 2 triangles each.
  EXPECT_EQ(groups[1].faces, 3);
  EXPECT_EQ(groups[2].triangles, 2);
  EXPECT_EQ(groups[3].triangles, 2);
  for (const Vector& p : GroupPoints(*mesh, 2)) EXPECT_NEAR(p.z, 1.0, 1e-12);
}

TEST_F(SweepTest, ExtrudeRowsFollowTheStyle) {
  Node* extrude = document.Add(Extrude::kClassId);
  // The value written as the style and which rows must then be enabled. Style 0 uses direction,
  // distance and segments; styles 1 and 2 take the sweep from a path and use the origin row
  // instead. Twist is enabled in every case.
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
  // The expected number of rings shows how values are limited. Segments below 1 act as 1, giving 2
  // rings, and a million is cut to 512, giving 513. Style -3 builds as style 0. Style 9 gives no
  // walls, since it is treated as a path style and no path is linked.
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
    // A scale that is not a number must not reach the positions. It is set in all cases together
    // with an origin of 12, so IsSound below is checked against both.
    Values(extrude).SetFloat64(Extrude::kScaleId, std::nan(""));
    auto mesh = Build(extrude);
    ASSERT_TRUE(IsSound(*mesh)) << c.segments;
    EXPECT_EQ(CountsByGroup(*mesh)[1].faces, 36 * std::max(c.rings - 1, 0)) << c.segments << " " << c.style;
  }
}

TEST(RotationBetweenFramesTest, CarriesOneFrameOntoTheOther) {
  // An axis and an up direction for each of the two frames. The up vector need not have unit
  // length, as (1, 0, 1) in the second case shows. In the third case the axes are equal, so the
  // rotation is a plain quarter turn about that axis.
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
  // A zero target axis defines no frame. The function then returns the identity, so (1, 2, 3)
  // comes back unchanged, instead of dividing by a zero length.
  const Matrix degenerate = RotationBetweenFrames({0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0});
  EXPECT_LT(Distance(Apply(degenerate, {1, 2, 3, 1}), {1, 2, 3, 1}), 1e-12);
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

using Lathe = NodeSurfacePolyLathe;

// Shares one small profile among the lathe tests. Its three samples give two bands of faces, and
// neither end touches the Y axis, so both ends leave an opening unless something closes them.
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
  // A full turn makes 16 rings, so 3 x 16 = 48 vertices and 2 x 16 = 32 quads. Two caps add 16 - 2
  // = 14 triangles each: 60 faces. The top option adds one pole vertex and a fan of 16 triangles,
  // and then the start cap is left out, so "pole capped" has 32 + 16 + 14 = 62 faces. The surface
  // is closed when both ends are filled.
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

// Unlike the extrude, a new lathe has its caps off. It counts five shading groups, the last two of
// which hold the cut faces of a partial sweep. The start angle, end angle and cut surface rows
// depend on the sweep switch, while the top option does not.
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
    // Without welding the vertex numbers follow from the profile point and the ring alone. A
    // partial sweep of 16 segments needs 17 rings, since its last ring does not fall back on the
    // first.
    Values(lathe).SetBool(Lathe::kWeldSeamsId, false);
    auto mesh = Build(lathe);
    const SurfaceChannel& positions = *mesh->GetChannel(0);
    // Point i of the profile, ring r: vertex i * 17 + r.
    for (std::int32_t r = 0; r <= 16; ++r) {
      // Ring r lies at r / 16 of the 90 degrees. The first profile point has radius 1 and turns
      // from +x towards -z, so ring 8, at 45 degrees, is expected at x = 0.707, z = -0.707.
      const double a = 90.0 * r / 16 * std::numbers::pi / 180.0;
      const Vector& p = positions.values[r];
      EXPECT_NEAR(p.x, std::cos(a), 1e-9) << r;
      EXPECT_NEAR(p.z, -std::sin(a), 1e-9) << r;
    }
    auto groups = CountsByGroup(*mesh);
    // The cut faces at the start and the end of the sweep lie in groups 4 and 5. count is asked
    // before the lookup, because indexing a std::map adds an entry for a key it lacks.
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
    // The profile sits at x = 1 and its node adds 2, so each point must be 3 from the Y axis.
    // Turning first and moving afterwards would give a tube of radius 1 around a shifted axis.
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
    // The profile has two bands, so the walls number twice the clamped segment count: 6 faces for
    // 0 segments and 256 for a million. About X the first point (1, 0, 0) lies on the axis, and
    // the expected count still includes the faces that meet there.
    Node* lathe = AddLathe();
    Values(lathe).SetInt32(Lathe::kAxisId, c.axis);
    Values(lathe).SetInt32(Lathe::kSweepSegmentsId, c.segments);
    // The end angle is not a number while the sweep switch is on, so the angle really is read. The
    // mesh must stay sound and keep its full count of faces.
    Values(lathe).SetFloat64(Lathe::kEndSweepAngleId, std::nan(""));
    Values(lathe).SetBool(Lathe::kLatheSweepId, true);
    auto mesh = Build(lathe);
    ASSERT_TRUE(IsSound(*mesh)) << c.axis;
    EXPECT_EQ(CountsByGroup(*mesh)[1].faces, 2 * c.rings) << c.axis << " " << c.segments;
  }
  // Axis numbers repeat in threes: 4 stands for the same axis as 1, and -1 wraps round to 2
  // instead of giving a negative index.
  EXPECT_EQ(Lathe::AxisOf(4), 1);
  EXPECT_EQ(Lathe::AxisOf(-1), 2);
}

}  // namespace
}  // namespace QEL::test

namespace QEL::test {
namespace {

using Loft = NodeSurfacePolyLoft;
using Birail = NodeSurfacePolyBirail;
using Bevel = NodeSurfacePolyBevel;

double Gap(const Vector& a, const Vector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class CurveSurfaceTest : public SweepTest {
 protected:
  // The default circle (in the XZ plane) of the radius at the height, placed by its node.
  NodeCurveCircle* AddCircleAt(double radius, double y) {
    auto* circle = static_cast<NodeCurveCircle*>(document.Add(NodeCurveCircle::kClassId));
    // The radius is set before Evaluate, because the samples are produced there. The height comes
    // from the node's translation and not from the curve's points, so these tests also cover
    // placement by the node.
    circle->GetLevel3Attributes()->SetFloat64(NodeCurveCircle::kRadiusId, radius);
    SetVector(circle, Node::kTranslationId, 0, y, 0);
    circle->UpdateLocalMatrices();
    Evaluate(circle);
    return circle;
  }

  // Calls BuildSurface directly, which gives the points row by row with closing samples still
  // separate, whereas Build returns the loft with its seam welded. The caller owns the result. A
  // node of any class other than loft or birail is cast to a bevel, so pass just these three.
  static std::unique_ptr<CustomDataSurfacePoly> Surface(Node* node) {
    if (node->GetClassId() == Loft::kClassId) return std::unique_ptr<CustomDataSurfacePoly>(static_cast<Loft*>(node)->BuildSurface());
    if (node->GetClassId() == Birail::kClassId)
      return std::unique_ptr<CustomDataSurfacePoly>(static_cast<Birail*>(node)->BuildSurface());
    return std::unique_ptr<CustomDataSurfacePoly>(static_cast<Bevel*>(node)->BuildSurface());
  }

  // Returns a reference into the mesh, so the mesh must outlive it and its values must not be
  // reallocated meanwhile.
  static const Vector& Position(const CustomDataSurfacePoly& mesh, std::int32_t vertex) {
    return mesh.GetChannel(0)->values[vertex];
  }
  static const Vector& Texture(const CustomDataSurfacePoly& mesh, std::int32_t vertex) {
    return mesh.GetChannel(5)->values[vertex];
  }
};

// ---- the three classes' shared source operations and Init

TEST_F(CurveSurfaceTest, NewSurfacesFollowTheirCurvesAndCapAsTheirClassSays) {
  // Loft and birail start with caps off and the bevel with caps on. The loft has one slot with a
  // toggle per entry. The birail has four definitions: a slot for each rail, with ids 16 and 32, a
  // heading, and the profiles under id 48.
  struct Case {
    std::int32_t classId;
    std::int32_t capType;
    std::int32_t definitions;
    std::int32_t firstFlags;
  };
  for (const Case& c : {Case{Loft::kClassId, 0, 1, SourceDefinition::kToggle}, Case{Birail::kClassId, 0, 4, 4},
                        Case{Bevel::kClassId, 1, 1, 0}}) {
    Node* surface = document.Add(c.classId);
    EXPECT_TRUE(static_cast<NodeSurfacePoly*>(surface)->GetDoubleSided()) << std::hex << c.classId;
    EXPECT_EQ(static_cast<NodeSurfacePoly*>(surface)->GetShadingGroupCount(), 3) << std::hex << c.classId;
    EXPECT_EQ(Caps(surface).GetInt32(NodeSurfacePoly::kCapsStartTypeId), c.capType) << std::hex << c.classId;
    EXPECT_EQ(Caps(surface).GetInt32(NodeSurfacePoly::kCapsEndTypeId), c.capType) << std::hex << c.classId;
    for (auto [passed, expected] : {std::pair{1, 3}, std::pair{4, 7}, std::pair{8, 8}}) {
      surface->ClearChangeFlags();
      surface->OnDependencyChanged(passed);
      EXPECT_EQ(surface->GetChangeFlags(), expected) << std::hex << c.classId;
    }
    std::unique_ptr<SourceDefinitionList> definitions(surface->GetSourceDefinitions());
    ASSERT_EQ(definitions->GetCount(), c.definitions) << std::hex << c.classId;
    EXPECT_EQ((*definitions)[0]->sourceId, 16);
    EXPECT_EQ((*definitions)[0]->kind, SourceDefinition::kCurveNode);
    EXPECT_EQ((*definitions)[0]->flags, c.firstFlags) << std::hex << c.classId;
    if (c.classId == Birail::kClassId) {
      EXPECT_EQ((*definitions)[1]->sourceId, 32);
      EXPECT_EQ((*definitions)[2]->flags, SourceDefinition::kHeading);
      EXPECT_EQ((*definitions)[3]->sourceId, 48);
      EXPECT_EQ((*definitions)[3]->flags, 0);
    }
    definitions->Clear();
    auto empty = Build(surface);
    EXPECT_EQ(empty->GetFaces().GetCount(), 0) << std::hex << c.classId;
  }
}

// ---- loft

TEST_F(CurveSurfaceTest, LoftOfTwoCirclesIsAWeldedTube) {
  Node* loft = document.Add(Loft::kClassId);
  Link(loft, 16, AddCircleAt(1, 0));
  Link(loft, 16, AddCircleAt(1, 2), 1);
  const std::int32_t firstEvent = events.GetListedCount();
  auto mesh = Build(loft);
  ASSERT_TRUE(IsSound(*mesh));
  const auto logged = EventsSince(firstEvent);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].source, String(u"Surface Poly Loft"));
  const MeshCounts counts = CountsOf(*mesh);
  // By default a gap has 8 segments, so 9 rings, and a section has 9 samples, the last equal to
  // the first. Welding leaves 9 x 8 = 72 of the 81 points, and the walls are 8 x 8 = 64 quads.
  EXPECT_EQ(counts.vertices, 72);
  EXPECT_EQ(counts.faces, 64);
  EXPECT_EQ(counts.triangles, 0);
  // Ring m of 8 lies at height 2m/8, its texture v at m/8.
  auto surface = Surface(loft);
  // In the unwelded surface ring m starts at vertex 9m. Texture u still reaches 1 at the closing
  // sample while its position is that of the first, which is why both samples are kept until
  // welding.
  for (std::int32_t m = 0; m <= 8; ++m) {
    for (std::int32_t j = 0; j <= 8; ++j) {
      EXPECT_NEAR(Position(*surface, m * 9 + j).y, 0.25 * m, 1e-9) << m << " " << j;
      EXPECT_NEAR(Texture(*surface, m * 9 + j).y, m / 8.0, 1e-12);
      EXPECT_NEAR(Texture(*surface, m * 9 + j).x, j / 8.0, 1e-12);
    }
    EXPECT_EQ(Position(*surface, m * 9 + 8).x, Position(*surface, m * 9).x) << "the closing sample is the first";
  }
  // With both caps on the tube is closed.
  Caps(loft).SetInt32(NodeSurfacePoly::kCapsStartTypeId, 1);
  Caps(loft).SetInt32(NodeSurfacePoly::kCapsEndTypeId, 1);
  mesh = Build(loft);
  auto groups = CountsByGroup(*mesh);
  EXPECT_EQ(groups[2].triangles, 6);
  EXPECT_EQ(groups[3].triangles, 6);
  EXPECT_TRUE(IsClosed(*mesh));
}

TEST_F(CurveSurfaceTest, LoftRingsFollowTheInterpolationRule) {
  struct Case {
    const char* name;
    std::vector<double> radii;
    bool smooth;
    // Per gap: the radius of its middle ring and that ring's texture v.
    std::vector<std::pair<double, double>> middles;
  };
  // Smooth lofts agree with a cubic through four sections, and v is the parameter within those
  // four. In "five smooth" the last two gaps both use sections 1 to 4 with radii 1, 1, 1, 2. Half
  // way through them the radius is (-1 + 9 + 9 - 2) / 16 = 0.9375 at v = 1.5, and in the last gap
  // (1 - 5 + 15 + 10) / 16 = 1.3125 at v = 2.5. Three sections give a parabola, two a straight
  // line. Linear lofts restart v in each gap.
  const Case cases[] = {
      {"five smooth", {1, 1, 1, 1, 2}, true, {{1, 0.5}, {1, 1.5}, {0.9375, 1.5}, {1.3125, 2.5}}},
      {"three smooth", {1, 2, 1}, true, {{1.75, 0.5}, {1.75, 1.5}}},
      {"three linear", {1, 2, 1}, false, {{1.5, 0.5}, {1.5, 0.5}}},
      {"two smooth", {1, 2}, true, {{1.5, 0.5}}},
  };
  for (const Case& c : cases) {
    Node* loft = document.Add(Loft::kClassId);
    Values(loft).SetBool(Loft::kSmoothId, c.smooth);
    for (std::size_t k = 0; k < c.radii.size(); ++k)
      Link(loft, 16, AddCircleAt(c.radii[k], static_cast<double>(k)), static_cast<std::int32_t>(k));
    auto mesh = Surface(loft);
    ASSERT_EQ(mesh->GetVertices().GetCount(), static_cast<std::int32_t>(((c.radii.size() - 1) * 8 + 1) * 9)) << c.name;
    for (std::size_t gap = 0; gap < c.middles.size(); ++gap) {
      // A gap adds 8 rings and shares its first ring with the gap before, so the middle of gap g
      // is ring 8g + 4. The radii are compared as ratios to ring 0, which needs the first radius
      // in each case to be 1.
      const std::int32_t ring = static_cast<std::int32_t>(gap * 8 + 4);
      for (std::int32_t j = 0; j < 8; ++j) {
        // Every section is the unit circle's shape scaled: the first ring measures it.
        const Vector& unit = Position(*mesh, j);
        const Vector& p = Position(*mesh, ring * 9 + j);
        EXPECT_NEAR(std::hypot(p.x, p.z), c.middles[gap].first * std::hypot(unit.x, unit.z), 1e-9)
            << c.name << " gap " << gap << " sample " << j;
        EXPECT_NEAR(Texture(*mesh, ring * 9 + j).y, c.middles[gap].second, 1e-12) << c.name << " gap " << gap;
      }
    }
  }
}

TEST_F(CurveSurfaceTest, LoftAndBirailReadTheirCurvesInWorldSpace) {
  // The second curve of each lies under a group moved by (0, 0, 5).
  Node* group = document.Add(ClassId::NodeGroup);
  SetVector(group, Node::kTranslationId, 0, 0, 5);
  // The group's matrices are brought up to date before a curve is hung under it, because the
  // curve's world matrix is worked out from its parent's.
  group->UpdateLocalMatrices();
  group->UpdateTransform();
  auto placeUnderGroup = [&](Node* curve) {
    Node::AddChild(group, curve, nullptr);
    curve->UpdateTransform();
    // Checks that the group's offset has reached the world matrix; without it the tests below
    // could not tell local from world space. Inside the lambda a failed ASSERT leaves the lambda
    // and not the test.
    ASSERT_NEAR(curve->GetWorldMatrix().m[2][3], 5.0, 1e-12);
  };
  Node* high = AddCircleAt(1, 2);
  placeUnderGroup(high);
  Node* loft = document.Add(Loft::kClassId);
  Link(loft, 16, AddCircleAt(1, 0));
  Link(loft, 16, high, 1);
  auto lofted = Surface(loft);
  const Vector unit = Position(*lofted, 2);
  EXPECT_LT(Gap(Position(*lofted, 8 * 9 + 2), {unit.x, 2, unit.z + 5, 1}), 1e-9);

  Node* rail = AddPolyline({{1, 0, 0}, {1, 0, 4}});
  placeUnderGroup(rail);
  Node* birail = document.Add(Birail::kClassId);
  Link(birail, 16, AddPolyline({{0, 0, 0}, {0, 0, 4}}));
  Link(birail, 32, rail);
  auto ruled = Surface(birail);
  // Vertex 15 ends the first row and vertex 255 the last of the 16 x 16 grid, so both lie on the
  // second rail. Its ends at z = 0 and z = 4 are moved by the group to 5 and 9.
  EXPECT_LT(Gap(Position(*ruled, 15), {1, 0, 5, 1}), 1e-9);
  EXPECT_LT(Gap(Position(*ruled, 255), {1, 0, 9, 1}), 1e-9);
}

TEST_F(CurveSurfaceTest, LoftSectionToggleReversesThatSection) {
  Node* first = AddPolyline({{0, 0, 0}, {4, 0, 0}});
  Node* second = AddPolyline({{0, 0, 1}, {4, 0, 1}});
  Node* loft = document.Add(Loft::kClassId);
  Link(loft, 16, first);
  Link(loft, 16, second, 1);
  // The toggle is stored in the source entry and not in the curve, so the same curve can run
  // forwards in one loft and backwards in another.
  loft->GetSourceEntry(16, 1)->SetBool(Node::kSourceOptionId, true);
  auto mesh = Surface(loft);
  for (std::int32_t j = 0; j <= 8; ++j) {
    EXPECT_NEAR(Position(*mesh, j).x, 0.5 * j, 1e-12) << j;
    // Nine samples over a length of 4 are 0.5 apart. The second section, ring 8, has to run from x
    // = 4 down to 0 while the first still runs upwards.
    EXPECT_NEAR(Position(*mesh, 8 * 9 + j).x, 4.0 - 0.5 * j, 1e-12) << j;
  }
}

TEST_F(CurveSurfaceTest, LoftSectionsEndingNearTheirStartAreClosed) {
  struct Case {
    double gap;
    bool closed;
  };
  // The two gaps lie on either side of the closing tolerance: an end 0.0005 from the start counts
  // as closed, one 0.002 away does not.
  for (const Case& c : {Case{0.0005, true}, Case{0.002, false}}) {
    Node* loft = document.Add(Loft::kClassId);
    for (std::int32_t k = 0; k < 2; ++k)
      Link(loft, 16, AddPolyline({{0, 0, 1.0 * k}, {1, 0, 1.0 * k}, {1, 1, 1.0 * k}, {c.gap, 0, 1.0 * k}}), k);
    auto mesh = Surface(loft);
    for (std::int32_t ring : {0, 8}) {
      const Vector& first = Position(*mesh, ring * 9);
      const Vector& last = Position(*mesh, ring * 9 + 8);
      // Compared exactly and not within a tolerance, because a closed section must repeat its
      // first sample bit for bit. Rings 0 and 8 are the two linked sections themselves.
      EXPECT_EQ(first.x == last.x && first.y == last.y && first.z == last.z, c.closed) << c.gap << " ring " << ring;
    }
  }
}

TEST_F(CurveSurfaceTest, OneUnusableSectionLeavesNoLoft) {
  Node* cube = Add<NodeSurfacePolyCube>();
  cube->EvaluateGeometry(true);
  // The unusable section always stands between two good circles. The loft must then be empty,
  // instead of skipping the gap and joining the outer two.
  struct Case {
    const char* name;
    Node* middle;
  };
  for (const Case& c : {Case{"one point", AddPolyline({{0, 0, 1}})}, Case{"no curve", document.Add(NodeCurve::kClassId)},
                        Case{"a surface", cube}}) {
    Node* loft = document.Add(Loft::kClassId);
    Link(loft, 16, AddCircleAt(1, 0));
    if (c.middle == cube) {
      // Linking a circle first creates entry 1, whose link is then replaced by one that takes any
      // node. The ordinary link is meant for curves, and the fixture's LinkAnyNode deals with
      // entry 0 alone.
      Link(loft, 16, AddCircleAt(1, 1), 1);
      DataContainer* entry = loft->GetSourceEntry(16, 1);
      ::QEL::Link* link = LinkNode::CreateForObject(loft->GetObjectId());
      ASSERT_TRUE(entry->SetLink(Node::kSourceLinkId, link));
      link->SetTarget(&document, cube->GetObjectId());
    } else {
      Link(loft, 16, c.middle, 1);
    }
    Link(loft, 16, AddCircleAt(1, 2), 2);
    auto mesh = Build(loft);
    ASSERT_TRUE(IsSound(*mesh));
    EXPECT_EQ(mesh->GetFaces().GetCount(), 0) << c.name;
    EXPECT_EQ(mesh->GetVertices().GetCount(), 0) << c.name;
  }
}

// ---- birail

TEST_F(CurveSurfaceTest, BirailWithoutProfileIsTheRuledStrip) {
  Node* birail = document.Add(Birail::kClassId);
  Link(birail, 16, AddPolyline({{0, 0, 0}, {0, 0, 4}}));
  Link(birail, 32, AddPolyline({{1, 0, 0}, {1, 0, 4}}));
  const std::int32_t firstEvent = events.GetListedCount();
  auto mesh = Build(birail);
  ASSERT_TRUE(IsSound(*mesh));
  ASSERT_EQ(EventsSince(firstEvent).size(), 1u);
  EXPECT_EQ(EventsSince(firstEvent)[0].source, String(u"Surface Poly Birail"));
  const MeshCounts counts = CountsOf(*mesh);
  // 16 samples along the rails by 16 across make 256 points and 15 x 15 = 225 quads. Row i runs
  // along the rails and j from the first rail to the second: vertex 16 x 3 + 5 is expected at
  // (1/3, 0, 0.8).
  EXPECT_EQ(counts.vertices, 256);
  EXPECT_EQ(counts.faces, 225);
  EXPECT_EQ(counts.triangles, 0);
  for (std::int32_t i = 0; i < 16; ++i)
    for (std::int32_t j = 0; j < 16; ++j) {
      EXPECT_LT(Gap(Position(*mesh, 16 * i + j), {j / 15.0, 0, 4.0 * i / 15.0, 1}), 1e-9) << i << " " << j;
      EXPECT_NEAR(Texture(*mesh, 16 * i + j).x, j / 15.0, 1e-12);
      EXPECT_NEAR(Texture(*mesh, 16 * i + j).y, i / 15.0, 1e-12);
    }
  // Without a rail there is nothing to sweep along.
  Node* oneRail = document.Add(Birail::kClassId);
  Link(oneRail, 16, AddPolyline({{0, 0, 0}, {0, 0, 4}}));
  EXPECT_EQ(Build(oneRail)->GetFaces().GetCount(), 0);
}

TEST_F(CurveSurfaceTest, BirailFitsAnOpenProfileBetweenTheRails) {
  // The profile is 1 wide and 0.5 high and the rails are 2 apart, so fitting doubles its width. A
  // proportional fit doubles the height as well, to 1, and otherwise it stays 0.5. A profile drawn
  // from the second rail must give the same rows, not mirrored ones.
  struct Case {
    const char* name;
    bool proportional;
    bool smooth;
    // The profile node's place: at the origin (the key sits at the rails' start) or at the
    // middle of the rails (three keys).
    bool midRail;
    bool drawnBackwards;
    double middleHeight;
  };
  for (const Case& c : {Case{"proportional", true, true, false, false, 1.0},
                        Case{"not proportional", false, true, false, false, 0.5},
                        Case{"mid-rail smooth", true, true, true, false, 1.0},
                        Case{"mid-rail linear", false, false, true, false, 0.5},
                        Case{"drawn from the second rail", true, true, false, true, 1.0}}) {
    Node* birail = document.Add(Birail::kClassId);
    Link(birail, 16, AddPolyline({{0, 0, 0}, {0, 0, 4}}));
    Link(birail, 32, AddPolyline({{2, 0, 0}, {2, 0, 4}}));
    // The offset is taken from the points and given back by the node, so the profile lies at z = 2
    // in the world either way. What changes is the node's origin, and that is what decides where
    // along the rails the key sits.
    const double offset = c.midRail ? 2.0 : 0.0;
    std::initializer_list<Vector> forwards = {{0, 0, 2 - offset}, {0.5, 0.5, 2 - offset}, {1, 0, 2 - offset}};
    std::initializer_list<Vector> backwards = {{1, 0, 2 - offset}, {0.5, 0.5, 2 - offset}, {0, 0, 2 - offset}};
    Node* profile = AddPolyline(c.drawnBackwards ? backwards : forwards);
    SetVector(profile, Node::kTranslationId, 0, 0, offset);
    profile->UpdateLocalMatrices();
    Evaluate(profile);
    Link(birail, 48, profile);
    // Three samples land on the profile's three points, so each row of three vertices is first
    // rail, peak, second rail, and 16 rows make 48 vertices.
    Values(birail).SetInt32(Birail::kProfileSamplesId, 3);
    Values(birail).SetBool(Birail::kProportionalId, c.proportional);
    Values(birail).SetBool(Birail::kSmoothId, c.smooth);
    auto mesh = Surface(birail);
    ASSERT_EQ(mesh->GetVertices().GetCount(), 48) << c.name;
    for (std::int32_t i = 0; i < 16; ++i) {
      const double z = 4.0 * i / 15.0;
      EXPECT_LT(Gap(Position(*mesh, 3 * i), {0, 0, z, 1}), 1e-9) << c.name << " row " << i;
      EXPECT_LT(Gap(Position(*mesh, 3 * i + 1), {1, c.middleHeight, z, 1}), 1e-9) << c.name << " row " << i;
      EXPECT_LT(Gap(Position(*mesh, 3 * i + 2), {2, 0, z, 1}), 1e-9) << c.name << " row " << i;
    }
  }
}

TEST_F(CurveSurfaceTest, BirailPlacesAClosedProfileFromTheFirstRailAndCapsItsRows) {
  Node* birail = document.Add(Birail::kClassId);
  Link(birail, 16, AddPolyline({{0, 0, 0}, {0, 0, 4}}));
  Link(birail, 32, AddPolyline({{2, 0, 0}, {2, 0, 4}}));
  Link(birail, 48, AddPolyline({{0, 0, 0}, {0.5, 0.5, 0}, {1, 0, 0}, {0.5, -0.5, 0}}, true));
  // Five samples of the closed diamond are its four corners and the start again. Sample 2 is
  // therefore the corner opposite the start, the one that has to reach the second rail.
  Values(birail).SetInt32(Birail::kProfileSamplesId, 5);
  Caps(birail).SetInt32(NodeSurfacePoly::kCapsStartTypeId, 1);
  Caps(birail).SetInt32(NodeSurfacePoly::kCapsEndTypeId, 1);
  auto surface = Surface(birail);
  for (std::int32_t i = 0; i < 16; ++i) {
    const double z = 4.0 * i / 15.0;
    // The start on the first rail, the half-way point scaled onto the second.
    EXPECT_LT(Gap(Position(*surface, 5 * i), {0, 0, z, 1}), 1e-9) << i;
    EXPECT_LT(Gap(Position(*surface, 5 * i + 2), {2, 0, z, 1}), 1e-9) << i;
    EXPECT_LT(Gap(Position(*surface, 5 * i + 4), {0, 0, z, 1}), 1e-9) << i;
  }
  auto mesh = Build(birail);
  auto groups = CountsByGroup(*mesh);
  // The caps fill the first and the last row. Four distinct points give 4 - 2 = 2 triangles each,
  // and with both the tube has no open side left.
  EXPECT_EQ(groups[2].triangles, 2);
  EXPECT_EQ(groups[3].triangles, 2);
  EXPECT_TRUE(IsClosed(*mesh));
}

TEST_F(CurveSurfaceTest, BirailRowsBetweenFourKeysFollowTheRule) {
  // Bumps of heights 0.5 and 1 at a third and two thirds of the rails: keys at 0.33 and
  // 0.67 with their copies at 0 and 1.
  struct Case {
    bool smooth;
    std::int32_t row;
    double height;
  };
  // Row 10 separates the two rules. A cubic through heights 0.5, 0.5, 1, 1 at 0, 0.33, 0.67, 1
  // dips to about 0.392 at 0.1, while the linear rule stays at 0.5 between the first two keys. Row
  // 50 is half way in both, 0.75, and rows 33 and 67 hit the keys exactly.
  for (const Case& c : {Case{true, 33, 0.5}, Case{true, 67, 1.0}, Case{true, 50, 0.75},
                        Case{true, 10, 0.39196663740122933}, Case{false, 10, 0.5}, Case{false, 50, 0.75}}) {
    Node* birail = document.Add(Birail::kClassId);
    Link(birail, 16, AddPolyline({{0, 0, 0}, {0, 0, 3}}));
    Link(birail, 32, AddPolyline({{2, 0, 0}, {2, 0, 3}}));
    for (std::int32_t k = 0; k < 2; ++k) {
      Node* profile = AddPolyline({{0, 0, 0}, {1, 0.5 * (k + 1), 0}, {2, 0, 0}});
      SetVector(profile, Node::kTranslationId, 0, 0, k + 1.0);
      profile->UpdateLocalMatrices();
      Evaluate(profile);
      Link(birail, 48, profile, k);
    }
    // With 101 samples row r lies at r / 100 of the rails, z = 0.03r. The profile nodes at z = 1
    // and 2 stand at thirds of the length, and the keys take the nearest rows, 33 and 67.
    Values(birail).SetInt32(Birail::kRailSamplesId, 101);
    Values(birail).SetInt32(Birail::kProfileSamplesId, 3);
    Values(birail).SetBool(Birail::kProportionalId, false);
    Values(birail).SetBool(Birail::kSmoothId, c.smooth);
    auto mesh = Surface(birail);
    const double z = 0.03 * c.row;
    EXPECT_LT(Gap(Position(*mesh, 3 * c.row + 1), {1, c.height, z, 1}), 1e-9) << c.smooth << " row " << c.row;
    EXPECT_LT(Gap(Position(*mesh, 3 * c.row), {0, 0, z, 1}), 1e-9) << c.smooth << " row " << c.row;
  }
}

TEST_F(CurveSurfaceTest, BirailIgnoresAProfileAtAnEarlierKeysPlace) {
  Node* birail = document.Add(Birail::kClassId);
  Link(birail, 16, AddPolyline({{0, 0, 0}, {0, 0, 4}}));
  Link(birail, 32, AddPolyline({{2, 0, 0}, {2, 0, 4}}));
  Link(birail, 48, AddPolyline({{0, 0, 0}, {0.5, 0.5, 0}, {1, 0, 0}}));
  Values(birail).SetInt32(Birail::kProfileSamplesId, 3);
  auto alone = Surface(birail);
  // This profile is much higher, 3 against 0.5, but its node has the same origin as the first, so
  // it claims the same key. The first one linked wins, and the result must match the surface built
  // from it alone.
  Link(birail, 48, AddPolyline({{0, 0, 0}, {0.5, 3, 0}, {1, 0, 0}}), 1);
  auto both = Surface(birail);
  ASSERT_EQ(both->GetVertices().GetCount(), alone->GetVertices().GetCount());
  for (std::int32_t v = 0; v < both->GetVertices().GetCount(); ++v)
    EXPECT_LT(Gap(Position(*both, v), Position(*alone, v)), 1e-12) << v;
}

// ---- bevel

TEST(BevelEdgeTest, ProfilesRunFromTheFirstPointToTheSecond) {
  const Vector p0{0, 0, 0, 1}, p1{1, 2, 0, 1}, x{1, 0, 0, 0}, y{0, 1, 0, 0};
  const double s = std::sqrt(0.5);
  // The three edges share their ends and differ on the way. With s = 0.707, convex passes (0.707,
  // 0.586), leaving the first point along x and reaching the second along y. Hollow passes (0.293,
  // 1.414), doing the opposite, and a chamfer passes the plain midpoint.
  struct Case {
    Bevel::Edge edge;
    Vector middle;
  };
  for (const Case& c : {Case{Bevel::EdgeChamfer, {0.5, 1, 0, 1}}, Case{Bevel::EdgeConvex, {s, 2 * (1 - s), 0, 1}},
                        Case{Bevel::EdgeHollow, {1 - s, 2 * s, 0, 1}}}) {
    EXPECT_LT(Gap(Bevel::BlendEdgePoint(p0, x, p1, y, 0.0, c.edge), p0), 1e-15) << c.edge;
    EXPECT_LT(Gap(Bevel::BlendEdgePoint(p0, x, p1, y, 1.0, c.edge), p1), 1e-15) << c.edge;
    EXPECT_LT(Gap(Bevel::BlendEdgePoint(p0, x, p1, y, 0.5, c.edge), c.middle), 1e-15) << c.edge;
    EXPECT_EQ(Bevel::BlendEdgePoint(p0, x, p1, y, 0.5, c.edge).w, 1.0);
  }
}

TEST_F(CurveSurfaceTest, DefaultBevelOfTheCircleIsAClosedSlabCentredOnIt) {
  NodeCurveCircle* circle = AddCircle();
  const CurveFragment& profile = FirstFragment(circle);
  const Vector normal = profile.GetAverageNormal(Matrix::Identity());
  Node* bevel = document.Add(Bevel::kClassId);
  Link(bevel, 16, circle);
  auto surface = Surface(bevel);
  // The walls' columns first, then the caps.
  ASSERT_EQ(CountsByGroup(*surface)[1].faces, 36 * 3);
  // Each sample of the profile has a column of four points, numbered from bottom to top, so point
  // r of sample k is vertex 4k + r. The slab is 0.3 thick and centred on the curve, and texture v
  // runs against the height, from 1 at the bottom to 0 at the top.
  const double heights[] = {-0.15, -0.05, 0.05, 0.15};
  const double v[] = {1.0, 2.0 / 3.0, 1.0 / 3.0, 0.0};
  for (std::int32_t k = 0; k < 37; ++k) {
    const Vector& m = profile.samples[k].position;
    for (std::int32_t r = 0; r < 4; ++r) {
      const Vector& p = Position(*surface, 4 * k + r);
      const Vector expected{m.x + heights[r] * normal.x, m.y + heights[r] * normal.y, m.z + heights[r] * normal.z, 1};
      EXPECT_LT(Gap(p, expected), 1e-9) << k << " " << r;
      EXPECT_NEAR(Texture(*surface, 4 * k + r).y, v[r], 1e-12) << k << " " << r;
      EXPECT_NEAR(Texture(*surface, 4 * k + r).x, profile.samples[k].parameter, 1e-12);
    }
  }
  const std::int32_t firstEvent = events.GetListedCount();
  auto mesh = Build(bevel);
  ASSERT_TRUE(IsSound(*mesh));
  EXPECT_EQ(EventsSince(firstEvent).size(), 1u);
  auto groups = CountsByGroup(*mesh);
  EXPECT_EQ(groups[1].faces, 36 * 3);
  EXPECT_EQ(groups[2].triangles, 34);
  EXPECT_EQ(groups[3].triangles, 34);
  EXPECT_TRUE(IsClosed(*mesh));
  EXPECT_TRUE(IsClosedOutwardSolid(*mesh));
  for (const Vector& p : GroupPoints(*mesh, 2)) EXPECT_NEAR(DotOf(p, normal), 0.15, 1e-8);
  for (const Vector& p : GroupPoints(*mesh, 3)) EXPECT_NEAR(DotOf(p, normal), -0.15, 1e-8);
  // "Flip Normals" turns the sides and both caps over together.
  Values(bevel).SetBool(Bevel::kFlipNormalsId, true);
  auto flipped = Build(bevel);
  ASSERT_EQ(flipped->GetFaces().GetCount(), mesh->GetFaces().GetCount());
  for (std::int32_t f = 0; f < mesh->GetFaces().GetCount(); ++f) {
    // Faces without area have no normal to compare. For the others the dot product of the two
    // normals is negative when face f was turned over, which also relies on both builds listing
    // their faces in the same order.
    if (!HasArea(*mesh, f)) continue;
    EXPECT_LT(DotOf(FaceNormal(*mesh, f), FaceNormal(*flipped, f)), 0.0) << f;
  }
}

TEST_F(CurveSurfaceTest, BevelSurfacePositionPutsTheProfileWhereItSays) {
  // A square run counter-clockwise seen from +z: N points outward, a positive width makes
  // the straight part wider than the ends.
  Node* square = AddPolyline({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, true);
  const Vector normal = FirstFragment(square).GetAverageNormal(Matrix::Identity());
  // The heights in the cases are z values, which holds only while the profile's normal is +z.
  ASSERT_NEAR(normal.z, 1.0, 1e-12);
  struct Case {
    std::int32_t position;
    bool top, bottom;
    // Heights of the column's bottom end, the straight part's ends and the top end.
    double bottomEnd, straightStart, straightEnd, topEnd;
  };
  const double c = 0.2, d = 0.5, w = 0.1;
  // Position 0 centres the straight part and not the whole slab: with a top side alone it spans
  // -0.25 to 0.25 and the top ends at 0.45. Position 1 hangs everything below the profile, so with
  // both sides the heights are -0.9, -0.7, -0.2 and 0. Position 2 stands everything on it. A
  // missing side makes its end coincide with the end of the straight part.
  const Case cases[] = {
      {0, true, true, -d / 2 - c, -d / 2, d / 2, d / 2 + c},
      {0, true, false, -d / 2, -d / 2, d / 2, d / 2 + c},
      {0, false, true, -d / 2 - c, -d / 2, d / 2, d / 2},
      {0, false, false, -d / 2, -d / 2, d / 2, d / 2},
      {1, true, true, -d - 2 * c, -d - c, -c, 0},
      {1, true, false, -d - c, -d - c, -c, 0},
      {1, false, true, -d - c, -d, 0, 0},
      {1, false, false, -d, -d, 0, 0},
      {2, true, true, 0, c, c + d, 2 * c + d},
      {2, true, false, 0, 0, d, d + c},
      {2, false, true, 0, c, c + d, c + d},
      {2, false, false, 0, 0, d, d},
      // Out of the template's range: the nearest position builds.
      {9, false, false, 0, 0, d, d},
      {-4, false, false, -d / 2, -d / 2, d / 2, d / 2},
  };
  for (const Case& k : cases) {
    Node* bevel = document.Add(Bevel::kClassId);
    Link(bevel, 16, square);
    Values(bevel).SetInt32(Bevel::kSurfacePositionId, k.position);
    Values(bevel).SetBool(Bevel::kTopSideId, k.top);
    Values(bevel).SetBool(Bevel::kBottomSideId, k.bottom);
    Values(bevel).SetFloat64(Bevel::kSidesDepthId, c);
    Values(bevel).SetFloat64(Bevel::kExtrudeDepthId, d);
    Values(bevel).SetFloat64(Bevel::kSidesWidthId, w);
    auto mesh = Surface(bevel);
    // Points in one column: the two ends of the straight part and one more for each side that is
    // on. The square's four edges then have E - 1 wall faces each.
    const std::int32_t E = 2 + (k.top ? 1 : 0) + (k.bottom ? 1 : 0);
    ASSERT_EQ(CountsByGroup(*mesh)[1].faces, 4 * (E - 1)) << k.position;
    // The column of sample 1, the corner (1, -1): the straight part lies on the profile's
    // outline whatever the position, the ends stand back from it by the width.
    const std::int32_t column = E;
    const Vector& bottomEnd = Position(*mesh, column);
    // With a bottom side the straight part starts one vertex further up. Without one it starts at
    // the bottom end itself, and both names refer to the same vertex.
    const Vector& straightStart = Position(*mesh, column + (k.bottom ? 1 : 0));
    const Vector& straightEnd = Position(*mesh, column + (k.bottom ? 2 : 1));
    const Vector& topEnd = Position(*mesh, column + E - 1);
    const std::string what = std::to_string(k.position) + (k.top ? " top" : "") + (k.bottom ? " bottom" : "");
    EXPECT_NEAR(bottomEnd.z, k.bottomEnd, 1e-12) << what;
    EXPECT_NEAR(straightStart.z, k.straightStart, 1e-12) << what;
    EXPECT_NEAR(straightEnd.z, k.straightEnd, 1e-12) << what;
    EXPECT_NEAR(topEnd.z, k.topEnd, 1e-12) << what;
    // Distance from the z axis, measured at a corner. The width acts along the corner's own
    // outward direction: standing back by 0.1 in both x and y would shorten the reach by 0.141 and
    // fail the checks below.
    const double straightReach = std::hypot(straightStart.x, straightStart.y);
    EXPECT_NEAR(std::hypot(straightEnd.x, straightEnd.y), straightReach, 1e-12) << what;
    if (k.bottom) {
      EXPECT_NEAR(std::hypot(bottomEnd.x, bottomEnd.y), straightReach - w, 1e-12) << what;
    }
    if (k.top) {
      EXPECT_NEAR(std::hypot(topEnd.x, topEnd.y), straightReach - w, 1e-12) << what;
    }
    // For position 1 the top end is the profile's own corner, so its reach is the square root of
    // 2, and with a top side the straight part stands 0.1 outside that. Position 2 does the same
    // with the bottom end.
    if (k.position == 1) {
      EXPECT_LT(Gap(topEnd, {1, -1, 0, 1}), 1e-12) << what;
    }
    if (k.position == 2) {
      EXPECT_LT(Gap(bottomEnd, {1, -1, 0, 1}), 1e-12) << what;
    }
  }
}

TEST_F(CurveSurfaceTest, BevelSegmentsAndEdgesOutsideTheTemplateStillBuild) {
  NodeCurveCircle* circle = AddCircle();
  // A column has 4 points plus the extrude segments plus twice the side segments, each count held
  // within 0 to 128. So 2 and 3 give 4 + 2 + 6 = 12, a million extrude segments give 132, and a
  // million side segments give 4 + 256 = 260. Edge types outside the range must still build.
  struct Case {
    std::int32_t extrudeSegments, sidesSegments, edges;
    std::int32_t columnHeight;
  };
  for (const Case& c : {Case{0, 0, 1, 4}, Case{-1, -5, 7, 4}, Case{2, 3, -2, 12}, Case{1000000, 0, 1, 132},
                        Case{0, 1000000, 2, 260}}) {
    Node* bevel = document.Add(Bevel::kClassId);
    Link(bevel, 16, circle);
    Values(bevel).SetInt32(Bevel::kExtrudeSegmentsId, c.extrudeSegments);
    Values(bevel).SetInt32(Bevel::kSidesSegmentsId, c.sidesSegments);
    Values(bevel).SetInt32(Bevel::kSidesEdgesId, c.edges);
    auto mesh = Surface(bevel);
    ASSERT_TRUE(IsSound(*mesh));
    // The circle has 36 spans and a column of h points makes h - 1 faces, so the default height of
    // 4 gives 108 walls.
    EXPECT_EQ(CountsByGroup(*mesh)[1].faces, 36 * (c.columnHeight - 1)) << c.extrudeSegments << " " << c.sidesSegments;
    // No wall point falls back to the origin.
    for (std::int32_t v = 0; v < 37 * c.columnHeight; ++v)
      EXPECT_GT(std::hypot(Position(*mesh, v).x, Position(*mesh, v).z), 0.5) << v;
  }
}

}  // namespace
}  // namespace QEL::test
