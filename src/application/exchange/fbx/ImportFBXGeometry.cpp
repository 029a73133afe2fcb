/*
 * Builds editable surfaces and curves from the polygon meshes and NURBS curves of an FBX scene. A
 * mesh is triangulated, its quads are put together again from neighbouring triangles, and a list
 * of which triangle went into which face then carries the texture coordinates over. Both
 * conversions fill the geometry data first and create the node afterwards, handing the data over
 * with SetGeometry; on a failure before that they delete the data and return null. Blend shapes
 * and skins are attached last, as they need the finished surface.
 */
#include "application/exchange/fbx/ImportFBX.h"

#include <new>
#include <vector>

#include "library/geometry/CurveFragment.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/curves/NodeCurveEdit.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {

namespace {

// Compared with positions that ToPoint has already scaled, so it is a distance in the document,
// not in the file.
constexpr double kWeldTolerance = 1e-7;
constexpr double kSmoothingAngle = 60.0;

String Counted(const char16_t* head, std::int32_t value) {
  String line(head);
  line.Append(String::FromInt(value, 0, false));
  return line;
}

// What a triangle of the file became: the face it began, or the face it closed into a quad.
struct TriangleFace {
  // Polygon counts in the file, face in the built surface, and the two drift apart. A quad
  // followed by a triangle gives {0, 0, false}, {1, 0, true} and {2, 1, false}.
  std::int32_t polygon = 0;
  std::int32_t face = 0;
  bool merged = false;
};

// The corner's texture coordinate in the element; false when the element gives none for it
// or names an entry it does not have, so the value already stored stays.
bool CornerUV(FbxMesh* mesh, const FbxLayerElementUV* uvs, std::int32_t polygon, std::int32_t corner, FbxVector2& uv) {
  const auto& direct = uvs->GetDirectArray();
  const auto& index = uvs->GetIndexArray();
  const FbxLayerElement::EReferenceMode reference = uvs->GetReferenceMode();
  std::int32_t place = -1;
  switch (uvs->GetMappingMode()) {
    case FbxLayerElement::eByPolygonVertex:
      if (reference == FbxLayerElement::eDirect) {
        place = mesh->GetTextureUVIndex(polygon, corner, FbxLayerElement::eTextureDiffuse);
      } else if (reference == FbxLayerElement::eIndexToDirect) {
        // GetPolygonVertexIndex gives the place of the polygon's first corner in the list of all
        // corners: with triangles only, polygon 2 starts at 6 and its corner 1 reads entry 7.
        const std::int32_t at = mesh->GetPolygonVertexIndex(polygon) + corner;
        if (at < 0 || at >= index.GetCount()) return false;
        place = index.GetAt(at);
      } else {
        // Any other reference mode counts as a coordinate of (0, 0), which ReadLayerUVs stores as
        // (0, 1) after turning V over.
        uv = FbxVector2(0.0, 0.0);
        return true;
      }
      break;
    case FbxLayerElement::eByControlPoint: {
      const std::int32_t point = mesh->GetPolygonVertex(polygon, corner);
      if (reference == FbxLayerElement::eDirect) {
        place = point;
      } else if (reference == FbxLayerElement::eIndexToDirect) {
        if (point < 0 || point >= index.GetCount()) return false;
        place = index.GetAt(point);
      } else {
        uv = FbxVector2(0.0, 0.0);
        return true;
      }
      break;
    }
    default:
      return false;
  }
  // Checks all the ways above at once, including a place that was given as -1.
  if (place < 0 || place >= direct.GetCount()) return false;
  uv = direct.GetAt(place);
  return true;
}

void ReadLayerUVs(FbxMesh* mesh, const FbxLayerElementUV* uvs, const std::vector<TriangleFace>& triangles,
                  SurfaceChannel& mapping) {
  for (const TriangleFace& triangle : triangles) {
    for (std::int32_t corner = 0; corner < 3; ++corner) {
      // A merged triangle (c, d, a) shares c and a with the face's first triangle; only its middle
      // corner d is new and goes to slot 3. For face 5 the first triangle fills slots 20 to 22 and
      // the merged one fills 23.
      if (triangle.merged && corner != 1) continue;
      FbxVector2 uv;
      if (!CornerUV(mesh, uvs, triangle.polygon, corner, uv)) continue;
      const std::int32_t slot = 4 * triangle.face + (triangle.merged ? 3 : corner);
      // V runs the other way in the document: 0.25 in the file becomes 0.75.
      mapping.values[slot] = Vector{uv[0], 1.0 - uv[1], 0.0, 0.0};
    }
  }
}

}  // namespace

