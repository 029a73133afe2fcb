#pragma once
// A scene of curve nodes and the surfaces made from them: the curve and sweep classes
// registered once per program, curves linked into a surface's sources, and curves of
// given control points for paths and profiles.
#include <initializer_list>
#include <memory>

#include "../curves/CurveFixture.h"
#include "GeneratorFixture.h"
#include "library/data/Link.h"
#include "library/geometry/CurveFragment.h"
#include "library/nodes/generators/NodeSurfacePolyBevel.h"
#include "library/nodes/generators/NodeSurfacePolyBirail.h"
#include "library/nodes/generators/NodeSurfacePolyExtrude.h"
#include "library/nodes/generators/NodeSurfacePolyLathe.h"
#include "library/nodes/generators/NodeSurfacePolyLoft.h"
#include "library/nodes/generators/NodeSurfacePolyPlanar.h"
#include "library/nodes/generators/SweepSources.h"

namespace QEL::test {

inline void RegisterSweepClasses() {
  RegisterCurveClasses();
  RegisterSurfacePrimitives();
  RegisterGenerator(u"NodeSurfacePolyPlanar", u"Poly Planar", NodeSurfacePolyPlanar::kClassId, 0x1235,
                    NodeSurfacePolyPlanar::New, NodeSurfacePolyPlanar::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyExtrude", u"Poly Extrude", NodeSurfacePolyExtrude::kClassId, 0x1232,
                    NodeSurfacePolyExtrude::New, NodeSurfacePolyExtrude::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyLathe", u"Poly Lathe", NodeSurfacePolyLathe::kClassId, 0x1233,
                    NodeSurfacePolyLathe::New, NodeSurfacePolyLathe::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyLoft", u"Poly Loft", NodeSurfacePolyLoft::kClassId, 0x1234,
                    NodeSurfacePolyLoft::New, NodeSurfacePolyLoft::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyBirail", u"Poly Birail", NodeSurfacePolyBirail::kClassId, 0x1231,
                    NodeSurfacePolyBirail::New, NodeSurfacePolyBirail::RegisterTemplate);
  RegisterGenerator(u"NodeSurfacePolyBevel", u"Poly Bevel", NodeSurfacePolyBevel::kClassId, 0x1230,
                    NodeSurfacePolyBevel::New, NodeSurfacePolyBevel::RegisterTemplate);
  static bool caps = false;
  if (!caps) caps = NodeSurfacePoly::BuildCapsTemplate();
}

class SweepTest : public GeneratorTest {
 protected:
  void SetUp() override {
    RegisterSweepClasses();
    GeneratorTest::SetUp();
  }

  // The default circle, evaluated.
  NodeCurveCircle* AddCircle() {
    auto* circle = static_cast<NodeCurveCircle*>(document.Add(NodeCurveCircle::kClassId));
    Evaluate(circle);
    return circle;
  }

  // A plain curve node holding one linear fragment through the points, one sample per point.
  Node* AddPolyline(std::initializer_list<Vector> points, bool closed = false) {
    Node* node = document.Add(NodeCurve::kClassId);
    auto* curve = new CustomDataCurve;
    auto* fragment = new CurveFragment;
    fragment->interpolation = CurveFragment::Linear;
    fragment->subdivision = CurveFragment::ControlPoints;
    fragment->closed = closed;
    for (const Vector& p : points) {
      CurveControlPoint point;
      point.position = Vector{p.x, p.y, p.z, 1.0};
      fragment->points.Add(point);
    }
    fragment->RebuildSpans();
    fragment->Tessellate(CurveNodeSettings{});
    curve->GetFragments().Add(fragment);
    node->SetGeometry(curve);
    Evaluate(node);
    return node;
  }

  static void Evaluate(Node* node) {
    node->UpdateTransform();
    node->EvaluateGeometry(node->GetClassId() != NodeCurve::kClassId);
  }

  // Links the node into entry index of the source, adding entries as the panel would.
  static void Link(Node* surface, std::int32_t sourceId, Node* target, std::int32_t index = 0) {
    while (surface->GetSourceEntryCount(sourceId) <= index) {
      SourceDefinition definition;
      definition.kind = SourceDefinition::kCurveNode;
      definition.sourceId = sourceId;
      surface->AddSourceEntry(definition);
    }
    ::QEL::Link* link = surface->GetSourceEntry(sourceId, index)->GetLink(Node::kSourceLinkId);
    ASSERT_NE(link, nullptr);
    link->SetTarget(surface->GetDocument(), target->GetObjectId());
  }

  // As a scene file may hold it: a link of any node kind in a curve source.
  static void LinkAnyNode(Node* surface, std::int32_t sourceId, Node* target) {
    DataContainer* entry = surface->GetSourceEntry(sourceId, 0);
    ::QEL::Link* link = LinkNode::CreateForObject(surface->GetObjectId());
    ASSERT_TRUE(entry->SetLink(Node::kSourceLinkId, link));
    link->SetTarget(surface->GetDocument(), target->GetObjectId());
  }

  static const CurveFragment& FirstFragment(Node* curve) {
    return *static_cast<CustomDataCurve*>(curve->GetEvaluatedGeometry())->GetFragments()[0];
  }

  static DataContainer& Caps(Node* node) { return *static_cast<NodeSurfacePoly*>(node)->GetCapsAttributes(); }

  // Faces per shading group, triangles counted apart.
  static std::map<std::int32_t, MeshCounts> CountsByGroup(const CustomDataSurfacePoly& mesh) {
    std::map<std::int32_t, MeshCounts> counts;
    const SurfaceChannel& positions = *mesh.GetChannel(0);
    for (std::int32_t f = 0; f < mesh.GetFaces().GetCount(); ++f) {
      MeshCounts& group = counts[mesh.GetFaces()[f].shadingGroup];
      ++group.faces;
      if (positions.corners[f].IsTriangle()) ++group.triangles;
    }
    return counts;
  }

  // Every corner position of the group's faces.
  static std::vector<Vector> GroupPoints(const CustomDataSurfacePoly& mesh, std::int32_t group) {
    std::vector<Vector> points;
    const SurfaceChannel& positions = *mesh.GetChannel(0);
    for (std::int32_t f = 0; f < mesh.GetFaces().GetCount(); ++f) {
      if (mesh.GetFaces()[f].shadingGroup != group) continue;
      for (std::int32_t c = 0; c < 4; ++c) points.push_back(positions.values[positions.corners[f][c]]);
    }
    return points;
  }

  // Whether every side of a face with area is shared by exactly two faces.
  static bool IsClosed(const CustomDataSurfacePoly& mesh) {
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> sides;
    const SurfaceChannel& positions = *mesh.GetChannel(0);
    for (std::int32_t f = 0; f < positions.corners.GetCount(); ++f) {
      if (!HasArea(mesh, f)) continue;
      const CornerQuad& q = positions.corners[f];
      const std::int32_t n = q.CornerCount();
      for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t a = q[k], b = q[(k + 1) % n];
        if (a != b) ++sides[{std::min(a, b), std::max(a, b)}];
      }
    }
    if (sides.empty()) return false;
    for (const auto& [side, count] : sides)
      if (count != 2) return false;
    return true;
  }
};

}  // namespace QEL::test
