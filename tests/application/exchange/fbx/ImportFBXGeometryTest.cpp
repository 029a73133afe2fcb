// FBX meshes and NURBS curves, built in memory with the FBX layer, converted into editable
// surfaces and curves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../document/DocumentFixture.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "library/geometry/CurveFragment.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {
namespace {

using Quad = std::vector<std::int32_t>;
using Polygons = std::vector<std::vector<int>>;

// Gives each test a fresh document and an importer with its own FBX manager and scene. A test
// builds FBX nodes with the helpers below, hands them to the importer and reads back the channels,
// faces and log lines. The scale starts at 1.0, so a test that needs to see scaling sets its own.
class FbxGeometryImport : public test::DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    document = NewScene();
    importer.manager = FbxManager::Create();
    importer.scene = FbxScene::Create(importer.manager, "");
    importer.scale = 1.0;
  }
  // The importer and the document go before the base class is torn down. Left to the members'
  // destructors, the document would outlive DocumentFixture::TearDown.
  void TearDown() override {
    importer.Release();
    document.reset();
    DocumentFixture::TearDown();
  }

  // A null attribute is allowed and gives a node that carries no mesh or curve. Nodes pile up
  // under the root during a test, because the case loops call this once per case.
  FbxNode* AddNode(FbxNodeAttribute* attribute) {
    FbxNode* node = FbxNode::Create(importer.scene, "Node");
    node->SetNodeAttribute(attribute);
    importer.scene->GetRootNode()->AddChild(node);
    return node;
  }

  // Control point i at (i, i * i, i + 1) unless the points are given.
  FbxMesh* MakeMesh(const Polygons& polygons, int pointCount, std::vector<FbxVector4> points = {}) {
    FbxMesh* mesh = FbxMesh::Create(importer.scene, "Mesh");
    mesh->InitControlPoints(pointCount);
    // A point list shorter than pointCount is filled up by the formula, where point 3 becomes (3,
    // 9, 4).
    for (int i = 0; i < pointCount; ++i) {
      mesh->GetControlPoints()[i] =
          i < static_cast<int>(points.size()) ? points[i] : FbxVector4(i, i * i, i + 1);
    }
    for (const std::vector<int>& polygon : polygons) {
      // The third argument is the polygon's group. The first test passes 7 there and expects it as
      // the face's shading group.
      mesh->BeginPolygon(-1, -1, -1, false);
      // Indices go in unchecked, which lets a test name corners such as 9 or -4 that have no
      // control point.
      for (int index : polygon) mesh->AddPolygon(index);
      mesh->EndPolygon();
    }
    return mesh;
  }

  // The surface in the document's store, so that the document frees it.
  NodeSurfacePolyEdit* ConvertMesh(FbxMesh* mesh) {
    NodeSurfacePolyEdit* node = importer.ConvertMesh(document.get(), AddNode(mesh));
    // A null result passes through, so a failed conversion reaches the test's own null check
    // instead of the store.
    if (node) document->GetClassLibrary()->AddObject(node, nullptr);
    return node;
  }
  // Gives null for a null node as well as for geometry of another class, so one ASSERT_NE in the
  // test covers both. The node keeps the geometry.
  static CustomDataSurfacePoly* MeshOf(NodeSurfacePolyEdit* node) {
    return node ? dynamic_cast<CustomDataSurfacePoly*>(node->GetGeometry()) : nullptr;
  }
  // Lists a channel's faces as plain vectors that gtest can compare and print. A missing channel
  // gives an empty list, because the loop condition tests the pointer first. A triangle shows up
  // with its third corner repeated, as in {0, 1, 2, 2}.
  static std::vector<Quad> Corners(const CustomDataSurfacePoly& mesh, std::int32_t slot) {
    std::vector<Quad> quads;
    const SurfaceChannel* channel = mesh.GetChannel(slot);
    for (std::int32_t f = 0; channel && f < channel->corners.GetCount(); ++f) {
      const CornerQuad& q = channel->corners[f];
      quads.push_back({q[0], q[1], q[2], q[3]});
    }
    return quads;
  }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (std::int32_t i = 0; i < importer.GetMessageCount(); ++i) lines.push_back(importer.GetMessage(i).ToUtf8());
    return lines;
  }

  std::unique_ptr<DocumentScene> document;
  ImportFBX importer;
};