NodeSurfacePolyEdit* ImportFBX::ConvertMesh(Document* document, FbxNode* node) {
  if (!node || !manager) return nullptr;
  FbxGeometryConverter converter(manager);
  // Triangulation replaces the node's attribute, so the mesh has to be fetched after this call; a
  // pointer taken earlier could be to the replaced mesh.
  if (!converter.Triangulate(node->GetNodeAttribute(), true, false)) return nullptr;
  FbxMesh* mesh = node->GetMesh();
  if (!mesh) return nullptr;
  const std::int32_t n = mesh->GetControlPointsCount();
  const FbxVector4* P = mesh->GetControlPoints();
  const std::int32_t p = mesh->GetPolygonCount();
  if (p == 0) return nullptr;
  std::int32_t t = 0;
  // Counts triangles alone, as the face loop below skips polygons of any other size. The count is
  // the upper limit of the faces, reached when no two triangles merge.
  for (std::int32_t i = 0; i < p; ++i) {
    if (mesh->GetPolygonSize(i) == 3) ++t;
  }

  auto* data = new (std::nothrow) CustomDataSurfacePoly;
  if (!data) return nullptr;
  SurfaceChannel* positions = data->CreateChannel(CustomDataSurfacePoly::SlotPositions, n, t);
  // Each face owns four mapping values, 4 * k to 4 * k + 3, so corners that share a vertex can
  // still differ in texture coordinates.
  SurfaceChannel* mapping = positions ? data->CreateChannel(CustomDataSurfacePoly::SlotMapping0, 4 * t, t) : nullptr;
  if (!mapping || !data->GetVertices().Resize(n) || !data->GetFaces().Resize(t)) {
    delete data;
    return nullptr;
  }
  for (std::int32_t i = 0; i < n; ++i) positions->values[i] = ToPoint(P[i]);

  // The triangulation splits a quad (a, b, c, d) into (a, b, c) and (c, d, a); a second
  // triangle that closes onto the first one's diagonal turns that face back into the quad.
  FaceArray& faces = data->GetFaces();
  std::vector<TriangleFace> triangles;
  triangles.reserve(static_cast<std::size_t>(t));
  std::int32_t made = 0;
  std::int32_t dropped = 0;
  bool mergeable = false;
  std::int32_t previous[3] = {0, 0, 0};
  for (std::int32_t polygon = 0; polygon < p; ++polygon) {
    if (mesh->GetPolygonSize(polygon) != 3) continue;
    std::int32_t corner[3];
    bool inside = true;
    for (std::int32_t k = 0; k < 3; ++k) {
      corner[k] = mesh->GetPolygonVertex(polygon, k);
      inside = inside && corner[k] >= 0 && corner[k] < n;
    }
    if (!inside) {
      ++dropped;
      // The dropped triangle made no face, so the one after it must not close onto the face before
      // it.
      mergeable = false;
      continue;
    }
    const std::int32_t a = corner[0], b = corner[1], c = corner[2];
    // A b already on the previous triangle would fold the quad onto itself.
    const bool closes = mergeable && a == previous[2] && c == previous[0] && b != previous[0] && b != previous[1] &&
                        b != previous[2];
    // For example (0, 1, 2) followed by (2, 3, 0): a is 2, c is 0 and 3 is new, so the face
    // becomes 0, 1, 2, 3.
    if (closes) {
      const std::int32_t k = made - 1;
      positions->corners[k][3] = b;
      mapping->corners[k][3] = 4 * k + 3;
      triangles.push_back(TriangleFace{polygon, k, true});
      // The face now has its four corners; a third triangle has to begin a new one.
      mergeable = false;
    } else {
      const std::int32_t k = made++;
      CornerQuad& quad = positions->corners[k];
      quad[0] = a;
      quad[1] = b;
      quad[2] = c;
      // A triangle is stored as a quad whose last corner repeats the third. Its mapping does the
      // same, which leaves value 4 * k + 3 unused until a merge claims it.
      quad[3] = c;
      CornerQuad& uvQuad = mapping->corners[k];
      uvQuad[0] = 4 * k;
      uvQuad[1] = 4 * k + 1;
      uvQuad[2] = 4 * k + 2;
      uvQuad[3] = 4 * k + 2;
      // Set by the first triangle only, so a merged quad keeps that triangle's group.
      faces[k].shadingGroup = mesh->GetPolygonGroup(polygon);
      triangles.push_back(TriangleFace{polygon, k, false});
      mergeable = true;
    }
    previous[0] = a;
    previous[1] = b;
    previous[2] = c;
  }
  // Cuts the arrays to the faces really made: a cube of 12 triangles that all pair up ends with 6
  // faces and 24 mapping values.
  faces.Resize(made);
  positions->corners.Resize(made);
  mapping->corners.Resize(made);
  mapping->values.Resize(4 * made);

  // Blend shapes, skin weights and cached frames address the file's control points one by
  // one; a weld would renumber the vertices under them.
  const bool deformed = (options[kOptionBlendShapes] && mesh->GetDeformerCount(FbxDeformer::eBlendShape) > 0) ||
                        (options[kOptionJoints] && mesh->GetDeformerCount(FbxDeformer::eSkin) > 0) ||
                        (options[kOptionAnimation] && mesh->GetDeformerCount(FbxDeformer::eVertexCache) > 0);
  if (options[kOptionWeld] && !deformed) data->WeldVertices(kWeldTolerance, true);
  // Edges come from the faces' corners, so they are built only after merging and welding have
  // settled those.
  data->BuildEdges();
  data->LinkEdgesToFaces();
  // All layers write into the same mapping channel: where a later layer gives a coordinate, it
  // replaces the earlier one.
  for (std::int32_t i = 0; i < mesh->GetLayerCount(); ++i) {
    const FbxLayer* layer = mesh->GetLayer(i);
    const FbxLayerElementUV* uvs = layer ? layer->GetUVs(FbxLayerElement::eTextureDiffuse) : nullptr;
    if (uvs) ReadLayerUVs(mesh, uvs, triangles, *mapping);
  }
  data->ComputeNormals(kSmoothingAngle);
  data->SetDirty(true);

  AddMessage(String(u"  - Mesh: "));
  // Both numbers describe the triangulated file mesh, before welding and merging: the cube above
  // logs 12 polygons although it has 6 faces.
  AddMessage(Counted(u"    - Geometry Vertices:", n));
  AddMessage(Counted(u"    - Geometry Polygons:", t));
  if (dropped > 0) AddMessage(Counted(u"    - Dropped polygons with corners outside the control points:", dropped));

  NodeSurfacePolyEdit* surface = NodeSurfacePolyEdit::Create(document);
  if (!surface) {
    delete data;
    return nullptr;
  }
  surface->SetGeometry(data);
  data->RebuildObjectIds();
  if (options[kOptionBlendShapes]) ConvertBlendShapes(document, mesh, surface);
  if (options[kOptionJoints]) ConvertSkin(document, mesh, surface);
  return surface;
}

