/*
 * Places copies of a source around an axis, in rings of growing radius and in layers along that
 * axis. Init adds the class container and its noise settings, and the template supplies defaults
 * and ranges. Regenerate reads them, gets the copies from PrepareCopies with their transforms back
 * at the source's, and then turns and moves each one. The jitter of a copy is sampled from its
 * layer, ring and position on the circle plus a time value, so it changes when one of the counts
 * does.
 */
#include "library/nodes/compounds/NodeCompoundArrayCircular.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/Noise.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeSymbols.h"

namespace QEL {

namespace {

// The fourth component stays 0 in these helpers because the vectors are offsets, not points.
Vector Scaled(const Vector& v, double f) { return Vector{v.x * f, v.y * f, v.z * f, 0.0}; }
Vector Plus(const Vector& a, const Vector& b) { return Vector{a.x + b.x, a.y + b.y, a.z + b.z, 0.0}; }

// The offset turned by the angle about the axis.
Vector RotatedAbout(std::int32_t axis, double degrees, const Vector& v) {
  // A quarter turn takes (0, 0, 1) to (1, 0, 0) about y and (0, 1, 0) to (0, 0, 1) about x. An
  // axis other than 0 or 2 means y, the same fallback Regenerate uses for its offsets, and the two
  // have to agree.
  const double radians = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  switch (axis) {
    case 0:
      return Vector{v.x, c * v.y - s * v.z, s * v.y + c * v.z, 0.0};
    case 2:
      return Vector{c * v.x - s * v.y, s * v.x + c * v.y, v.z, 0.0};
    default:
      return Vector{c * v.x + s * v.z, v.y, -s * v.x + c * v.z, 0.0};
  }
}

// A jitter of -amount..amount from the noise, or none below the threshold.
double Jitter(const NoiseParameters* noise, double amount, double offset, double x, double y, double z, double w) {
  // A noise value of 0.25 with an amount of 0.5 gives (1 - 0.5) * 0.5 = 0.25, and 0.5 gives no
  // shift. Null noise leaves the array regular instead of failing.
  if (!noise || amount <= 1e-7) return 0.0;
  return (1.0 - 2.0 * Noise::Fractal4D(*noise, offset, x, y, z, w)) * amount;
}

}  // namespace

BaseClass* NodeCompoundArrayCircular::NewObject() { return new (std::nothrow) NodeCompoundArrayCircular; }
Node* NodeCompoundArrayCircular::Create(Document* document) { return CreateOfClass(document, kClassId); }

bool NodeCompoundArrayCircular::BuildAttributeTemplate() {
  auto* array = new (std::nothrow) AttributeTemplate(u"Array Circular", kClassId);
  if (!array) return false;
  array->AddAnimatedInt(u"Axis", kAxisId, 1, 0, 2);
  // The default comes before the bounds: 8 copies, from 1 to 128. Regenerate clamps to the same
  // bounds, so a change here has to be made there too.
  array->AddAnimatedInt(u"Count", kCountId, 8, 1, 128);
  array->AddAnimatedFloat(u"Radius", kRadiusId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedInt(u"Ring Count", kRingCountId, 1, 1, 128);
  array->AddAnimatedFloat(u"Ring Offset", kRingOffsetId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedInt(u"Layer Count", kLayerCountId, 1, 1, 128);
  array->AddAnimatedFloat(u"Layer Offset", kLayerOffsetId, 1.0, 0.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedBool(u"Shared Geometry", kSharedGeometryId, true);
  // Default and both bounds are the same, so the value is fixed. Regenerate does not read it; the
  // limit it applies comes from GetCopyLimit and may be lower.
  array->AddInt(kCopyLimitId, kMaximumCopies, kMaximumCopies, kMaximumCopies);
  array->AddAnimatedBool(u"Orientation Adjust", kOrientationAdjustId, true);
  array->AddAnimatedFloat(u"Orientation Offset", kOrientationOffsetId, 0.0, 0.0, 360.0, 0.1, 0.1);
  array->AddAnimatedFloat(u"Randomize Time", kRandomizeTimeId, 0.0, 0.0, 10000.0, 0.01, 0.01);
  array->AddAnimatedFloat(u"Randomize Angle", kRandomizeAngleId, 0.0, 0.0, 100.0, 0.1, 0.1);
  array->AddAnimatedFloat(u"Randomize Ring Offset", kRandomizeRingId, 0.0, 0.0, 100.0, 0.1, 0.1);
  array->AddAnimatedFloat(u"Randomize Layer Offset", kRandomizeLayerId, 0.0, 0.0, 100.0, 0.1, 0.1);
  RegisterTemplate(array);
  return true;
}

AttributeTemplate* NodeCompoundArrayCircular::GetTemplate() { return FindTemplate(kClassId); }

String NodeCompoundArrayCircular::GetClassName() const { return u"NodeCompoundArrayCircular"; }
std::int32_t NodeCompoundArrayCircular::GetClassId() const { return kClassId; }
std::int32_t NodeCompoundArrayCircular::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeCompoundArrayCircular::GetClassLevel() const { return ClassLevel::Third; }
Dialog* NodeCompoundArrayCircular::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = BuildPanelHead(window, parent);
  if (!dialog) return nullptr;
  // The rows below name their attributes by id alone; this gives the dialog the container and the
  // template those ids belong to.
  dialog->SetData(GetAttributeGroup(ClassLevel::Third), GetTemplate(), kClassId);
  Control* own = dialog->AddGroup(parent, 0x4A00, Dialog::kGroupOuter);
  Control* layout = dialog->AddSection(own, 0x4A10, nullptr);
  dialog->AddCombo(layout, kAxisId);
  AddEdits(*dialog, layout, {kCountId, kRadiusId});
  dialog->AddSeparator(layout, 0x4B00);
  AddEdits(*dialog, layout, {kRingCountId, kRingOffsetId});
  dialog->AddSeparator(layout, 0x4B10);
  AddEdits(*dialog, layout, {kLayerCountId, kLayerOffsetId});
  dialog->AddSeparator(layout, 0x4B20);
  dialog->AddCheckBox(layout, kSharedGeometryId);
  dialog->AddEdit(layout, kCopyLimitId, Dialog::kEditNumeric, 0, true, true);
  Control* orientation = dialog->AddSection(own, 0x4A20, nullptr);
  dialog->AddCheckBox(orientation, kOrientationAdjustId);
  AddEdits(*dialog, orientation, {kOrientationOffsetId});
  AddEdits(*dialog, dialog->AddSection(own, 0x4A30, nullptr),
           {kRandomizeTimeId, kRandomizeAngleId, kRandomizeRingId, kRandomizeLayerId});
  return dialog;
}

bool NodeCompoundArrayCircular::Init() {
  // The order counts: InitNoiseContainer puts its container into the class group and fails if
  // AddClassGroup has not made it yet.
  return Node::Init() && AddClassGroup(ClassLevel::Third, kClassId, u"Array Circular") &&
         InitNoiseContainer(kNoiseId);
}

std::int32_t NodeCompoundArrayCircular::GetIconId() const { return 105; }

SourceDefinitionList* NodeCompoundArrayCircular::GetSourceDefinitions() {
  // The id has to be the one GetSourceObject looks up, or a node bound in the panel would not be
  // found.
  return NewSourceDefinitions({{SourceDefinition::kAnyNode, u"Source Object", kSourceObjectId, SourceDefinition::kSingle}});
}


void NodeCompoundArrayCircular::Regenerate(bool rebuild) {
  const DataContainer* values = GetAttributeGroup(ClassLevel::Third);
  Node* source = GetSourceObject();
  // Copies of a source that is no longer bound must not stay behind. The noise parameters are not
  // allocated yet, so there is nothing to free.
  if (!values || !source) {
    ClearGenerated();
    return;
  }
  const std::int32_t axis = values->GetInt32(kAxisId);
  // Counts from a file may lie outside the template's range.
  const std::int32_t n = std::clamp(values->GetInt32(kCountId), 1, 128);
  const std::int32_t rings = std::clamp(values->GetInt32(kRingCountId), 1, 128);
  const std::int32_t layers = std::clamp(values->GetInt32(kLayerCountId), 1, 128);
  const double radius = values->GetFloat64(kRadiusId);
  const double ringOffset = values->GetFloat64(kRingOffsetId);
  const double layerOffset = values->GetFloat64(kLayerOffsetId);
  const bool adjust = values->GetBool(kOrientationAdjustId);
  const double orientationOffset = values->GetFloat64(kOrientationOffsetId);
  const double t = values->GetFloat64(kRandomizeTimeId);
  // The amounts are percentages of one step: 25 becomes 0.25, a quarter of the angle, ring or
  // layer spacing to either side.
  const double ra = values->GetFloat64(kRandomizeAngleId) * 0.01;
  const double rg = values->GetFloat64(kRandomizeRingId) * 0.01;
  const double rl = values->GetFloat64(kRandomizeLayerId) * 0.01;
  NoiseParameters* noise = NewNoiseParameters(kNoiseId);

  const std::int32_t limit = GetCopyLimit(source);
  // 20 layers of 20 rings of 100 ask for 40000 copies. With a limit of 20000 the loops, which fill
  // layer by layer, complete the first 10 layers and leave out the rest.
  const std::int64_t wanted = static_cast<std::int64_t>(rings) * layers * n;
  const std::int32_t copies = wanted < limit ? static_cast<std::int32_t>(wanted) : limit;
  if (!PrepareCopies(copies, source, rebuild)) {
    delete noise;
    return;
  }
  // r and g stand at right angles to the axis and l runs along it, so the turn by theta swings
  // radius and ring offset round and leaves the layer height alone.
  Vector r, g, l;
  switch (axis) {
    case 0:
      r = Vector{0, radius, 0, 0};
      g = Vector{0, ringOffset, 0, 0};
      l = Vector{layerOffset, 0, 0, 0};
      break;
    case 2:
      r = Vector{0, radius, 0, 0};
      g = Vector{0, ringOffset, 0, 0};
      l = Vector{0, 0, layerOffset, 0};
      break;
    default:
      r = Vector{0, 0, radius, 0};
      g = Vector{0, 0, ringOffset, 0};
      l = Vector{0, layerOffset, 0, 0};
      break;
  }
  const double step = 360.0 / n;
  // c counts through all three loops, and each loop tests it, so that placing ends as soon as the
  // copies run out.
  std::int32_t c = 0;
  for (std::int32_t i = 0; i < layers && c < copies; ++i) {
    for (std::int32_t j = 0; j < rings && c < copies; ++j) {
      for (std::int32_t k = 0; k < n && c < copies; ++k) {
        const double x = static_cast<double>(i) / layers;
        const double y = static_cast<double>(j) / rings;
        const double z = static_cast<double>(k) / n;
        // The offsets 0, 7 and 13 sample the noise at different places, so that angle, ring and
        // layer are not all shifted alike.
        const double a = Jitter(noise, ra, 0.0, x, y, z, t);
        const double b = Jitter(noise, rg, 7.0, x, y, z, t);
        const double e = Jitter(noise, rl, 13.0, x, y, z, t);
        // With 8 copies a step is 45 degrees; position 2 with a jitter of 0.25 lands at 90 + 11.25
        // = 101.25.
        const double theta = k * step + a * step;
        // Ring 0 stands at the radius itself. With radius 1 and ring offset 1, ring 2 lies at a
        // distance of 3 when there is no jitter.
        const Vector offset = Plus(r, Plus(Scaled(g, j + b), Scaled(l, i + e)));
        const Vector p = RotatedAbout(axis, theta, offset);
        // With the adjustment each copy turns along with its place on the circle; without it all
        // of them share the offset angle alone.
        const double phi = (adjust ? theta : 0.0) + orientationOffset;
        // The index advances before the null test, so a missing copy leaves its own place empty
        // and the others keep theirs.
        Node* copy = GetGenerated(c++);
        if (!copy) continue;
        copy->RotateByAngles(axis == 0 ? Vector{phi, 0, 0, 0} : axis == 2 ? Vector{0, 0, phi, 0} : Vector{0, phi, 0, 0});
        copy->Translate(p);
        copy->SetChangeFlags(kChangeTransform);
      }
    }
  }
  delete noise;
}

}  // namespace QEL
