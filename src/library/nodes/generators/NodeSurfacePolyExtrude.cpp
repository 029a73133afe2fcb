/*
 * Sweeps each linked profile curve into a polygon surface, either over a straight distance or
 * along a path curve, while twist and scale are blended in from ring to ring. BuildGeometry owns
 * the mesh budget and drops the whole mesh if it is exceeded; BuildSurface does the work, one
 * profile at a time. It counts the points, lays out copies of the samples as rings, joins them
 * with quads and collects the outermost rings as contours for the caps. The turned path style
 * carries its orientation from one ring to the next, so rings must be built in order.
 */
#include "library/nodes/generators/NodeSurfacePolyExtrude.h"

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

using SweepSources::Transformed;

// Builds an orthonormal frame by taking the part of up that lies along axis out of it. axis must
// have unit length and up must not be parallel to it. For axis (0, 0, 1) and up (0, 1, 1) the rows
// come out as (1, 0, 0), (0, 1, 0) and (0, 0, 1).
Matrix FrameRows(const Vector& axis, const Vector& up) {
  const Vector across = VectorOps::Normalize(VectorOps::Sub(up, VectorOps::Scale(axis, VectorOps::Dot(up, axis))));
  const Vector side = VectorOps::Cross(across, axis);
  Matrix frame = Matrix::Identity();
  const Vector rows[3] = {side, across, axis};
  for (int r = 0; r < 3; ++r) {
    frame.m[r][0] = rows[r].x;
    frame.m[r][1] = rows[r].y;
    frame.m[r][2] = rows[r].z;
  }
  return frame;
}

Vector Negated(const Vector& v) { return {-v.x, -v.y, -v.z, v.w}; }

}  // namespace

// The first frame's matrix takes axisA and upA to the coordinate axes, and the inverse of the
// second takes those axes to axisB and upB, so the product turns one frame into the other. If the
// second frame cannot be inverted, the result is no turn at all.
Matrix RotationBetweenFrames(const Vector& axisA, const Vector& upA, const Vector& axisB, const Vector& upB) {
  const Matrix from = FrameRows(axisA, upA);
  Matrix to = FrameRows(axisB, upB);
  if (!to.InvertAffine()) return Matrix::Identity();
  Matrix result;
  MultiplyMatrix(result, to, from);
  return result;
}