TEST_F(FbxGeometryImport, QuadOfTheFileComesBackAsOneQuadFace) {
  importer.scale = 2.0;
  FbxMesh* mesh = MakeMesh({}, 4);
  // Built by hand because MakeMesh passes -1 for the group.
  mesh->BeginPolygon(-1, -1, 7, false);
  for (int index : {0, 1, 2, 3}) mesh->AddPolygon(index);
  mesh->EndPolygon();

  CustomDataSurfacePoly* surface = MeshOf(ConvertMesh(mesh));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(Corners(*surface, CustomDataSurfacePoly::SlotPositions), (std::vector<Quad>{{0, 1, 2, 3}}));
  // The mesh has no texture coordinates, yet the mapping channel must still exist, with one value
  // per face corner.
  EXPECT_EQ(Corners(*surface, CustomDataSurfacePoly::SlotMapping0), (std::vector<Quad>{{0, 1, 2, 3}}));
  ASSERT_EQ(surface->GetFaces().GetCount(), 1);
  EXPECT_EQ(surface->GetFaces()[0].shadingGroup, 7);
  EXPECT_EQ(surface->GetVertices().GetCount(), 4);
  // Four edges are the outline of the quad. A diagonal left over from its two triangles would make
  // five.
  EXPECT_EQ(surface->GetEdges().GetCount(), 4);
  EXPECT_NE(surface->GetChannel(CustomDataSurfacePoly::SlotNormals), nullptr);
  const SurfaceChannel* positions = surface->GetChannel(CustomDataSurfacePoly::SlotPositions);
  ASSERT_EQ(positions->values.GetCount(), 4);
  // Control point 3 is (3, 9, 4). The scale of 2 makes it (6, 18, 8), and the change of handedness
  // negates z to -8, while w stays 1.
  const Vector p = positions->values[3];
  EXPECT_EQ(p.x, 6.0);
  EXPECT_EQ(p.y, 18.0);
  EXPECT_EQ(p.z, -8.0);
  EXPECT_EQ(p.w, 1.0);
  EXPECT_EQ(surface->GetChannel(CustomDataSurfacePoly::SlotMapping0)->values.GetCount(), 4);
  // The polygon line counts triangles before they are merged, so one quad is logged as 2.
  EXPECT_EQ(Log(), (std::vector<std::string>{"  - Mesh: ", "    - Geometry Vertices:4", "    - Geometry Polygons:2"}));
}

struct MergeCase {
  const char* name;
  Polygons polygons;
  std::vector<Quad> faces;
  // The number of triangles before merging: a quad adds 2, a pentagon 3 and a two-point line none.
  std::int32_t loggedTriangles;
};

