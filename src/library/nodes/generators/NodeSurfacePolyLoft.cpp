/*
 * Skins a surface through two or more linked curves. BuildGeometry runs BuildSurface under a
 * budget and finishes the mesh, or deletes it when the budget was passed. BuildSurface samples the
 * first fragment of each curve into one table of sections by samples, fills the rings between
 * neighbouring sections from it, joins them with quads, and makes the end caps from the table's
 * first and last rows. The table must be complete before the first ring, because a smooth span
 * also reads sections beyond its own two.
 */
#include "library/nodes/generators/NodeSurfacePolyLoft.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "library/core/Matrix.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/Contour.h"
#include "library/geometry/CurveFragment.h"
#include "library/geometry/MeshArray.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshBudget.h"
#include "library/geometry/VectorOps.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"
#include "library/nodes/generators/SweepSources.h"

namespace QEL {

namespace {

std::uint8_t collapsedGroup = 0;

// Sections closer than this at their ends are closed loops: their last sample becomes the
// first, so that the weld closes the seam.
constexpr double kClosingDistance = 0.001;

// Pairs a node with the toggle of its own row: links without a node are dropped, so a section's
// index need not be its link's.
struct Section {
  Node* node = nullptr;
  bool reversed = false;
};

void AddCapContour(ContourList& caps, const Vector* samples, std::int32_t count, bool closed, const Vector& direction) {
  Contour contour;
  contour.SetClosed(closed);
  // A closed contour joins its end to its start by itself, so the last sample, which repeats the
  // first, is left out: 9 samples give 8 points.
  for (std::int32_t j = 0; j < count - (closed ? 1 : 0); ++j) contour.AddPoint(samples[j], direction);
  caps.AddContour(contour);
}

}  // namespace

NodeSurfacePolyLoft* NodeSurfacePolyLoft::Create(Document* document) {
  return static_cast<NodeSurfacePolyLoft*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyLoft::New() { return new (std::nothrow) NodeSurfacePolyLoft; }

bool NodeSurfacePolyLoft::RegisterTemplate() {
  auto* loft = new (std::nothrow) AttributeTemplate(u"Loft", kClassId);
  if (!loft) return false;
  loft->AddAnimatedInt(u"Curve Segments", kCurveSegmentsId, 8, 2, 512);
  loft->AddAnimatedInt(u"Section Segments", kSectionSegmentsId, 8, 1, 128);
  loft->AddAnimatedBool(u"Smooth", kSmoothId, true);
  loft->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  loft->AddAnimatedBool(u"Flip Normals", kFlipNormalsId, false);
  QEL::RegisterTemplate(loft);
  return true;
}

AttributeTemplate* NodeSurfacePolyLoft::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyLoft::GetClassName() const { return u"NodeSurfacePolyLoft"; }
std::int32_t NodeSurfacePolyLoft::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyLoft::GetIconId() const { return kIconId; }

bool NodeSurfacePolyLoft::Init() {
  if (!InitSweep(kClassId, u"Loft", {u"Main Surface", u"Cap Surface - Start", u"Cap Surface - End"})) return false;
  GetCapsAttributes()->SetInt32(kCapsStartTypeId, 0);
  GetCapsAttributes()->SetInt32(kCapsEndTypeId, 0);
  return true;
}

void NodeSurfacePolyLoft::OnDependencyChanged(std::int32_t changeFlags) {
  NodeSurfaceGenerator::OnDependencyChanged(SweepSources::WidenChangeFlags(changeFlags));
}

SourceDefinitionList* NodeSurfacePolyLoft::GetSourceDefinitions() {
  return NewSourceDefinitions(
      {{SourceDefinition::kCurveNode, u"Profile Curve", SweepSources::kProfileId, SourceDefinition::kToggle}});
}

Dialog* NodeSurfacePolyLoft::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (!dialog) return nullptr;
  AddSourcePanel(*dialog, parent);
  AddGeneratorPanel(*dialog, parent);
  BuildCapsPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyLoft::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  AddEdits(dialog, group, {kCurveSegmentsId, kSectionSegmentsId});
  AddCheckBoxes(dialog, group, {kSmoothId, kWeldSeamsId, kFlipNormalsId});
}

CustomData* NodeSurfacePolyLoft::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Loft", GetName());
  MeshBudget budget;
  CustomDataSurfacePoly* mesh = BuildSurface(budget);
  // The budget can be passed as late as the end caps, with the loft itself already built; the mesh
  // is dropped then too.
  if (budget.IsExceeded()) {
    delete mesh;
    return budget.Refuse(u"Surface Poly Loft", GetName());
  }
  if (mesh) FinishMesh(*mesh, ReadValues(kClassId).GetBool(kWeldSeamsId));
  return mesh;
}

