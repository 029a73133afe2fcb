/*
 * Turns the linked profile curves about a coordinate axis into one polygon mesh. BuildGeometry
 * runs BuildSurface under a vertex and face budget, then either deletes the mesh because the
 * budget was passed or finishes it. BuildSurface computes the ring matrices once and then takes
 * the curves one by one: it counts the vertices, fills a grid of profile points by rings, collects
 * the outlines of open ends and cuts on the way, and appends the surfaces made from these outlines
 * before gathering the part into the result.
 */
#include "library/nodes/generators/NodeSurfacePolyLathe.h"

#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <vector>

#include "library/core/Matrix.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/Caps.h"
#include "library/geometry/Contour.h"
#include "library/geometry/CurveFragment.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"
#include "library/nodes/generators/SweepSources.h"

namespace QEL {

namespace {

// Folding states of the panel's group and its sweep section, kept file-wide so that the lathe
// panels share them.
std::uint8_t collapsedGroup = 0;
std::uint8_t collapsedSweep = 0;

using SweepSources::Transformed;

// The rotation by the angle about the coordinate axis, as the rings turn.
Matrix RingMatrix(std::int32_t axis, double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  Matrix ring = Matrix::Identity();
  // u and v are the two axes after the turning one in cyclic order: Y, Z for X; Z, X for Y; X, Y
  // for Z. This order lets one sign pattern turn the same way round about all three.
  const std::int32_t u = axis == 0 ? 1 : axis == 1 ? 2 : 0;
  const std::int32_t v = axis == 0 ? 2 : axis == 1 ? 0 : 1;
  ring.m[u][u] = c;
  ring.m[u][v] = -s;
  ring.m[v][u] = s;
  ring.m[v][v] = c;
  return ring;
}

// The point on the axis across from p: the two other coordinates set to 0.
Vector OnAxis(const Vector& p, std::int32_t axis) {
  Vector pole{0.0, 0.0, 0.0, p.w};
  (axis == 0 ? pole.x : axis == 1 ? pole.y : pole.z) = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
  return pole;
}

void AddClosedContour(ContourList& list) {
  Contour contour;
  contour.SetClosed(true);
  list.AddContour(contour);
}

}  // namespace

NodeSurfacePolyLathe* NodeSurfacePolyLathe::Create(Document* document) {
  return static_cast<NodeSurfacePolyLathe*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyLathe::New() { return new (std::nothrow) NodeSurfacePolyLathe; }

bool NodeSurfacePolyLathe::RegisterTemplate() {
  auto* lathe = new (std::nothrow) AttributeTemplate(u"Lathe", kClassId);
  if (!lathe) return false;
  lathe->AddAnimatedInt(u"Axis", kAxisId, 1, 0, 5);
  lathe->AddAnimatedInt(u"Sweep Segments", kSweepSegmentsId, 16, 3, 128);
  lathe->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  lathe->AddAnimatedBool(u"Flip Normals", kFlipNormalsId, false);
  lathe->AddAnimatedBool(u"Cap Top", kCapTopId, false);
  lathe->AddAnimatedBool(u"Cap Bottom", kCapBottomId, false);
  lathe->AddAnimatedBool(u"Enable Sweep", kLatheSweepId, false);
  lathe->AddAnimatedBool(u"Create Sweep Surface", kCreateSweepSurfaceId, true);
  lathe->AddAnimatedFloat(u"Start Sweep Angle", kStartSweepAngleId, 0.0, 0.0, 360.0, 0.1, 0.1);
  lathe->AddAnimatedFloat(u"End Sweep Angle", kEndSweepAngleId, 360.0, 0.0, 360.0, 0.1, 0.1);
  QEL::RegisterTemplate(lathe);
  return true;
}

AttributeTemplate* NodeSurfacePolyLathe::FindTemplate() { return QEL::FindTemplate(kClassId); }

// The + 3 brings negative values into range, because % keeps the sign of its left side: -1 gives
// -1, then 2, while 4 gives 1.
std::int32_t NodeSurfacePolyLathe::AxisOf(std::int32_t value) { return (value % 3 + 3) % 3; }

String NodeSurfacePolyLathe::GetClassName() const { return u"NodeSurfacePolyLathe"; }
std::int32_t NodeSurfacePolyLathe::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyLathe::GetIconId() const { return kIconId; }

bool NodeSurfacePolyLathe::Init() {
  if (!InitSweep(kClassId, u"Lathe",
                 {u"Main Surface", u"Cap Surface - Start", u"Cap Surface - End", u"Sweep Surface - Start",
                  u"Sweep Surface - End"}))
    return false;
  GetCapsAttributes()->SetInt32(kCapsStartTypeId, 0);
  GetCapsAttributes()->SetInt32(kCapsEndTypeId, 0);
  return true;
}

void NodeSurfacePolyLathe::OnDependencyChanged(std::int32_t changeFlags) {
  NodeSurfaceGenerator::OnDependencyChanged(SweepSources::WidenChangeFlags(changeFlags));
}

// The angles and the cut surfaces matter only in a partial turn, so their rows follow Enable
// Sweep; with no attributes to read they are disabled.
bool NodeSurfacePolyLathe::IsAttributeEnabled(std::int32_t attributeId) {
  switch (attributeId) {
    case kStartSweepAngleId:
    case kEndSweepAngleId:
    case kCreateSweepSurfaceId: {
      const DataContainer* values = GetLevel4Attributes();
      return values && values->GetBool(kLatheSweepId);
    }
    default:
      return NodeSurfaceGenerator::IsAttributeEnabled(attributeId);
  }
}

SourceDefinitionList* NodeSurfacePolyLathe::GetSourceDefinitions() {
  return NewSourceDefinitions({{SourceDefinition::kCurveNode, u"Lathe Curve", SweepSources::kProfileId, 0}});
}

Dialog* NodeSurfacePolyLathe::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (!dialog) return nullptr;
  AddSourcePanel(*dialog, parent);
  AddGeneratorPanel(*dialog, parent);
  BuildCapsPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyLathe::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  Control* lathe = dialog.AddSection(group, kLatheSectionId, nullptr);
  dialog.AddCombo(lathe, kAxisId);
  AddEdits(dialog, lathe, {kSweepSegmentsId});
  AddCheckBoxes(dialog, lathe, {kWeldSeamsId, kFlipNormalsId, kCapTopId, kCapBottomId});
  Control* sweep = dialog.AddSection(group, kSweepRowsSectionId, &collapsedSweep);
  AddCheckBoxes(dialog, sweep, {kLatheSweepId, kCreateSweepSurfaceId});
  AddEdits(dialog, sweep, {kStartSweepAngleId, kEndSweepAngleId}, kAngleEdit);
}

CustomData* NodeSurfacePolyLathe::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Lathe", GetName());
  MeshBudget budget;
  CustomDataSurfacePoly* mesh = BuildSurface(budget);
  // A mesh cut short by the budget is incomplete, so it is deleted and Refuse supplies the result
  // instead.
  if (budget.IsExceeded()) {
    delete mesh;
    return budget.Refuse(u"Surface Poly Lathe", GetName());
  }
  if (mesh) FinishMesh(*mesh, ReadValues(kClassId).GetBool(kWeldSeamsId));
  return mesh;
}

