/*
 * Builds slabs from linked profile curves by stacking a column of points over each curve sample
 * and joining neighbouring columns with quads. BuildGeometry starts a budget, has BuildSurface
 * make the raw mesh, and then refuses or finishes it. BuildSurface fixes the column size E from
 * the settings, then sizes, fills and caps one mesh per link before gathering it into the result.
 * Bottom edge, straight part and top edge write their rows in that order through one running
 * counter, so their row counts have to add up to E.
 */
#include "library/nodes/generators/NodeSurfacePolyBevel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

#include "library/core/Matrix.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/nodes/generators/EdgeProfile.h"
#include "library/geometry/Contour.h"
#include "library/geometry/CurveFragment.h"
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

// Fold states handed by address to AddGeneratorPanel's sections; being file-level, they are shared
// by the panels of all nodes of this class.
std::uint8_t collapsedGroup = 0;
std::uint8_t collapsedShape = 0;
std::uint8_t collapsedSides = 0;

using SweepSources::Transformed;
using VectorOps::Add;
using VectorOps::Scale;
using VectorOps::Sub;

// Reverses the direction and leaves w as it was.
Vector Negated(const Vector& v) { return {-v.x, -v.y, -v.z, v.w}; }

}  // namespace

NodeSurfacePolyBevel* NodeSurfacePolyBevel::Create(Document* document) {
  return static_cast<NodeSurfacePolyBevel*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyBevel::New() { return new (std::nothrow) NodeSurfacePolyBevel; }

bool NodeSurfacePolyBevel::RegisterTemplate() {
  auto* bevel = new (std::nothrow) AttributeTemplate(u"Bevel", kClassId);
  if (!bevel) return false;
  bevel->AddAnimatedInt(u"Extrude Segments", kExtrudeSegmentsId, 0, 0, 128);
  bevel->AddAnimatedInt(u"Sides Segments", kSidesSegmentsId, 0, 0, 128);
  bevel->AddAnimatedFloat(u"Sides Width", kSidesWidthId, 0.0, -10000.0, 10000.0, 0.01, 0.01);
  bevel->AddAnimatedFloat(u"Sides Depth", kSidesDepthId, 0.1, -10000.0, 10000.0, 0.01, 0.01);
  bevel->AddAnimatedFloat(u"Extrude Depth", kExtrudeDepthId, 0.1, 0.01, 10000.0, 0.01, 0.01);
  bevel->AddAnimatedInt(u"Sides Edges", kSidesEdgesId, EdgeConvex, 0, 2);
  bevel->AddAnimatedInt(u"Surface Position", kSurfacePositionId, PositionCentre, 0, 2);
  bevel->AddAnimatedBool(u"Top Side", kTopSideId, true);
  bevel->AddAnimatedBool(u"Bottom Side", kBottomSideId, true);
  bevel->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  bevel->AddAnimatedBool(u"Flip Normals", kFlipNormalsId, false);
  // The qualified name is needed: inside the class the plain name finds this static method, which
  // takes no arguments.
  QEL::RegisterTemplate(bevel);
  return true;
}

AttributeTemplate* NodeSurfacePolyBevel::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyBevel::GetClassName() const { return u"NodeSurfacePolyBevel"; }
std::int32_t NodeSurfacePolyBevel::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyBevel::GetIconId() const { return kIconId; }

bool NodeSurfacePolyBevel::Init() {
  return InitSweep(kClassId, u"Bevel", {u"Main Surface", u"Cap Surface - Start", u"Cap Surface - End"});
}

void NodeSurfacePolyBevel::OnDependencyChanged(std::int32_t changeFlags) {
  NodeSurfaceGenerator::OnDependencyChanged(SweepSources::WidenChangeFlags(changeFlags));
}

SourceDefinitionList* NodeSurfacePolyBevel::GetSourceDefinitions() {
  return NewSourceDefinitions({{SourceDefinition::kCurveNode, u"Profile Curve", SweepSources::kProfileId, 0}});
}

Dialog* NodeSurfacePolyBevel::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (!dialog) return nullptr;
  AddSourcePanel(*dialog, parent);
  AddGeneratorPanel(*dialog, parent);
  BuildCapsPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyBevel::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  Control* shape = dialog.AddSection(group, kShapeSectionId, &collapsedShape);
  dialog.AddCombo(shape, kSurfacePositionId);
  AddEdits(dialog, shape, {kExtrudeSegmentsId, kExtrudeDepthId});
  AddCheckBoxes(dialog, shape, {kWeldSeamsId, kFlipNormalsId});
  Control* sides = dialog.AddSection(group, kSidesSectionId, &collapsedSides);
  AddCheckBoxes(dialog, sides, {kTopSideId, kBottomSideId});
  dialog.AddCombo(sides, kSidesEdgesId);
  AddEdits(dialog, sides, {kSidesSegmentsId, kSidesWidthId, kSidesDepthId});
}