NodeSurfacePolyExtrude* NodeSurfacePolyExtrude::Create(Document* document) {
  return static_cast<NodeSurfacePolyExtrude*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyExtrude::New() { return new (std::nothrow) NodeSurfacePolyExtrude; }

bool NodeSurfacePolyExtrude::RegisterTemplate() {
  auto* extrude = new (std::nothrow) AttributeTemplate(u"Extrude", kClassId);
  if (!extrude) return false;
  // BuildSurface clamps style, origin and direction to these same ranges, so a new item has to be
  // added in both places.
  extrude->AddAnimatedInt(u"Style", kStyleId, StyleDistance, 0, 2);
  extrude->AddAnimatedInt(u"Origin", kOriginId, OriginProfile, 0, 2);
  extrude->AddAnimatedInt(u"Distance Style Direction", kDirectionId, 0, 0, 3);
  extrude->AddAnimatedFloat(u"Distance Style Distance", kDistanceId, 1.0, 0.0, 10000.0, 0.01, 0.1);
  extrude->AddAnimatedInt(u"Distance Style Segments", kSegmentsId, 1, 1, 512);
  extrude->AddAnimatedFloat(u"Twist", kTwistId, 0.0, -3600.0, 3600.0, 1.0, 1.0);
  extrude->AddAnimatedFloat(u"Scale", kScaleId, 1.0, 0.01, 10.0, 0.01, 0.1);
  extrude->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  extrude->AddAnimatedBool(u"Flip Normals", kFlipNormalsId, false);
  extrude->AddAnimatedBool(u"Smooth Shading", kSmoothShadingId, false);
  QEL::RegisterTemplate(extrude);
  return true;
}

AttributeTemplate* NodeSurfacePolyExtrude::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyExtrude::GetClassName() const { return u"NodeSurfacePolyExtrude"; }
std::int32_t NodeSurfacePolyExtrude::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyExtrude::GetIconId() const { return kIconId; }

bool NodeSurfacePolyExtrude::Init() {
  return InitSweep(kClassId, u"Extrude", {u"Main Surface", u"Cap Surface - Start", u"Cap Surface - End"});
}

void NodeSurfacePolyExtrude::OnDependencyChanged(std::int32_t changeFlags) {
  NodeSurfaceGenerator::OnDependencyChanged(SweepSources::WidenChangeFlags(changeFlags));
}

bool NodeSurfacePolyExtrude::IsAttributeEnabled(std::int32_t attributeId) {
  const DataContainer* values = GetLevel4Attributes();
  const Data* style = values ? values->Find(kStyleId) : nullptr;
  // A style that is missing or not an int32 counts as the distance style: its rows stay enabled
  // and the origin row does not.
  const bool styled = style && style->GetKind() == DataKindInt32;
  switch (attributeId) {
    case kOriginId:
      return styled && style->GetInt32() != StyleDistance;
    case kDirectionId:
    case kDistanceId:
    case kSegmentsId:
      return !styled || style->GetInt32() == StyleDistance;
    default:
      return NodeSurfaceGenerator::IsAttributeEnabled(attributeId);
  }
}

SourceDefinitionList* NodeSurfacePolyExtrude::GetSourceDefinitions() {
  // BuildSurface walks all links of the profile entry but reads only the first of the path entry,
  // which is optional because the distance style does without it.
  return NewSourceDefinitions(
      {{SourceDefinition::kCurveNode, u"Profile Curve", SweepSources::kProfileId, 0},
       {SourceDefinition::kAnyNode, u"", 0, SourceDefinition::kHeading},
       {SourceDefinition::kCurveNode, u"Extrude Curve (Optional)", SweepSources::kPathId,
        SourceDefinition::kSingle | SourceDefinition::kOptional}});
}

Dialog* NodeSurfacePolyExtrude::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (!dialog) return nullptr;
  AddSourcePanel(*dialog, parent);
  AddGeneratorPanel(*dialog, parent);
  BuildCapsPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyExtrude::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  Control* style = dialog.AddSection(group, kSweepSectionId, nullptr);
  dialog.AddCombo(style, kStyleId);
  dialog.AddCombo(style, kOriginId);
  Control* distance = dialog.AddSection(group, kDistanceSectionId, nullptr);
  dialog.AddCombo(distance, kDirectionId);
  AddEdits(dialog, distance, {kDistanceId, kSegmentsId});
  Control* shape = dialog.AddSection(group, kShapeSectionId, nullptr);
  AddEdits(dialog, shape, {kTwistId, kScaleId});
  AddCheckBoxes(dialog, shape, {kWeldSeamsId, kFlipNormalsId, kSmoothShadingId});
}

CustomData* NodeSurfacePolyExtrude::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Extrude", GetName());
  MeshBudget budget;
  CustomDataSurfacePoly* mesh = BuildSurface(budget);
  if (budget.IsExceeded()) {
    // BuildSurface returns what it had gathered when the budget ran out, and that partial mesh is
    // freed here instead of being shown.
    delete mesh;
    return budget.Refuse(u"Surface Poly Extrude", GetName());
  }
  if (mesh) FinishMesh(*mesh, ReadValues(kClassId).GetBool(kWeldSeamsId));
  return mesh;
}

// The budget ends with this call, so the caller gets the profiles gathered so far and no word of a
// limit being hit. The mesh has not been through FinishMesh.
CustomDataSurfacePoly* NodeSurfacePolyExtrude::BuildSurface() {
  MeshBudget budget;
  return BuildSurface(budget);
}