// A triangle {a, b, c} takes in the next one when that reads {c, d, a}, giving {a, b, c, d}. So
// {0, 1, 2} and {2, 3, 0} become {0, 1, 2, 3}, but {0, 2, 3} starts at the wrong corner. {2, 1, 0}
// has the right ends but brings no new corner. A triangle already used in a quad is not used
// again, which leaves {0, 4, 2} by itself.
TEST_F(FbxGeometryImport, TrianglesMergeOnlyWhenTheSecondClosesTheFirstsDiagonal) {
  const MergeCase cases[] = {
      {"unrelated neighbours", {{0, 1, 2}, {3, 4, 5}}, {{0, 1, 2, 2}, {3, 4, 5, 5}}, 2},
      {"shared edge the other way", {{0, 1, 2}, {0, 2, 3}}, {{0, 1, 2, 2}, {0, 2, 3, 3}}, 2},
      {"three closing in turn", {{0, 1, 2}, {2, 3, 0}, {0, 4, 2}}, {{0, 1, 2, 3}, {0, 4, 2, 2}}, 3},
      {"two quads in a row", {{0, 1, 2, 3}, {3, 2, 4, 5}}, {{0, 1, 2, 3}, {3, 2, 4, 5}}, 4},
      {"pentagon fans into triangles", {{0, 1, 2, 3, 4}}, {{0, 1, 2, 2}, {0, 2, 3, 3}, {0, 3, 4, 4}}, 3},
      {"same triangle turned over", {{0, 1, 2}, {2, 1, 0}}, {{0, 1, 2, 2}, {2, 1, 0, 0}}, 2},
      {"lines are no faces", {{0, 1}, {0, 1, 2}, {2, 3, 0}}, {{0, 1, 2, 3}}, 2},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages add up in the importer, and the size check below counts those of one case.
    importer.log.DeleteAll();
    CustomDataSurfacePoly* surface = MeshOf(ConvertMesh(MakeMesh(c.polygons, 6)));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(Corners(*surface, CustomDataSurfacePoly::SlotPositions), c.faces);
    std::vector<Quad> mapping;
    // Mapping values come in blocks of four per face, starting at 4 * k. For the pentagon, face 1
    // therefore has the mapping corners {4, 5, 6, 6}; a quad in that place would have {4, 5, 6,
    // 7}.
    for (std::size_t k = 0; k < c.faces.size(); ++k) {
      const std::int32_t base = 4 * static_cast<std::int32_t>(k);
      // A repeated third corner marks a triangle, so differing last corners mean a quad.
      const bool quad = c.faces[k][3] != c.faces[k][2];
      mapping.push_back({base, base + 1, base + 2, base + (quad ? 3 : 2)});
    }
    EXPECT_EQ(Corners(*surface, CustomDataSurfacePoly::SlotMapping0), mapping);
    EXPECT_EQ(surface->GetFaces().GetCount(), static_cast<std::int32_t>(c.faces.size()));
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "    - Geometry Polygons:" + std::to_string(c.loggedTriangles));
  }
}

TEST_F(FbxGeometryImport, MeshWithoutPolygonsGivesNothing) {
  // Calls the importer directly, since there is no surface to put into the store. Both calls must
  // also stay silent, without even the heading line of a mesh.
  EXPECT_EQ(importer.ConvertMesh(document.get(), AddNode(MakeMesh({}, 3))), nullptr);
  EXPECT_EQ(importer.ConvertMesh(document.get(), AddNode(nullptr)), nullptr);
  EXPECT_EQ(importer.GetMessageCount(), 0);
}

TEST_F(FbxGeometryImport, CornersOutsideTheControlPointsDropTheirTriangle) {
  // The dropped triangle would otherwise close the first one into a quad.
  CustomDataSurfacePoly* surface =
      MeshOf(ConvertMesh(MakeMesh({{0, 1, 2}, {2, 9, 0}, {2, 3, -4}, {1, 3, 2}}, 4)));
  ASSERT_NE(surface, nullptr);
  // With four control points the valid corners are 0 to 3, so 9 and -4 each cost their triangle.
  // The two that remain become neighbours but do not merge, because {1, 3, 2} does not start at
  // corner 2.
  EXPECT_EQ(Corners(*surface, CustomDataSurfacePoly::SlotPositions),
            (std::vector<Quad>{{0, 1, 2, 2}, {1, 3, 2, 2}}));
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 4u);
  // Dropped triangles still count here: four were read, and the extra line reports that two of
  // them were left out.
  EXPECT_EQ(log[2], "    - Geometry Polygons:4");
  EXPECT_EQ(log[3], "    - Dropped polygons with corners outside the control points:2");
}