CustomDataSurfacePoly* NodeSurfacePolyLathe::BuildSurface() {
  MeshBudget budget;
  return BuildSurface(budget);
}

// Each curve takes two passes, counting and then filling, with the same tests for skipped
// fragments. Change them together: a fragment counted in one way and filled in another would put
// the indices out of step with the allocated part. A curve that cannot be read or allocated is
// left out and the others are still built.
CustomDataSurfacePoly* NodeSurfacePolyLathe::BuildSurface(MeshBudget& budget) {
  auto* result = new (std::nothrow) CustomDataSurfacePoly;
  if (!result) return nullptr;
  const GeneratorValues values = ReadValues(kClassId);
  const std::int32_t axis = AxisOf(values.GetInt(kAxisId));
  const std::int32_t S = values.GetCount(kSweepSegmentsId);
  const bool capTop = values.GetBool(kCapTopId);
  const bool capBottom = values.GetBool(kCapBottomId);
  const bool flip = values.GetBool(kFlipNormalsId);
  const bool sweep = values.GetBool(kLatheSweepId);
  const bool sweepSurfaces = values.GetBool(kCreateSweepSurfaceId);
  // Without the sweep the stored angles are ignored and the turn is full, so the last ring lies on
  // the first as separate vertices.
  const double a0 = sweep ? values.GetFloat(kStartSweepAngleId) : 0.0;
  const double a1 = sweep ? values.GetFloat(kEndSweepAngleId) : 360.0;
  Vector A;
  (axis == 0 ? A.x : axis == 1 ? A.y : A.z) = 1.0;
  const Vector minusA{-A.x, -A.y, -A.z, 0.0};

  // S segments need S + 1 rings, because the last one has its own texture u of 1 even where it
  // meets the first. With 16 segments over a full turn the step is 22.5 degrees, so ring 4 stands
  // at 90 with u 0.25.
  std::vector<Matrix> rings(static_cast<std::size_t>(S) + 1);
  std::vector<double> ringU(static_cast<std::size_t>(S) + 1);
  for (std::int32_t r = 0; r <= S; ++r) {
    rings[r] = RingMatrix(axis, a0 + r * (a1 - a0) / S);
    ringU[r] = static_cast<double>(r) / S;
  }

  const std::int32_t links = GetSourceEntryCount(SweepSources::kProfileId);
  for (std::int32_t link = 0; link < links; ++link) {
    SweepCurve profile;
    if (!SweepSources::ReadCurve(*this, SweepSources::kProfileId, link, false, profile)) continue;
    const CurveFragmentList& fragments = profile.curve->GetFragments();
    const std::int32_t poles = (capTop ? 1 : 0) + (capBottom ? 1 : 0);
    // Counted in 64 bits so that the products do not wrap before the limit is tested. A fragment
    // of 4 samples with one pole has L = 5; at 16 segments that is 5 * 17 = 85 vertices and 4 * 16
    // = 64 quads.
    std::int64_t vertexTotal = 0;
    std::int64_t faceTotal = 0;
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      if (!fragments[f] || !SweepSources::IsUsable(*fragments[f])) continue;
      const std::int64_t L = fragments[f]->samples.GetCount() + poles;
      vertexTotal += L * (S + 1);
      faceTotal += (L - 1) * S;
    }
    // Beyond the mesh's int32 indices nothing of this curve can be built.
    if (vertexTotal == 0 || vertexTotal > std::numeric_limits<std::int32_t>::max()) continue;
    if (!budget.Take(vertexTotal, faceTotal)) return result;
    GeneratorMesh part(static_cast<std::int32_t>(vertexTotal), static_cast<std::int32_t>(faceTotal), 1);
    if (!part.IsValid()) continue;

    const Matrix& Mf = profile.placement;
    const Vector N = profile.meanNormal;
    auto sweepDirection = [&](double degrees) {
      Matrix turn;
      turn.SetRotationAxis(A, degrees);
      const Vector turned = Transformed(turn, N);
      return Vector{-turned.x, -turned.y, -turned.z, turned.w};
    };
    const Vector sweepStart = sweepDirection(a0);
    const Vector sweepEnd = sweepDirection(a1);
    ContourList startCaps, endCaps, sweepStarts, sweepEnds;
    std::int32_t base = 0;
    std::int32_t face = 0;
    std::vector<Vector> points;
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      // A fragment gets its contour in all four lists before the test that may skip it, so the
      // lists stay equally long and one index c serves them all.
      for (ContourList* list : {&startCaps, &endCaps, &sweepStarts, &sweepEnds}) AddClosedContour(*list);
      const CurveFragment* fragment = fragments[f];
      if (!fragment || !SweepSources::IsUsable(*fragment)) continue;
      const std::int32_t n = fragment->samples.GetCount();
      points.clear();
      // The poles are derived from the unplaced end samples and join the row list, so that
      // placement, texture and faces treat them as ordinary points.
      if (capTop) points.push_back(OnAxis(fragment->samples[0].position, axis));
      for (std::int32_t j = 0; j < n; ++j) points.push_back(fragment->samples[j].position);
      if (capBottom) points.push_back(OnAxis(fragment->samples[n - 1].position, axis));
      const std::int32_t L = static_cast<std::int32_t>(points.size());
      const std::int32_t c = startCaps.GetCount() - 1;
      for (std::int32_t i = 0; i < L; ++i) {
        const Vector placed = Transformed(Mf, points[i]);
        const double v = static_cast<double>(i) / L;
        for (std::int32_t r = 0; r <= S; ++r) {
          const Vector p = SweepSources::TransformedInline(rings[r], placed);
          part.SetPoint(base + i * (S + 1) + r, p.x, p.y, p.z, ringU[r], v);
          // Only an open profile has ends that trace circles to cap. In a full turn the last ring
          // repeats the first, and the closed contour must not hold that point twice, so it is
          // left out; a partial turn needs it.
          if (!fragment->closed && (sweep || r < S)) {
            if (i == 0) startCaps[c].AddPoint(p, A);
            if (i == L - 1) endCaps[c].AddPoint(p, minusA);
          }
          // The first and last rings outline the two cuts, poles included. They are collected
          // without a sweep too, but used only with one.
          if (r == 0) sweepStarts[c].AddPoint(p, sweepStart);
          if (r == S) sweepEnds[c].AddPoint(p, sweepEnd);
        }
      }
      for (std::int32_t i = 0; i + 1 < L; ++i) {
        for (std::int32_t r = 0; r < S; ++r) {
          // a is row i at ring r, and b the same ring one row on. With base 0 and 16 segments, i =
          // 1 and r = 2 give a = 19 and b = 36, so the quad is 19, 20, 37, 36; flipped it is 20,
          // 19, 36, 37, the same corners the other way round.
          const std::int32_t a = base + i * (S + 1) + r;
          const std::int32_t b = a + S + 1;
          if (flip) {
            part.SetFace(face++, a + 1, a, b, b + 1);
          } else {
            part.SetFace(face++, a, a + 1, b + 1, b);
          }
        }
      }
      base += L * (S + 1);
    }
    CustomDataSurfacePoly* mesh = part.Take();
    if (!mesh) continue;
    // Where a pole lies on the axis, its ring is S + 1 copies of one point, and the quads beside
    // it have two corners in one place.
    mesh->FixDegenerateQuads();
    // A pole closes its end already: its cap would lie on the pole ring.
    if (!capTop) {
      if (CustomDataSurfacePoly* cap = BuildCaps(startCaps, true, false, flip, sweepSurfaces, true, 2, &budget))
        mesh->AppendMesh(cap, true);
    }
    // The end cap gets the opposite flip to the start cap, and its points carry minusA instead of
    // A, because the two ends face opposite ways along the axis.
    if (!capBottom) {
      if (CustomDataSurfacePoly* cap = BuildCaps(endCaps, false, true, !flip, sweepSurfaces, true, 3, &budget))
        mesh->AppendMesh(cap, true);
    }
    if (sweep && sweepSurfaces) {
      if (CustomDataSurfacePoly* cut = BuildPlanarCap(sweepStarts, !flip, 4)) mesh->AppendMesh(cut, true);
      if (CustomDataSurfacePoly* cut = BuildPlanarCap(sweepEnds, flip, 5)) mesh->AppendMesh(cut, true);
    }
    SweepSources::Gather(result, mesh);
  }
  return result;
}

}  // namespace QEL