CustomDataSurfacePoly* NodeSurfacePolyLoft::BuildSurface() {
  MeshBudget budget;
  return BuildSurface(budget);
}

CustomDataSurfacePoly* NodeSurfacePolyLoft::BuildSurface(MeshBudget& budget) {
  auto* result = new (std::nothrow) CustomDataSurfacePoly;
  if (!result) return nullptr;
  const GeneratorValues values = ReadValues(kClassId);
  const std::int32_t S = values.GetCount(kCurveSegmentsId);
  const std::int32_t D = values.GetCount(kSectionSegmentsId);
  const bool smooth = values.GetBool(kSmoothId);
  const bool flip = values.GetBool(kFlipNormalsId);

  std::vector<Section> sections;
  const std::int32_t links = GetSourceEntryCount(SweepSources::kProfileId);
  for (std::int32_t k = 0; k < links; ++k) {
    Node* node = GetSourceNode(SweepSources::kProfileId, k);
    if (node) sections.push_back({node, GetSourceOption(SweepSources::kProfileId, k)});
  }
  const std::int64_t n = static_cast<std::int64_t>(sections.size());
  if (n < 2) return result;
  // The 64-bit counts keep the products from wrapping before the limit test. Neighbouring spans
  // share a ring, hence the single + 1: 3 sections with D = 8 and S = 8 make 17 rings of 9 points,
  // so 153 vertices and 16 * 8 = 128 quads.
  const std::int64_t perRing = S + 1;
  const std::int64_t rings = (n - 1) * D + 1;
  // Beyond the mesh's int32 indices the loft cannot be built.
  if (rings * perRing > std::numeric_limits<std::int32_t>::max()) return result;
  if (!budget.Take(rings * perRing, (rings - 1) * S)) return result;

  // Every section sampled at the same parameters, in world space.
  MeshArray<Vector> samples;
  // The cast is covered by the limit test above: with D at least 1 there are no more sections than
  // rings.
  if (!samples.Resize(static_cast<std::int32_t>(n * perRing))) return result;
  Vector* sampled = samples.GetItems();
  Vector startNormal, endNormal;
  bool startClosed = false, endClosed = false;
  CurveFragment fragment;
  for (std::int64_t c = 0; c < n; ++c) {
    Node& node = *sections[c].node;
    const CustomDataCurve* curve = SweepSources::GetCurve(&node);
    // One section that cannot be sampled leaves no loft at all, rather than a loft through
    // the others that would jump across the missing one.
    if (!curve || !SweepSources::PrepareFirstFragment(node, *curve, fragment)) return result;
    const Matrix Mw = node.GetWorldMatrix();
    if (c == 0) {
      startNormal = fragment.GetAverageNormal(Mw);
      startClosed = fragment.closed;
    }
    if (c == n - 1) {
      const Vector normal = fragment.GetAverageNormal(Mw);
      // Negated so that, for sections facing the same way, the two caps face away from each other.
      endNormal = Vector{-normal.x, -normal.y, -normal.z, normal.w};
      endClosed = fragment.closed;
    }
    Vector* row = sampled + c * perRing;
    for (std::int32_t j = 0; j <= S; ++j) {
      const double x = static_cast<double>(j) / S;
      // A reversed section is read from its far end: with S = 8, sample 2 is taken at 0.75 instead
      // of 0.25. This changes which points are joined across sections, not the curve's shape.
      row[j] = SweepSources::Transformed(Mw, fragment.GetPointAt(sections[c].reversed ? 1.0 - x : x));
    }
    // Judged by distance and not by the closed flag, so an open curve whose ends meet is joined
    // too.
    if (VectorOps::DistanceSquared(row[S], row[0]) < kClosingDistance * kClosingDistance) row[S] = row[0];
  }

  GeneratorMesh part(static_cast<std::int32_t>(rings * perRing), static_cast<std::int32_t>((rings - 1) * S), 1);
  if (!part.IsValid()) return result;
  auto section = [&](std::int64_t c, std::int32_t j) -> const Vector& { return sampled[c * perRing + j]; };
  std::int32_t vertex = 0;
  for (std::int64_t c = 0; c + 1 < n; ++c) {
    // Spans after the first start at m = 1, as their ring 0 would repeat the last ring of the span
    // before. That makes D + 1 rings plus D for each further span, just the number allocated.
    for (std::int32_t m = c == 0 ? 0 : 1; m <= D; ++m) {
      const double h = static_cast<double>(m) / D;
      double x = h;
      std::int64_t window = 0;
      // x places the ring among the sections its curve runs through, which stand at 0, 1, 2 and 3.
      // Three sections share one parabola, so x goes from 0 to 2 over both spans.
      if (smooth && n == 3) {
        x = h + static_cast<double>(c);
      } else if (smooth && n > 3) {
        // The four sections begin one before the span where possible and are held inside the list
        // at both ends. With n = 6, span 0 uses sections 0 to 3 with x = h, span 3 uses 2 to 5
        // with x = 1 + h, and span 4 the same four with x = 2 + h.
        window = std::min(std::max<std::int64_t>(c - 1, 0), n - 4);
        x = static_cast<double>(c - window) + h;
      }
      for (std::int32_t j = 0; j <= S; ++j) {
        Vector p;
        if (!smooth || n == 2) {
          const Vector& a = section(c, j);
          const Vector& b = section(c + 1, j);
          p = Vector{(1.0 - h) * a.x + h * b.x, (1.0 - h) * a.y + h * b.y, (1.0 - h) * a.z + h * b.z, a.w};
        } else if (n == 3) {
          p = SweepSources::InterpolateQuadratic(section(0, j), section(1, j), section(2, j), 0.0, 1.0, 2.0, x);
        } else {
          p = SweepSources::InterpolateCubic(section(window, j), section(window + 1, j), section(window + 2, j),
                                             section(window + 3, j), 0.0, 1.0, 2.0, 3.0, x);
        }
        // x doubles as the texture v, so v counts section steps and not the whole length: over
        // three smooth sections it reaches 2.
        part.SetPoint(vertex++, p.x, p.y, p.z, static_cast<double>(j) / S, x);
      }
    }
  }
  std::int32_t face = 0;
  const std::int32_t ring = static_cast<std::int32_t>(perRing);
  // The last ring has no follower, so the loop stops before it: with 153 vertices and rings of 9,
  // the last r0 is 135.
  for (std::int32_t r0 = 0; r0 + ring < vertex; r0 += ring) {
    for (std::int32_t j = 0; j < S; ++j) {
      const std::int32_t a = r0 + j;
      const std::int32_t b = a + ring;
      if (flip) {
        part.SetFace(face++, a + 1, a, b, b + 1);
      } else {
        part.SetFace(face++, a, a + 1, b + 1, b);
      }
    }
  }
  CustomDataSurfacePoly* mesh = part.Take();
  if (!mesh) return result;
  ContourList startCaps;
  ContourList endCaps;
  // The caps take the sampled end sections themselves, so they do not depend on the interpolation
  // of the rings.
  AddCapContour(startCaps, sampled, ring, startClosed, startNormal);
  AddCapContour(endCaps, sampled + (n - 1) * perRing, ring, endClosed, endNormal);
  if (CustomDataSurfacePoly* cap = BuildCaps(startCaps, true, false, flip, false, false, 2, &budget))
    mesh->AppendMesh(cap, true);
  if (CustomDataSurfacePoly* cap = BuildCaps(endCaps, false, true, !flip, false, false, 3, &budget))
    mesh->AppendMesh(cap, true);
  SweepSources::Gather(result, mesh);
  return result;
}

}  // namespace QEL