NodeCurveEdit* ImportFBX::ConvertNurbsCurve(Document* document, FbxNode* node) {
  FbxNurbsCurve* nurbs = node ? node->GetNurbsCurve() : nullptr;
  if (!nurbs) return nullptr;
  auto* curve = new (std::nothrow) CustomDataCurve;
  auto* fragment = curve ? new (std::nothrow) CurveFragment : nullptr;
  // Until Add succeeds the fragment is separate and both are deleted; afterwards the curve owns it
  // and deleting the curve is enough.
  if (!fragment || !curve->GetFragments().Add(fragment)) {
    delete fragment;
    delete curve;
    return nullptr;
  }
  const std::int32_t count = nurbs->GetControlPointsCount();
  const FbxVector4* points = nurbs->GetControlPoints();
  if (!fragment->points.Reserve(count)) {
    delete curve;
    return nullptr;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    CurveControlPoint point;
    point.position = ToPoint(points[i]);
    point.weight = 1.0;
    fragment->points.Add(point);
  }

  const std::int32_t order = nurbs->GetOrder();
  const bool bezier = nurbs->IsBezier();
  fragment->interpolation = CurveFragment::BSpline;
  fragment->closed = nurbs->GetType() == FbxNurbsCurve::eClosed;
  // Order 2 means straight segments and is tested first, so it wins even when the file calls the
  // curve a Bezier.
  if (order == 2) {
    fragment->interpolation = CurveFragment::Linear;
  } else if (bezier) {
    fragment->interpolation = CurveFragment::Bezier;
  }
  // The file's order is the degree plus one; the fragment cannot evaluate beyond its
  // maximum degree, so a larger order keeps the highest it can.
  std::int32_t degree = order - 1;
  // Order 4 gives degree 3, and an order of 1 or less is raised to degree 1. The log below shows
  // the file's order, not this limited degree.
  if (degree < 1) degree = 1;
  if (degree > CurveFragment::kMaximumDegree) degree = CurveFragment::kMaximumDegree;
  fragment->degree = degree;

  AddMessage(String(u"  - NURBS Curve: "));
  AddMessage(Counted(u"    - Control Points:", count));
  AddMessage(Counted(u"    - Order:", order));
  AddMessage(String(order == 2 ? u"    - Poly Line: Yes" : u"    - Poly Line: No"));
  AddMessage(String(bezier ? u"    - Bezier Line: Yes" : u"    - Bezier Line: No"));

  NodeCurveEdit* edit = NodeCurveEdit::Create(document);
  if (!edit) {
    delete curve;
    return nullptr;
  }
  // Tessellation needs the node's own settings, so the node is created before the curve is
  // evaluated. The spans of all fragments are rebuilt first, then each fragment is tessellated.
  const CurveNodeSettings settings = edit->GetCurveSettings();
  CurveFragmentList& fragments = curve->GetFragments();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) fragments[f]->RebuildSpans();
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) fragments[f]->Tessellate(settings);
  edit->SetGeometry(curve);
  return edit;
}

}  // namespace QEL