CustomData* NodeSurfacePolyBevel::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Bevel", GetName());
  MeshBudget budget;
  CustomDataSurfacePoly* mesh = BuildSurface(budget);
  // Checked before finishing, because BuildSurface hands back a partial mesh when the budget runs
  // out; that mesh is dropped and the refusal returned in its place.
  if (budget.IsExceeded()) {
    delete mesh;
    return budget.Refuse(u"Surface Poly Bevel", GetName());
  }
  if (mesh) FinishMesh(*mesh, ReadValues(kClassId).GetBool(kWeldSeamsId));
  return mesh;
}

CustomDataSurfacePoly* NodeSurfacePolyBevel::BuildSurface() {
  MeshBudget budget;
  return BuildSurface(budget);
}

CustomDataSurfacePoly* NodeSurfacePolyBevel::BuildSurface(MeshBudget& budget) {
  auto* result = new (std::nothrow) CustomDataSurfacePoly;
  if (!result) return nullptr;
  const GeneratorValues values = ReadValues(kClassId);
  const std::int32_t X = values.GetCount(kExtrudeSegmentsId);
  const std::int32_t S = values.GetCount(kSidesSegmentsId);
  const double width = values.GetFloat(kSidesWidthId);
  const double c = values.GetFloat(kSidesDepthId);
  const double d = values.GetFloat(kExtrudeDepthId);
  // Enumerations from a file or preset may hold any number: the nearest item builds.
  const auto edge = static_cast<Edge>(std::clamp(values.GetInt(kSidesEdgesId), 0, 2));
  const std::int32_t position = std::clamp(values.GetInt(kSurfacePositionId), 0, 2);
  const bool top = values.GetBool(kTopSideId);
  const bool bottom = values.GetBool(kBottomSideId);
  const bool flip = values.GetBool(kFlipNormalsId);
  // Rows in one column. The straight part has X + 2 and each bevel adds S + 1, as the row it
  // shares with the straight part is counted once. With X = 1, S = 2 and both sides on, E is 3 + 3
  // + 3 = 9, giving eight quads per step along the curve.
  const std::int32_t E = X + 2 + (top ? S + 1 : 0) + (bottom ? S + 1 : 0);
  // Height from the first row to the last. Sides Depth may be negative, so this can be zero
  // although Extrude Depth is not; put guards its division for that.
  const double H = d + (top ? c : 0.0) + (bottom ? c : 0.0);
  const double edgeSteps = S + 1;

  const std::int32_t links = GetSourceEntryCount(SweepSources::kProfileId);
  for (std::int32_t link = 0; link < links; ++link) {
    SweepCurve profile;
    if (!SweepSources::ReadCurve(*this, SweepSources::kProfileId, link, false, profile)) continue;
    const CurveFragmentList& fragments = profile.curve->GetFragments();
    // Summed in 64 bits so that the limit test sees the true size. With 10 samples and E = 4 a
    // fragment takes 40 points and 9 * 3 = 27 faces; faces stay below points, so a point total
    // that fits int32 covers both.
    std::int64_t vertexTotal = 0;
    std::int64_t faceTotal = 0;
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      if (!fragments[f] || !SweepSources::IsUsable(*fragments[f])) continue;
      const std::int64_t samples = fragments[f]->samples.GetCount();
      vertexTotal += samples * E;
      faceTotal += (samples - 1) * (E - 1);
    }
    // Beyond the mesh's int32 indices nothing of this curve can be built.
    if (vertexTotal == 0 || vertexTotal > std::numeric_limits<std::int32_t>::max()) continue;
    if (!budget.Take(vertexTotal, faceTotal)) return result;
    GeneratorMesh part(static_cast<std::int32_t>(vertexTotal), static_cast<std::int32_t>(faceTotal), 1);
    if (!part.IsValid()) continue;

    const Matrix& M = profile.placement;
    const Vector n = profile.meanNormal;
    ContourList startCaps;
    ContourList endCaps;
    std::int32_t base = 0;
    std::int32_t face = 0;
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      const CurveFragment* fragment = fragments[f];
      // Has to be the same test as in the counting loop, or the indices would not match the sizes
      // the mesh was made with.
      if (!fragment || !SweepSources::IsUsable(*fragment)) continue;
      Contour startContour;
      Contour endContour;
      startContour.SetClosed(fragment->closed);
      endContour.SetClosed(fragment->closed);
      const std::int32_t count = fragment->samples.GetCount();
      for (std::int32_t k = 0; k < count; ++k) {
        const CurvePoint& sample = fragment->samples[k];
        const Vector m = Transformed(M, sample.position);
        const Vector& tangent = sample.tangent;
        // The zero w keeps the translation of M out of the direction.
        const Vector T = Transformed(M, Vector{tangent.x, tangent.y, tangent.z, 0.0});
        const Vector N = VectorOps::UnitDirection(VectorOps::Cross(T, n));
        const Vector side = Scale(N, width);
        // First row of the column, shifted from m so that the wanted part of the slab meets the
        // profile; PositionBottom needs no shift.
        Vector P0 = m;
        if (position == PositionCentre) {
          // Centres the straight part, not the whole slab: the bottom bevel is undone in advance,
          // so the straight part starts at m - n * d / 2 with or without it.
          P0 = Sub(P0, Scale(n, d / 2.0));
          if (bottom) P0 = Sub(Sub(P0, Scale(n, c)), side);
        } else if (position == PositionTop) {
          // Puts the last row on the profile. Sideways, two bevels cancel, while a single one is
          // offset in advance. With only the top on, P0 = m - (d + c)n + side, and the column then
          // adds (d + c)n - side, which gives m again.
          P0 = Sub(P0, Scale(n, d));
          if (top && bottom) {
            P0 = Sub(P0, Scale(n, 2.0 * c));
          } else if (top) {
            P0 = Add(Sub(P0, Scale(n, c)), side);
          } else if (bottom) {
            P0 = Sub(Sub(P0, Scale(n, c)), side);
          }
        }
        const std::int32_t column = base + k * E;
        std::int32_t row = 0;
        // Writes one point and moves to the next row. h is the height above the first row, so the
        // last coordinate falls from 1 to 0: with c = d = 0.1 and both sides on, the rows at 0.1
        // and 0.2 get 2/3 and 1/3.
        auto put = [&](const Vector& p, double h) {
          part.SetPoint(column + row++, p.x, p.y, p.z, sample.parameter, H != 0.0 ? 1.0 - h / H : 0.0);
          return p;
        };
        Vector A = P0;
        double offset = 0.0;
        if (bottom) {
          const Vector V = Add(Add(P0, Scale(n, c)), side);
          // Stops one step short of V, which the straight part writes as its own first row.
          for (std::int32_t j = 0; j <= S; ++j) put(BlendEdgePoint(P0, N, V, n, j / edgeSteps, edge), c * j / edgeSteps);
          A = V;
          offset = c;
        }
        const Vector B = Add(A, Scale(n, d));
        Vector last;
        for (std::int32_t j = 0; j <= X + 1; ++j)
          last = put(Add(A, Scale(Sub(B, A), static_cast<double>(j) / (X + 1))), offset + d * j / (X + 1));
        if (top) {
          const Vector G = Sub(Add(B, Scale(n, c)), side);
          // Starts at 1 because the straight part has already written B.
          for (std::int32_t j = 1; j <= S + 1; ++j)
            last = put(BlendEdgePoint(B, n, G, Negated(N), j / edgeSteps, edge), offset + d + c * j / edgeSteps);
        }
        Vector first = P0;
        first.w = last.w = m.w;
        // The contour of a closed fragment joins up by itself, so its last sample is left out. The
        // mesh keeps that column, which carries its own parameter.
        if (fragment->closed && k == count - 1) continue;
        // The end cap lies on the first row and faces against n; the start cap lies on the last
        // row and faces along it.
        endContour.AddPoint(first, Negated(n));
        startContour.AddPoint(last, n);
      }
      for (std::int32_t k = 0; k + 1 < count; ++k) {
        for (std::int32_t r = 0; r + 1 < E; ++r) {
          const std::int32_t a = base + k * E + r;
          const std::int32_t b = a + E;
          // Both orders go round the same quad, in opposite directions; a and b are the same row
          // in neighbouring columns.
          if (flip) {
            part.SetFace(face++, a + 1, a, b, b + 1);
          } else {
            part.SetFace(face++, a, a + 1, b + 1, b);
          }
        }
      }
      base += count * E;
      startCaps.AddContour(startContour);
      endCaps.AddContour(endContour);
    }
    CustomDataSurfacePoly* mesh = part.Take();
    if (!mesh) continue;
    // The caps face opposite ways, so their flip arguments are opposite too. A null cap leaves the
    // swept part as it is.
    if (CustomDataSurfacePoly* cap = BuildCaps(startCaps, true, false, flip, false, false, 2)) mesh->AppendMesh(cap, true);
    if (CustomDataSurfacePoly* cap = BuildCaps(endCaps, false, true, !flip, false, false, 3)) mesh->AppendMesh(cap, true);
    SweepSources::Gather(result, mesh);
  }
  return result;
}

}  // namespace QEL