TEST_F(FbxGeometryImport, WeldingJoinsCoincidentControlPointsOnlyWhenAsked) {
  // Two triangles of a square with their shared corners apart in the file, one pair a hair
  // inside the tolerance, and a point a little outside it that stays.
  const std::vector<FbxVector4> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 5e-8},
                                          {0, 1, 1e-6}};
  const Polygons polygons = {{0, 1, 2}, {3, 4, 5}, {4, 6, 3}};
  for (bool weld : {false, true}) {
    SCOPED_TRACE(weld);
    importer.options[ImportFBX::kOptionWeld] = weld;
    CustomDataSurfacePoly* surface = MeshOf(ConvertMesh(MakeMesh(polygons, 7, points)));
    ASSERT_NE(surface, nullptr);
    const SurfaceChannel* positions = surface->GetChannel(CustomDataSurfacePoly::SlotPositions);
    // Points 2 and 3 join, and so do 0 and 5, which turns seven points into five. Points 4 and 6
    // are 1e-6 apart and stay separate.
    EXPECT_EQ(positions->values.GetCount(), weld ? 5 : 7);
    EXPECT_EQ(surface->GetVertices().GetCount(), weld ? 5 : 7);
    // Apart, the triangles share one edge, 3-4, which gives 8. Welded, they also share the
    // diagonal 0-2, which gives 7. That diagonal still counts as an edge, so the first two
    // triangles stay separate faces although their welded corners would now close a quad.
    EXPECT_EQ(surface->GetEdges().GetCount(), weld ? 7 : 8);
    // Corners must be renumbered along with the points: the file's index 6 would lie past the end
    // of five welded values.
    for (const Quad& quad : Corners(*surface, CustomDataSurfacePoly::SlotPositions)) {
      for (std::int32_t c : quad) EXPECT_LT(c, positions->values.GetCount());
    }
  }
}

// Skin weights address the file's control points one by one, so a skinned mesh keeps them
// all even with the weld asked for; without the skin conversion it is welded as usual.
TEST_F(FbxGeometryImport, ASkinnedMeshIsNotWeldedWhileItsSkinIsConverted) {
  const std::vector<FbxVector4> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  const Polygons polygons = {{0, 1, 2}, {3, 4, 5}};
  importer.options[ImportFBX::kOptionWeld] = true;
  for (bool joints : {true, false}) {
    SCOPED_TRACE(joints);
    importer.options[ImportFBX::kOptionJoints] = joints;
    FbxMesh* mesh = MakeMesh(polygons, 6, points);
    // A skin without clusters is enough, since its presence on the mesh is what holds back the
    // weld.
    mesh->AddDeformer(FbxSkin::Create(importer.scene, ""));
    CustomDataSurfacePoly* surface = MeshOf(ConvertMesh(mesh));
    ASSERT_NE(surface, nullptr);
    // Welding joins points 2 and 3 as well as 0 and 5, taking six vertices down to four.
    EXPECT_EQ(surface->GetVertices().GetCount(), joints ? 6 : 4);
  }
}

// One texture layer on a single quad. The index list stays empty where the reference mode is
// direct.
struct UVCase {
  const char* name;
  FbxLayerElement::EMappingMode mapping;
  FbxLayerElement::EReferenceMode reference;
  std::vector<FbxVector2> direct;
  std::vector<int> index;
  // Per face corner of the single quad face.
  std::vector<FbxVector2> expected;
};

