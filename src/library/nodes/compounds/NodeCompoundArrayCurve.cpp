/*
 * Spreads copies of a source object along each fragment of a profile curve. Regenerate turns the
 * start and end percentages into a curve parameter range, steps through it with optional noise,
 * and moves each copy to the point found there in world space. With orientation on, it also turns
 * the copy to follow the tangent, measured against a main axis v and a reference direction w
 * chosen once per fragment. The copies form one running sequence across the fragments, so the
 * order of the loops decides which copy goes where.
 */
#include "library/nodes/compounds/NodeCompoundArrayCurve.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Noise.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/geometry/VectorOps.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"

namespace QEL {

namespace {

// In percent, and used twice: as template defaults and as the fallback for stored values that are
// not finite.
constexpr double kDefaultStart = 0.0;
constexpr double kDefaultEnd = 100.0;

constexpr double kDegrees = 180.0 / std::numbers::pi;

using VectorOps::Dot;

Vector Cross(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
Vector Minus(const Vector& a, const Vector& b) { return Vector{a.x - b.x, a.y - b.y, a.z - b.z, 0.0}; }
Vector Scaled(const Vector& v, double f) { return Vector{v.x * f, v.y * f, v.z * f, 0.0}; }
// The part of v across the unit axis, normalised; zero when nothing is left.
Vector Across(const Vector& v, const Vector& axis) { return Vector::Normalized(Minus(v, Scaled(axis, Dot(v, axis)))); }

Vector Transformed(const Matrix& m, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, m, v);
  return out;
}

}  // namespace

BaseClass* NodeCompoundArrayCurve::NewObject() { return new (std::nothrow) NodeCompoundArrayCurve; }
Node* NodeCompoundArrayCurve::Create(Document* document) { return CreateOfClass(document, kClassId); }

// Returns false when the template cannot be allocated. The offsets may go up to 1000 percent, but
// Regenerate clamps the curve parameter just below 1, so copies beyond 100 percent gather at the
// end of the fragment.
bool NodeCompoundArrayCurve::BuildAttributeTemplate() {
  auto* array = new (std::nothrow) AttributeTemplate(u"Array Curve", kClassId);
  if (!array) return false;
  array->AddAnimatedInt(u"Count", kCountId, 8, 1, 128);
  array->AddAnimatedFloat(u"Offset Start %", kOffsetStartId, kDefaultStart, 0.0, 1000.0, 0.1, 0.1);
  array->AddAnimatedFloat(u"Offset End %", kOffsetEndId, kDefaultEnd, 0.0, 1000.0, 0.1, 0.1);
  array->AddAnimatedBool(u"Align", kAlignId, true);
  array->AddAnimatedBool(u"Shared Geometry", kSharedGeometryId, true);
  array->AddAnimatedBool(u"Orientation - Enable", kOrientationEnableId, true);
  array->AddAnimatedBool(u"Orientation - Limit", kOrientationLimitId, false);
  array->AddAnimatedFloat(u"Orientation Offset", kOrientationOffsetId, 0.0, 0.0, 3600.0, 0.1, 0.1);
  array->AddAnimatedInt(u"Orientation Axis", kOrientationAxisId, 0, 0, 3);
  array->AddAnimatedFloat(u"Randomize Time", kRandomizeTimeId, 0.0, 0.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedFloat(u"Randomize Position", kRandomizePositionId, 0.0, 0.0, 100.0, 0.1, 0.1);
  RegisterTemplate(array);
  return true;
}

AttributeTemplate* NodeCompoundArrayCurve::GetTemplate() { return FindTemplate(kClassId); }

String NodeCompoundArrayCurve::GetClassName() const { return u"NodeCompoundArrayCurve"; }
std::int32_t NodeCompoundArrayCurve::GetClassId() const { return kClassId; }
std::int32_t NodeCompoundArrayCurve::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeCompoundArrayCurve::GetClassLevel() const { return ClassLevel::Third; }
Dialog* NodeCompoundArrayCurve::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = BuildPanelHead(window, parent);
  if (!dialog) return nullptr;
  dialog->SetData(GetAttributeGroup(ClassLevel::Third), GetTemplate(), kClassId);
  Control* own = dialog->AddGroup(parent, 0x4A00, Dialog::kGroupOuter);
  Control* layout = dialog->AddSection(own, 0x4A10, nullptr);
  AddEdits(*dialog, layout, {kCountId, kOffsetStartId, kOffsetEndId});
  dialog->AddCheckBox(layout, kAlignId);
  dialog->AddCheckBox(layout, kSharedGeometryId);
  Control* orientation = dialog->AddSection(own, 0x4A20, nullptr);
  dialog->AddCheckBox(orientation, kOrientationEnableId);
  dialog->AddCheckBox(orientation, kOrientationLimitId);
  AddEdits(*dialog, orientation, {kOrientationOffsetId});
  dialog->AddCombo(orientation, kOrientationAxisId);
  AddEdits(*dialog, dialog->AddSection(own, 0x4A30, nullptr), {kRandomizeTimeId, kRandomizePositionId});
  return dialog;
}

bool NodeCompoundArrayCurve::Init() {
  return Node::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Array Curve") &&
         InitNoiseContainer(kNoiseId);
}

std::int32_t NodeCompoundArrayCurve::GetIconId() const { return 101; }

SourceDefinitionList* NodeCompoundArrayCurve::GetSourceDefinitions() {
  return NewSourceDefinitions(
      {{SourceDefinition::kAnyNode, u"Source Object", kSourceObjectId, SourceDefinition::kSingle},
       {SourceDefinition::kCurveNode, u"Profile Curve", kProfileCurveId, SourceDefinition::kSingle}});
}


void NodeCompoundArrayCurve::Regenerate(bool rebuild) {
  const DataContainer* values = GetAttributeGroup(ClassLevel::Third);
  Node* profile = GetSourceNode(kProfileCurveId, 0);
  Node* source = GetSourceObject();
  // Two checks guard the cast: the node's class id must have 0x17 in its second lowest byte, and
  // its geometry must be a curve. The geometry is read in place and not freed here.
  CustomData* geometry = profile && (profile->GetClassId() & 0xFF00) == 0x1700 ? profile->GetEvaluatedGeometry() : nullptr;
  CustomDataCurve* curve =
      geometry && geometry->GetClassId() == CustomDataCurve::kClassId ? static_cast<CustomDataCurve*>(geometry) : nullptr;
  if (!values || !source || !curve) {
    ClearGenerated();
    return;
  }
  const std::int32_t n = std::clamp(values->GetInt32(kCountId), 1, 128);
  // A value that is not a number (a damaged file) would reach the curve as a parameter
  // that names no span: each such value counts as its default.
  auto finiteOr = [values](std::int32_t id, double fallback) {
    const double value = values->GetFloat64(id);
    return std::isfinite(value) ? value : fallback;
  };
  double s = finiteOr(kOffsetStartId, kDefaultStart) * 0.01;
  double e = finiteOr(kOffsetEndId, kDefaultEnd) * 0.01;
  const bool align = values->GetBool(kAlignId);
  const bool orient = values->GetBool(kOrientationEnableId);
  const bool limit = values->GetBool(kOrientationLimitId);
  const double orientationOffset = values->GetFloat64(kOrientationOffsetId);
  const std::int32_t axis = values->GetInt32(kOrientationAxisId);
  const double t = finiteOr(kRandomizeTimeId, 0.0);
  const double r = finiteOr(kRandomizePositionId, 0.0) * 0.01;
  if (s > e) {
    const double m = (s + e) / 2;
    s = m;
    e = (e + m) / 2;
  }
  s += 1e-7;
  e -= 1e-7;

  const Matrix world = profile->GetWorldMatrix();
  CurveFragmentList& fragments = curve->GetFragments();
  // Reserves n copies for each fragment, so copy j of fragment f has the number f * n + j. The
  // noise settings are allocated after this, so the early return has nothing to free.
  if (!PrepareCopies(n * fragments.GetCount(), source, rebuild)) return;
  NoiseParameters* noise = NewNoiseParameters(kNoiseId);
  const CurveNodeSettings settings;
  std::int32_t k = 0;
  for (std::int32_t f = 0; f < fragments.GetCount(); ++f) {
    CurveFragment* fragment = fragments[f];
    if (!fragment) {
      // Steps over the copies reserved for the absent fragment, so that later fragments keep their
      // own numbers.
      k += n;
      continue;
    }
    fragment->Prepare(settings);
    auto pointAt = [&](double u) { return Transformed(world, fragment->GetPointAt(u)); };
    // With align on, copies go to the curve's own world positions. With it off, positions are
    // taken relative to the start point, so an unjittered first copy is not displaced.
    const Vector anchor = align ? Vector{} : pointAt(s);
    Vector v, w;
    switch (axis) {
      case 1:
        v = Vector{1, 0, 0, 0};
        w = Vector{0, 1, 0, 0};
        break;
      case 2:
        v = Vector{0, 1, 0, 0};
        w = Vector{1, 0, 0, 0};
        break;
      case 3:
        v = Vector{0, 0, 1, 0};
        w = Vector{0, 1, 0, 0};
        break;
      default: {
        v = fragment->GetAverageNormal(world);
        // The helper must not be nearly parallel to v, or nothing would be left once its part
        // along v is removed. For v = (0, 1, 0) it is the x axis; for v = (0, 0, 1) it is the y
        // axis.
        const Vector h = std::fabs(v.y) > 0.7 ? Vector{1, 0, 0, 0} : Vector{0, 1, 0, 0};
        w = Across(h, v);
        break;
      }
    }
    // An open fragment puts its last copy on the end, so 5 copies leave 4 gaps and a full range
    // steps by 0.25. On a closed one the end meets the start, so the step is 0.2 and the two do
    // not coincide. A single copy needs no step.
    const double d = n < 2 ? 0.0 : (e - s) / (fragment->closed ? n : n - 1);
    for (std::int32_t j = 0; j < n; ++j) {
      const double q = noise ? Noise::Fractal2D(*noise, 0.0, static_cast<double>(j) / n, t) : 0.5;
      // At 100 percent, a noise value of 0 shifts the copy one whole step. The clamp keeps the
      // jittered parameter off the exact ends of the curve.
      const double u = std::clamp(s + j * d + (1 - 2 * q) * d * r, 1e-7, 0.9999999);
      const Vector p = pointAt(u);
      const Vector tangent = fragment->GetTangentAt(u);
      const Vector T = Transformed(world, Vector{tangent.x, tangent.y, tangent.z, 0.0});
      Node* copy = GetGenerated(k++);
      if (!copy) continue;
      Vector angles;
      if (orient) {
        const double d1 = Dot(v, T);
        const Vector along = Across(T, v);
        const Vector side = Across(w, v);
        // The turn about v from w to the tangent, both flattened into the plane square to v. The
        // result of acos has no sign, so the next test supplies it.
        double alpha = std::acos(std::clamp(Dot(side, along), -0.9999999, 0.9999999)) * kDegrees;
        // The triple product tells on which side of w the tangent lies. With v = (0, 1, 0), w =
        // (1, 0, 0) and T = (0, 0, 1) it is 1, so 90 degrees becomes -90.
        if (Dot(v, Cross(T, w)) > 0) alpha = -alpha;
        alpha += orientationOffset;
        Matrix q1;
        q1.SetRotationAxis(v, alpha);
        // With the limit on, copies turn about v only. With it off, a second rotation also tips
        // them along the part of the tangent that runs along v.
        if (!limit) {
          const double beta = std::asin(std::clamp(d1, -0.9999999, 0.9999999)) * kDegrees;
          Matrix tilt;
          tilt.SetRotationAxis(Vector::Normalized(Cross(T, v)), beta);
          Matrix turned;
          MultiplyMatrix(turned, tilt, q1);
          q1 = turned;
        }
        angles = q1.GetEulerAngles(0);
        angles.w = 0.0;
      }
      // The angles are still zero when orientation is off, so only the move below has an effect.
      copy->RotateByAngles(angles);
      copy->Translate(Vector{p.x - anchor.x, p.y - anchor.y, p.z - anchor.z, 0.0});
      copy->SetChangeFlags(kChangeTransform);
    }
  }
  delete noise;
}

}  // namespace QEL