CustomDataSurfacePoly* NodeSurfacePolyExtrude::BuildSurface(MeshBudget& budget) {
  auto* result = new (std::nothrow) CustomDataSurfacePoly;
  if (!result) return nullptr;
  const GeneratorValues values = ReadValues(kClassId);
  // Enumerations from a file or preset may hold any number: the nearest item builds.
  const std::int32_t style = std::clamp(values.GetInt(kStyleId), 0, 2);
  const std::int32_t origin = std::clamp(values.GetInt(kOriginId), 0, 2);
  const std::int32_t direction = std::clamp(values.GetInt(kDirectionId), 0, 3);
  const double distance = values.GetFloat(kDistanceId);
  const double twist = values.GetFloat(kTwistId);
  const double scale = values.GetFloat(kScaleId);
  const bool flip = values.GetBool(kFlipNormalsId);

  SweepCurve path;
  const CurveFragment* pathFragment = nullptr;
  // Each ring is one copy of the profile. A path gives one ring per sample of its first fragment;
  // the distance style replaces that count with segments + 1, even when a path is linked.
  std::int64_t rings = 1;
  if (SweepSources::ReadCurve(*this, SweepSources::kPathId, 0, false, path)) {
    const CurveFragmentList& fragments = path.curve->GetFragments();
    if (fragments.GetCount() > 0 && fragments[0]) {
      rings = fragments[0]->samples.GetCount();
      if (SweepSources::IsUsable(*fragments[0])) pathFragment = fragments[0];
    }
  }
  if (style == StyleDistance) rings = values.GetCount(kSegmentsId) + 1;
  // A path style without a usable path skips the profile loop and returns an empty mesh, not null.
  const bool sweeps = style == StyleDistance || pathFragment;
  const Matrix& Mp = path.placement;

  const std::int32_t links = GetSourceEntryCount(SweepSources::kProfileId);
  for (std::int32_t link = 0; sweeps && link < links; ++link) {
    SweepCurve profile;
    if (!SweepSources::ReadCurve(*this, SweepSources::kProfileId, link, false, profile)) continue;
    const CurveFragmentList& fragments = profile.curve->GetFragments();
    // Totals are kept in 64 bits because the products can pass the int32 range. There are always
    // fewer faces than points, so the one test on vertexTotal covers both casts below: 5 samples
    // and 2 rings make 10 points and 4 faces.
    std::int64_t vertexTotal = 0;
    std::int64_t faceTotal = 0;
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      if (!fragments[f] || !SweepSources::IsUsable(*fragments[f])) continue;
      const std::int64_t n = fragments[f]->samples.GetCount();
      vertexTotal += n * rings;
      faceTotal += (n - 1) * (rings - 1);
    }
    // Beyond the mesh's int32 indices nothing of this profile can be built.
    if (vertexTotal == 0 || vertexTotal > std::numeric_limits<std::int32_t>::max()) continue;
    if (!budget.Take(vertexTotal, faceTotal)) return result;
    GeneratorMesh part(static_cast<std::int32_t>(vertexTotal), static_cast<std::int32_t>(faceTotal), 1);
    if (!part.IsValid()) continue;

    const Matrix& Mf = profile.placement;
    const Vector N = profile.meanNormal;
    const Vector O = Transformed(Mf, Vector{0.0, 0.0, 0.0, 1.0});
    ContourList startCaps;
    ContourList endCaps;
    std::int32_t base = 0;
    std::int32_t face = 0;
    std::vector<Vector> placed;
    for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
      const CurveFragment* fragment = fragments[f];
      if (!fragment || !SweepSources::IsUsable(*fragment)) continue;
      Contour startContour;
      Contour endContour;
      startContour.SetClosed(fragment->closed);
      endContour.SetClosed(fragment->closed);
      const std::int32_t n = fragment->samples.GetCount();
      const std::int32_t R = static_cast<std::int32_t>(rings);
      // Q is subtracted from the path points and so decides where the first ring lands. With the
      // profile's origin O at x = 5 and the path starting at x = 2, OriginProfile leaves the ring
      // at 5, OriginSweepNode moves it to 0, and the remaining choice puts it on the path at 2.
      Vector Q;
      if (style != StyleDistance) {
        const Vector start = Transformed(Mp, pathFragment->samples[0].position);
        Q = origin == OriginSweepNode ? Vector{start.x + O.x, start.y + O.y, start.z + O.z, start.w}
            : origin == OriginProfile ? start
                                      : O;
      }
      // The samples about the profile node's origin, placed once for all rings.
      placed.clear();
      for (std::int32_t j = 0; j < n; ++j)
        placed.push_back(VectorOps::Sub(Transformed(Mf, fragment->samples[j].position), O));
      // The frame before the first ring is the profile's own, so in the turned style the first
      // step swings the profile from its mean normal onto the path's first tangent.
      Vector tangentBefore = N;
      Vector normalBefore = Transformed(Mf, fragment->samples[0].tangent);
      Matrix turn = Matrix::Identity();
      for (std::int32_t k = 0; k < R; ++k) {
        const double g = style == StyleDistance ? static_cast<double>(k) / (R - 1) : pathFragment->samples[k].parameter;
        // The size goes linearly from 1 to scale: with scale 0.5 and g = 0.5 the ring has 0.75 of
        // the profile's size. Twist uses the same fraction.
        const double s = g * scale + (1.0 - g);
        Matrix rotation;
        rotation.SetRotationAxis(N, g * twist);
        Matrix shape = rotation;
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 4; ++c) shape.m[r][c] *= s;
        if (style == StylePathTurned) {
          // The normal of the previous ring is carried along by removing its part in the direction
          // of T. For T = (0, 0, 1) and a previous normal of (0, 1, 1), B is (-1, 0, 0) and Nk is
          // (0, 1, 0). Each step is then added to the turns before it, so a ring depends on all
          // earlier ones.
          const Vector T = Transformed(Mp, pathFragment->samples[k].tangent);
          const Vector B = VectorOps::Normalize(VectorOps::Cross(T, normalBefore));
          const Vector Nk = VectorOps::Normalize(VectorOps::Cross(B, T));
          const Matrix step = RotationBetweenFrames(tangentBefore, normalBefore, T, Nk);
          Matrix turned;
          MultiplyMatrix(turned, step, turn);
          turn = turned;
          tangentBefore = T;
          normalBefore = Nk;
        }
        Vector d;
        if (style != StyleDistance) {
          d = VectorOps::Sub(Transformed(Mp, pathFragment->samples[k].position), Q);
        } else if (direction == 0) {
          d = VectorOps::Scale(N, g * distance);
        } else {
          (direction == 1 ? d.x : direction == 2 ? d.y : d.z) = g * distance;
        }
        Matrix whole;
        // Twist and scale act first, about the profile's own normal, and the turn onto the path
        // comes after. In the other styles turn is still the identity.
        MultiplyMatrix(whole, turn, shape);
        const Vector startDirection = tangentBefore;
        for (std::int32_t j = 0; j < n; ++j) {
          const CurvePoint& sample = fragment->samples[j];
          const Vector q = SweepSources::TransformedInline(whole, placed[j]);
          const Vector position{O.x + q.x + d.x, O.y + q.y + d.y, O.z + q.z + d.z, q.w};
          part.SetPoint(base + k * n + j, position.x, position.y, position.z, sample.parameter, 1.0 - g);
          // A closed fragment repeats its first sample at the end. The side needs the repeat to
          // close without wrapping its indices, but the contour must not hold it: 5 samples of a
          // closed square give 4 contour points.
          if (fragment->closed && j == n - 1) continue;
          // The end contour is taken from the first ring and the start contour from the last, each
          // with a direction that points away from the surface.
          if (k == 0) endContour.AddPoint(position, Negated(startDirection));
          if (k == R - 1) startContour.AddPoint(position, startDirection);
        }
      }
      for (std::int32_t k = 0; k + 1 < R; ++k) {
        for (std::int32_t j = 0; j + 1 < n; ++j) {
          const std::int32_t c = base + k * n + j;
          if (flip) {
            part.SetFace(face++, c, c + 1, c + n + 1, c + n);
          } else {
            part.SetFace(face++, c + 1, c, c + n, c + n + 1);
          }
        }
      }
      base += n * R;
      startCaps.AddContour(startContour);
      endCaps.AddContour(endContour);
    }
    CustomDataSurfacePoly* mesh = part.Take();
    if (!mesh) continue;
    // One call caps the contours of all fragments of this profile together. The two caps face
    // opposite ways, hence flip here and !flip for the other.
    if (CustomDataSurfacePoly* cap = BuildCaps(startCaps, true, false, flip, false, false, 2, &budget))
      mesh->AppendMesh(cap, true);
    if (CustomDataSurfacePoly* cap = BuildCaps(endCaps, false, true, !flip, false, false, 3, &budget))
      mesh->AppendMesh(cap, true);
    SweepSources::Gather(result, mesh);
  }
  return result;
}

}  // namespace QEL
