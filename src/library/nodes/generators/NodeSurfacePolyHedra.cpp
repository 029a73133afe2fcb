/*
 * Builds a triangle mesh from fixed point and face tables. BuildGeometry reads the family and
 * radius, BuildFamily picks a builder, and the builder allocates through NewSolid, fills channel 0
 * and welds in FinishSolid. Face mapping, the shading group and the finishing pass then run on the
 * welded mesh, in that order. The face tables name points by their position in the point lists,
 * and the spiked solids reuse the tables of the plain ones, so reordering a point list without its
 * table breaks both solids.
 */
#include "library/nodes/generators/NodeSurfacePolyHedra.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Vector.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"

namespace QEL {

namespace {

// Static because AddGeneratorPanel hands out its address; a local would be gone once that call
// returns.
std::uint8_t collapsed = 0;

constexpr double kHedraAngle = 120.0;

// The squares of these two add up to 1, so a point such as (X, 0, Z) lies at distance 1 from the
// origin and the scale passed to SetIcosahedronPoints is the distance of the points.
constexpr double kIcosahedronX = 0.5257311121191336;
constexpr double kIcosahedronZ = 0.8506508083520399;

// Each row holds indices into the points array of the matching builder: {0, 1, 3} joins points[0],
// points[1] and points[3] of BuildTetrahedron.
constexpr std::int32_t kTetrahedronFaces[4][3] = {{0, 1, 3}, {2, 1, 0}, {3, 2, 0}, {1, 2, 3}};
constexpr std::int32_t kOctahedronFaces[8][3] = {{0, 4, 2}, {1, 2, 4}, {0, 3, 4}, {1, 4, 3},
                                                 {0, 2, 5}, {1, 5, 2}, {0, 5, 3}, {1, 3, 5}};
// Indices into the list of SetIcosahedronPoints. The row number matters too:
// BuildSpikedIcosahedron puts the tip of row t at vertex 12 + t.
constexpr std::int32_t kIcosahedronTriangles[20][3] = {
    {0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},  {8, 10, 1}, {8, 3, 10},
    {5, 3, 8},  {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6},
    {0, 1, 6},  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
// Each row walks the rim of one face through the list of SetDodecahedronPoints. Both builders read
// a row from its last entry to its first, so the mesh winds opposite to the order written here; a
// row turned round would face the other way from its neighbours.
constexpr std::int32_t kDodecahedronPentagons[12][5] = {
    {0, 1, 9, 16, 5},    {1, 0, 3, 18, 7},    {1, 7, 11, 10, 9},   {11, 7, 18, 19, 6},
    {8, 17, 16, 9, 10},  {2, 14, 15, 6, 19},  {2, 13, 12, 4, 14},  {2, 19, 18, 3, 13},
    {3, 0, 5, 12, 13},   {6, 15, 8, 10, 11},  {4, 17, 8, 15, 14},  {4, 12, 5, 16, 17}};

// A mesh of channel 0 only, sized for the solid; null when memory runs out.
CustomDataSurfacePoly* NewSolid(std::int32_t vertexCount, std::int32_t faceCount, SurfaceChannel*& positions) {
  auto* mesh = new (std::nothrow) CustomDataSurfacePoly;
  if (!mesh) return nullptr;
  positions = mesh->CreateChannel(CustomDataSurfacePoly::SlotPositions, vertexCount, faceCount);
  // When a resize fails, positions is already set although the mesh it came from is deleted.
  // Callers therefore test the returned mesh and never positions.
  if (!positions || !mesh->GetVertices().Resize(vertexCount) || !mesh->GetFaces().Resize(faceCount)) {
    delete mesh;
    return nullptr;
  }
  return mesh;
}

// A face always has four corner slots, and a triangle repeats its third corner in the last one.
// BuildFaceUVs follows the same pattern, so the corners of both channels match slot for slot.
void SetTriangle(SurfaceChannel& positions, std::int32_t face, std::int32_t a, std::int32_t b, std::int32_t c) {
  positions.corners[face] = CornerQuad{{a, b, c, c}};
}

// The last step of every builder. Welding may change the vertices, so the table indices hold only
// before this call.
CustomDataSurfacePoly* FinishSolid(CustomDataSurfacePoly* mesh) {
  if (mesh) mesh->WeldVertices(1e-10, true);
  return mesh;
}

// Fills values 0 to 11 with the corners of three rectangles, one in each coordinate plane. With s
// = 2 the half sides are about 1.051 and 1.701, and every point is at distance 2.
void SetIcosahedronPoints(SurfaceChannel& positions, double s) {
  const double X = kIcosahedronX * s, Z = kIcosahedronZ * s;
  const Vector points[12] = {{-X, 0, Z, 1}, {X, 0, Z, 1},  {-X, 0, -Z, 1}, {X, 0, -Z, 1},
                             {0, Z, X, 1},  {0, Z, -X, 1}, {0, -Z, X, 1},  {0, -Z, -X, 1},
                             {Z, X, 0, 1},  {-Z, X, 0, 1}, {Z, -X, 0, 1},  {-Z, -X, 0, 1}};
  for (std::int32_t i = 0; i < 12; ++i) positions.values[i] = points[i];
}

// Eight points are the corners of a cube with half side a; the other twelve lie in the coordinate
// planes. The roots give e = 0.618a and f = 1.618a, and since e² + f² = 3a², all twenty share the
// cube corners' distance of about 1.732a.
void SetDodecahedronPoints(SurfaceChannel& positions, double a) {
  const double root5 = std::sqrt(5.0);
  const double e = a * std::sqrt(2.0 / (3.0 + root5));
  const double f = a * (1.0 + std::sqrt(6.0 / (3.0 + root5) - 2.0 + 2.0 * std::sqrt(2.0 / (3.0 + root5))));
  const Vector points[20] = {{-e, 0, f, 1},  {e, 0, f, 1},   {-a, -a, -a, 1}, {-a, -a, a, 1}, {-a, a, -a, 1},
                             {-a, a, a, 1},  {a, -a, -a, 1}, {a, -a, a, 1},   {a, a, -a, 1},  {a, a, a, 1},
                             {f, e, 0, 1},   {f, -e, 0, 1},  {-f, e, 0, 1},   {-f, -e, 0, 1}, {-e, 0, -f, 1},
                             {e, 0, -f, 1},  {0, f, e, 1},   {0, f, -e, 1},   {0, -f, e, 1},  {0, -f, -e, 1}};
  for (std::int32_t i = 0; i < 20; ++i) positions.values[i] = points[i];
}

// The point in the direction of the vector at the distance; the origin for a zero vector.
Vector AtDistance(double x, double y, double z, double distance) {
  const double length = std::sqrt(x * x + y * y + z * z);
  // Radius 0 puts every base point at the origin, so the spiked builders pass a zero vector here;
  // dividing by its length would fill the tips with NaN.
  if (length == 0.0) return {0, 0, 0, 1};
  return {x / length * distance, y / length * distance, z / length * distance, 1};
}

}  // namespace

NodeSurfacePolyHedra* NodeSurfacePolyHedra::Create(Document* document) {
  return static_cast<NodeSurfacePolyHedra*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyHedra::New() { return new (std::nothrow) NodeSurfacePolyHedra; }

bool NodeSurfacePolyHedra::RegisterTemplate() {
  auto* hedra = new (std::nothrow) AttributeTemplate(u"Hedra", kClassId);
  if (!hedra) return false;
  hedra->AddAnimatedInt(u"Family", kFamilyId, 0, 0, 3);
  hedra->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  hedra->AddAnimatedFloat(u"Coefficient P", kCoefficientPId, 0.0, 0.0, 1.0, 0.01, 0.01);
  hedra->AddAnimatedFloat(u"Coefficient Q", kCoefficientQId, 0.0, 0.0, 1.0, 0.01, 0.01);
  // The prefix reaches the free function in the namespace. Inside the class the plain name finds
  // the static member without parameters, and the call would not compile.
  QEL::RegisterTemplate(hedra);
  return true;
}

AttributeTemplate* NodeSurfacePolyHedra::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyHedra::GetClassName() const { return u"NodeSurfacePolyHedra"; }
std::int32_t NodeSurfacePolyHedra::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyHedra::GetIconId() const { return kIconId; }

bool NodeSurfacePolyHedra::Init() {
  if (!NodeSurfacePoly::Init()) return false;
  // Absent attributes are no failure: the presets are skipped and Init goes on.
  if (DataContainer* poly = GetLevel3Attributes()) {
    poly->SetBool(kDoubleSidedId, true);
    poly->SetBool(kAngleLimitId, false);
    poly->SetFloat64(kAngleValueId, 0.0);
  }
  if (!AddClassGroup(ClassLevel::Fourth, kClassId, u"Hedra")) return false;
  // Has to stay below the preset block, which stores 0.0 under the same id.
  if (DataContainer* poly = GetLevel3Attributes()) poly->SetFloat64(kAngleValueId, kHedraAngle);
  // The same number that BuildGeometry passes to SetShadingGroup; change both together.
  AddShadingGroup(1, u"Main Surface");
  return true;
}

Dialog* NodeSurfacePolyHedra::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (dialog) AddGeneratorPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyHedra::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsed);
  dialog.AddCombo(group, kFamilyId);
  dialog.AddEdit(group, kRadiusId, Dialog::kEditNumeric, 0, true, false);
}

HandleList* NodeSurfacePolyHedra::GetHandles(ControlView3D*) {
  return NewHandles({{kRadiusId, 0.0}}, {{u"Radius", kRadiusId, 0, false, 0.0, kHandleLimit, 0}});
}

// Takes four alternate corners of a cube with half side r, so the radius is not the distance of
// the points: r = 1 puts them at about 1.732, with edges of about 2.828.
CustomDataSurfacePoly* NodeSurfacePolyHedra::BuildTetrahedron(double r) {
  SurfaceChannel* positions = nullptr;
  CustomDataSurfacePoly* mesh = NewSolid(4, 4, positions);
  if (!mesh) return nullptr;
  const Vector points[4] = {{r, r, r, 1}, {r, -r, -r, 1}, {-r, r, -r, 1}, {-r, -r, r, 1}};
  for (std::int32_t i = 0; i < 4; ++i) positions->values[i] = points[i];
  for (std::int32_t f = 0; f < 4; ++f) {
    SetTriangle(*positions, f, kTetrahedronFaces[f][0], kTetrahedronFaces[f][1], kTetrahedronFaces[f][2]);
  }
  return FinishSolid(mesh);
}

CustomDataSurfacePoly* NodeSurfacePolyHedra::BuildOctahedron(double r) {
  SurfaceChannel* positions = nullptr;
  CustomDataSurfacePoly* mesh = NewSolid(6, 8, positions);
  if (!mesh) return nullptr;
  // One point on each half axis, at distance r exactly; opposite points are neighbours in the
  // list.
  const Vector points[6] = {{r, 0, 0, 1}, {-r, 0, 0, 1}, {0, r, 0, 1}, {0, -r, 0, 1}, {0, 0, r, 1}, {0, 0, -r, 1}};
  for (std::int32_t i = 0; i < 6; ++i) positions->values[i] = points[i];
  for (std::int32_t f = 0; f < 8; ++f) {
    SetTriangle(*positions, f, kOctahedronFaces[f][0], kOctahedronFaces[f][1], kOctahedronFaces[f][2]);
  }
  return FinishSolid(mesh);
}

CustomDataSurfacePoly* NodeSurfacePolyHedra::BuildIcosahedron(double r) {
  SurfaceChannel* positions = nullptr;
  CustomDataSurfacePoly* mesh = NewSolid(12, 20, positions);
  if (!mesh) return nullptr;
  SetIcosahedronPoints(*positions, r);
  for (std::int32_t f = 0; f < 20; ++f) {
    const std::int32_t* t = kIcosahedronTriangles[f];
    SetTriangle(*positions, f, t[0], t[1], t[2]);
  }
  return FinishSolid(mesh);
}

CustomDataSurfacePoly* NodeSurfacePolyHedra::BuildDodecahedron(double r) {
  SurfaceChannel* positions = nullptr;
  // Twelve pentagons of three triangles each make the 36 faces.
  CustomDataSurfacePoly* mesh = NewSolid(20, 36, positions);
  if (!mesh) return nullptr;
  // With a = 0.6r the points lie at about 1.039r, slightly outside the radius.
  SetDodecahedronPoints(*positions, 0.6 * r);
  for (std::int32_t j = 0; j < 12; ++j) {
    const std::int32_t* p = kDodecahedronPentagons[j];
    // A fan from the row's last point. Row j fills faces 3j to 3j + 2, so row 2 writes faces 6, 7
    // and 8.
    SetTriangle(*positions, 3 * j, p[4], p[3], p[2]);
    SetTriangle(*positions, 3 * j + 1, p[4], p[2], p[1]);
    SetTriangle(*positions, 3 * j + 2, p[4], p[1], p[0]);
  }
  return FinishSolid(mesh);
}

CustomDataSurfacePoly* NodeSurfacePolyHedra::BuildSpikedIcosahedron(double r) {
  SurfaceChannel* positions = nullptr;
  CustomDataSurfacePoly* mesh = NewSolid(32, 60, positions);
  if (!mesh) return nullptr;
  // The base is half size so that the tips, placed at r, stand out from it. The 32 vertices are 12
  // base points and 20 tips; the 60 faces are three per base triangle.
  SetIcosahedronPoints(*positions, r / 2.0);
  for (std::int32_t t = 0; t < 20; ++t) {
    const std::int32_t a = kIcosahedronTriangles[t][0], b = kIcosahedronTriangles[t][1];
    const std::int32_t c = kIcosahedronTriangles[t][2];
    const Vector& pa = positions->values[a];
    const Vector& pb = positions->values[b];
    const Vector& pc = positions->values[c];
    // Only the direction of the centre counts, because AtDistance sets the length. The slot was
    // sized by NewSolid, so this write moves no storage and pa, pb and pc stay valid.
    positions->values[12 + t] =
        AtDistance((pa.x + pb.x + pc.x) / 3.0, (pa.y + pb.y + pc.y) / 3.0, (pa.z + pb.z + pc.z) / 3.0, r);
    // Each side keeps the direction of its edge in the base triangle, so the spike winds as that
    // triangle did. Row 7 makes faces 21 to 23 around vertex 19.
    SetTriangle(*positions, 3 * t, a, b, 12 + t);
    SetTriangle(*positions, 3 * t + 1, b, c, 12 + t);
    SetTriangle(*positions, 3 * t + 2, c, a, 12 + t);
  }
  return FinishSolid(mesh);
}

CustomDataSurfacePoly* NodeSurfacePolyHedra::BuildSpikedDodecahedron(double r) {
  SurfaceChannel* positions = nullptr;
  CustomDataSurfacePoly* mesh = NewSolid(32, 60, positions);
  if (!mesh) return nullptr;
  // For r = 1 the base points lie at about 0.52 and the tips, at 4a, at 1.2.
  const double a = 0.3 * r;
  SetDodecahedronPoints(*positions, a);
  for (std::int32_t j = 0; j < 12; ++j) {
    const std::int32_t* p = kDodecahedronPentagons[j];
    double x = 0, y = 0, z = 0;
    for (std::int32_t k = 0; k < 5; ++k) {
      x += positions->values[p[k]].x;
      y += positions->values[p[k]].y;
      z += positions->values[p[k]].z;
    }
    const std::int32_t tip = 20 + j;
    positions->values[tip] = AtDistance(x / 5.0, y / 5.0, z / 5.0, 4.0 * a);
    // The same backward walk round the rim as in BuildDodecahedron, closed by the edge from p[0]
    // to p[4].
    SetTriangle(*positions, 5 * j, p[4], p[3], tip);
    SetTriangle(*positions, 5 * j + 1, p[3], p[2], tip);
    SetTriangle(*positions, 5 * j + 2, p[2], p[1], tip);
    SetTriangle(*positions, 5 * j + 3, p[1], p[0], tip);
    SetTriangle(*positions, 5 * j + 4, p[0], p[4], tip);
  }
  return FinishSolid(mesh);
}

CustomDataSurfacePoly* NodeSurfacePolyHedra::BuildFamily(std::int32_t family, double radius) {
  // A stored value outside the range still yields a solid: -3 gives the tetrahedron and 9 the
  // spiked dodecahedron, which the default label handles.
  switch (std::clamp(family, 0, kLastFamily)) {
    case 0:
      return BuildTetrahedron(radius);
    case 1:
      return BuildOctahedron(radius);
    case 2:
      return BuildIcosahedron(radius);
    case 3:
      return BuildDodecahedron(radius);
    case 4:
      return BuildSpikedIcosahedron(radius);
    default:
      return BuildSpikedDodecahedron(radius);
  }
}

void NodeSurfacePolyHedra::BuildFaceUVs(CustomDataSurfacePoly& mesh) {
  const std::int32_t faces = mesh.GetFaces().GetCount();
  SurfaceChannel* mapping = mesh.CreateChannel(CustomDataSurfacePoly::SlotMapping0, 3 * faces, faces);
  // Without memory for the channel the mesh simply keeps no new mapping, and BuildGeometry carries
  // on.
  if (!mapping) return;
  for (std::int32_t f = 0; f < faces; ++f) {
    // No two faces share a value, so each gets the whole triangle: face 2 owns values 6, 7 and 8.
    mapping->values[3 * f] = {0, 0, 0, 1};
    mapping->values[3 * f + 1] = {1, 0, 0, 1};
    mapping->values[3 * f + 2] = {0, 1, 0, 1};
    mapping->corners[f] = CornerQuad{{3 * f, 3 * f + 1, 3 * f + 2, 3 * f + 2}};
  }
}

CustomData* NodeSurfacePolyHedra::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Hedra", GetName());
  const GeneratorValues values = ReadValues(kClassId);
  CustomDataSurfacePoly* mesh = BuildFamily(values.GetInt(kFamilyId), values.GetFloat(kRadiusId));
  if (!mesh) return nullptr;
  // Has to follow the weld inside the builder, because the channel is sized by the face count the
  // mesh has now.
  BuildFaceUVs(*mesh);
  SetShadingGroup(*mesh, 1);
  FinishMesh(*mesh, false);
  return mesh;
}

}  // namespace QEL