TEST_F(FbxGeometryImport, TextureCoordinatesFollowMappingAndReference) {
  // Two different fallbacks: zero is a plain (0, 0) for a corner that gets no coordinate, while
  // none is (0, 0) after the flip of v, which the index-only reference gives.
  const FbxVector2 a(0.25, 0.75), b(0.5, 0.0), c(1.0, 0.5), d(0.0, 1.0), none(0.0, 1.0), zero(0.0, 0.0);
  // The import turns v over, so a at (0.25, 0.75) arrives as (0.25, 0.25).
  const auto flipped = [](const FbxVector2& uv) { return FbxVector2(uv[0], 1.0 - uv[1]); };
  const UVCase cases[] = {
      {"per corner, direct", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eDirect, {a, b, c, d}, {},
       {flipped(a), flipped(b), flipped(c), flipped(d)}},
      {"per corner, through indices", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect,
       {a, b, c, d}, {3, 2, 1, 0}, {flipped(d), flipped(c), flipped(b), flipped(a)}},
      {"per corner, an index outside", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect,
       {a, b}, {1, 9, -1, 0}, {flipped(b), zero, zero, flipped(a)}},
      {"per control point, direct", FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect, {d, c, b, a}, {},
       {flipped(d), flipped(c), flipped(b), flipped(a)}},
      {"per control point, short array", FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect, {d, c}, {},
       {flipped(d), flipped(c), zero, zero}},
      {"per corner, index only", FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndex, {a, b, c, d},
       {0, 1, 2, 3}, {none, none, none, none}},
      {"per polygon", FbxLayerElement::eByPolygon, FbxLayerElement::eDirect, {a}, {}, {zero, zero, zero, zero}},
  };
  for (const UVCase& test : cases) {
    SCOPED_TRACE(test.name);
    // The quad's corners run through control points 0 to 3 in order, so corner k and control point
    // k share the same expected entry in both mapping modes.
    FbxMesh* mesh = MakeMesh({{0, 1, 2, 3}}, 4);
    FbxLayerElementUV* uvs = mesh->CreateElementUV("map");
    uvs->SetMappingMode(test.mapping);
    uvs->SetReferenceMode(test.reference);
    for (const FbxVector2& uv : test.direct) uvs->GetDirectArray().Add(uv);
    for (int i : test.index) uvs->GetIndexArray().Add(i);
    CustomDataSurfacePoly* surface = MeshOf(ConvertMesh(mesh));
    ASSERT_NE(surface, nullptr);
    const SurfaceChannel* mapping = surface->GetChannel(CustomDataSurfacePoly::SlotMapping0);
    ASSERT_NE(mapping, nullptr);
    ASSERT_EQ(mapping->corners.GetCount(), 1);
    for (std::int32_t k = 0; k < 4; ++k) {
      // Values are read through the face's corner indices, so the check does not depend on how the
      // channel orders its values.
      const Vector v = mapping->values[mapping->corners[0][k]];
      EXPECT_DOUBLE_EQ(v.x, test.expected[k][0]) << k;
      EXPECT_DOUBLE_EQ(v.y, test.expected[k][1]) << k;
      EXPECT_EQ(v.z, 0.0);
      EXPECT_EQ(v.w, 0.0);
    }
  }
}

struct CurveCase {
  const char* name;
  int order;
  FbxNurbsCurve::EType type;
  int points;
  // An empty list stands for the uniform knots 0, 1, 2 and so on that the test fills in.
  std::vector<double> knots;
  std::int32_t interpolation;
  bool closed;
  std::int32_t degree;
  bool bezier;
};

// Order 2 gives a linear fragment, a curve that IsBezier accepts gives a Bezier one, and the rest
// become B-splines. The degree is the order less one, capped at kMaximumDegree as with order 12.
// Of the three types, eClosed alone sets the closed flag; a periodic curve stays open.
TEST_F(FbxGeometryImport, NurbsCurvesBecomeOneFragmentByOrderTypeAndKnots) {
  const CurveCase cases[] = {
      {"poly line", 2, FbxNurbsCurve::eOpen, 3, {}, CurveFragment::Linear, false, 1, false},
      {"cubic Bezier", 4, FbxNurbsCurve::eOpen, 4, {0, 0, 0, 0, 1, 1, 1, 1}, CurveFragment::Bezier, false, 3, true},
      {"closed cubic", 4, FbxNurbsCurve::eClosed, 5, {}, CurveFragment::BSpline, true, 3, false},
      {"periodic quadratic", 3, FbxNurbsCurve::ePeriodic, 5, {}, CurveFragment::BSpline, false, 2, false},
      {"open cubic", 4, FbxNurbsCurve::eOpen, 6, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, CurveFragment::BSpline, false, 3,
       false},
      {"order past the fragment's degrees", 12, FbxNurbsCurve::eOpen, 12, {}, CurveFragment::BSpline, false,
       CurveFragment::kMaximumDegree, false},
  };
  importer.scale = 0.5;
  for (const CurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    importer.log.DeleteAll();
    FbxNurbsCurve* nurbs = FbxNurbsCurve::Create(importer.scene, "Curve");
    // The order is set before InitControlPoints because the knot count depends on it: an open
    // curve has points plus order knots, 4 + 4 = 8 for the cubic Bezier.
    nurbs->SetOrder(c.order);
    nurbs->InitControlPoints(c.points, c.type);
    if (c.knots.empty()) {
      for (std::size_t k = 0; k < nurbs->Knots().size(); ++k) nurbs->Knots()[k] = static_cast<double>(k);
    } else {
      nurbs->Knots() = c.knots;
    }
    for (int i = 0; i < c.points; ++i) nurbs->GetControlPoints()[i] = FbxVector4(i, i % 2, 2 * i);
    // Checks the test's own setup first, so that a wrong knot list is not mistaken for a wrong
    // conversion.
    ASSERT_EQ(nurbs->IsBezier(), c.bezier);

    NodeCurveEdit* node = importer.ConvertNurbsCurve(document.get(), AddNode(nurbs));
    ASSERT_NE(node, nullptr);
    document->GetClassLibrary()->AddObject(node, nullptr);
    const CustomDataCurve* curve = node->GetBaseCurve();
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetFragments().GetCount(), 1);
    const CurveFragment& fragment = *curve->GetFragments()[0];
    EXPECT_EQ(fragment.interpolation, c.interpolation);
    EXPECT_EQ(fragment.closed, c.closed);
    EXPECT_EQ(fragment.degree, c.degree);
    ASSERT_EQ(fragment.points.GetCount(), c.points);
    // The last point shows scale and mirroring together. With four points it is (3, 1, 6) in the
    // file, which the scale of 0.5 and the negated z turn into (1.5, 0.5, -3).
    const CurveControlPoint& last = fragment.points[c.points - 1];
    EXPECT_EQ(last.position.x, 0.5 * (c.points - 1));
    EXPECT_EQ(last.position.y, 0.5 * ((c.points - 1) % 2));
    EXPECT_EQ(last.position.z, -(c.points - 1.0));
    EXPECT_EQ(last.position.w, 1.0);
    EXPECT_EQ(last.weight, 1.0);
    EXPECT_EQ(last.flags, 0);
    EXPECT_EQ(last.outTangent.w, 0.0);
    // Spans and samples must be there straight after the conversion, as the test makes no call to
    // build them.
    EXPECT_GT(fragment.spans.GetCount(), 0);
    EXPECT_GT(fragment.samples.GetCount(), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"  - NURBS Curve: ", "    - Control Points:" + std::to_string(c.points),
                                               "    - Order:" + std::to_string(c.order),
                                               c.order == 2 ? "    - Poly Line: Yes" : "    - Poly Line: No",
                                               c.bezier ? "    - Bezier Line: Yes" : "    - Bezier Line: No"}));
  }
}

TEST_F(FbxGeometryImport, NodeWithoutCurveGivesNoCurve) {
  // A node holding a mesh is not taken for a curve, and a null node is accepted as input. Neither
  // writes to the log.
  EXPECT_EQ(importer.ConvertNurbsCurve(document.get(), AddNode(MakeMesh({{0, 1, 2}}, 3))), nullptr);
  EXPECT_EQ(importer.ConvertNurbsCurve(document.get(), nullptr), nullptr);
  EXPECT_EQ(importer.GetMessageCount(), 0);
}

}  // namespace
}  // namespace QEL
