/*
 * Shifts mesh points by values drawn from a repeatable number sequence. CreateSnapshot copies the
 * attributes into Settings with the counter at 0, and DeformPointWithNormal passes those same
 * Settings to Displace for one point after another. Each Draw hashes the counter and moves it on,
 * so the snapshot is changing state and not just a set of parameters. The result therefore depends
 * on the points being visited in a fixed order, one at a time.
 */
#include "library/nodes/modifiers/NodeModifierNoise.h"

#include <algorithm>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorValues.h"
#include "library/nodes/modifiers/ModifierEvent.h"

namespace QEL {

namespace {

// Static because AddGroup keeps to this address; shared by the dialogs of this modifier.
std::uint8_t collapsed = 0;

// A new snapshot starts with counter 0, which is what restarts the sequence for each evaluation.
struct NoiseSnapshot : ModifierSnapshot {
  NodeModifierNoise::Settings settings;
};

}  // namespace

NodeModifierNoise* NodeModifierNoise::Create(Document* document) {
  return static_cast<NodeModifierNoise*>(CreateObjectOfExactClass(document, kClassId));
}

BaseClass* NodeModifierNoise::NewObject() { return new (std::nothrow) NodeModifierNoise; }

bool NodeModifierNoise::BuildAttributeTemplate() {
  auto* noise = new (std::nothrow) AttributeTemplate(u"Noise", kClassId);
  if (!noise) return false;
  noise->AddAnimatedInt(u"Noise Type", kNoiseTypeId, kAlongNormal, 0, 1, 0.1, 1.0);
  noise->AddAnimatedFloat(u"Strength", kStrengthId, 0.1, 0.0, 10000.0, 0.01, 0.01);
  noise->AddAnimatedFloat(u"Center", kCenterId, 0.5, 0.0, 1.0, 0.01, 0.01);
  noise->AddAnimatedFloat(u"Minimum Threshold", kMinimumThresholdId, 0.0, 0.0, 1.0, 0.01, 0.01);
  noise->AddAnimatedFloat(u"Maximum Threshold", kMaximumThresholdId, 1.0, 0.0, 1.0, 0.01, 0.01);
  return QEL::RegisterTemplate(noise);
}

AttributeTemplate* NodeModifierNoise::FindTemplate() { return QEL::FindTemplate(kClassId); }

// Scrambles the counter linearly, mixes its bits with a shift and runs a cubic polynomial, whose
// low 31 bits become m. Dividing by 2^30 maps m to 0 up to just under 2: m = 0 returns 1, m =
// 1073741824 returns 0, and the largest m returns slightly more than -1.
double NodeModifierNoise::HashValue(std::uint32_t counter) {
  // Unsigned arithmetic wraps as the hash expects; a negative n is negated, and -0x80000000
  // stays itself.
  std::uint32_t n = counter * 1576372583u + 164371u;
  if (n & 0x80000000u) n = 0u - n;
  n ^= n << 13;
  const std::uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0 - static_cast<double>(m) / 1073741824.0;
}

// The hash spans about -1 to 1, but the default thresholds are 0 and 1, so every negative hash
// becomes 0. A hash of -0.4 is drawn as 0, which with center 0.5 and strength 0.1 moves the point
// by -0.05 along its normal.
double NodeModifierNoise::Draw(Settings& settings) {
  const double v = std::min(std::max(HashValue(settings.counter), settings.minimum), settings.maximum);
  ++settings.counter;
  return v;
}

Vector NodeModifierNoise::Displace(Settings& settings, const Vector& point, const Vector& normal) {
  const double S = settings.strength;
  // Returns before drawing, so the counter stands still; strength is fixed within a snapshot, so
  // no point of that evaluation draws.
  if (S == 0.0) return point;
  Vector p = point;
  if (settings.type == kAlongNormal) {
    const double v = Draw(settings) - settings.center;
    p.x += v * normal.x * S;
    p.y += v * normal.y * S;
    p.z += v * normal.z * S;
  } else if (settings.type == kRandomDirection) {
    // Separate statements fix which draw goes to which axis; as arguments of one call their order
    // would be unspecified. The first point uses counters 0, 1 and 2, the second 3, 4 and 5. A
    // draw of 0.8 at strength 2 shifts x by (0.8 - 0.5) * 2 = 0.6.
    const double a = Draw(settings);
    const double b = Draw(settings);
    const double c = Draw(settings);
    p.x += (a - 0.5) * S;
    p.y += (b - 0.5) * S;
    p.z += (c - 0.5) * S;
  }
  return p;
}

String NodeModifierNoise::GetClassName() const { return u"NodeModifierNoise"; }
std::int32_t NodeModifierNoise::GetClassId() const { return kClassId; }
std::int32_t NodeModifierNoise::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeModifierNoise::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeModifierNoise::GetIconId() const { return kIconId; }

bool NodeModifierNoise::Init() { return InitModifier(kClassId, u"Noise"); }

Dialog* NodeModifierNoise::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddXFormPanel(*dialog, parent, 15);
  dialog->SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter, &collapsed);
  dialog->AddCombo(group, kNoiseTypeId);
  for (std::int32_t id : {kStrengthId, kCenterId, kMinimumThresholdId, kMaximumThresholdId})
    dialog->AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  return dialog;
}

ModifierSnapshot* NodeModifierNoise::CreateSnapshot(Node*) {
  auto* snapshot = new (std::nothrow) NoiseSnapshot;
  if (!snapshot) return nullptr;
  const GeneratorValues values(GetLevel3Attributes(), kClassId);
  Settings& settings = snapshot->settings;
  settings.type = values.GetInt(kNoiseTypeId);
  settings.strength = values.GetFloat(kStrengthId);
  settings.center = values.GetFloat(kCenterId);
  settings.minimum = values.GetFloat(kMinimumThresholdId);
  settings.maximum = values.GetFloat(kMaximumThresholdId);
  return snapshot;
}

// The random direction never reads the normal, so normals are requested for the other type only.
bool NodeModifierNoise::NeedsNormals(Node*, CustomData*&) {
  return GeneratorValues(GetLevel3Attributes(), kClassId).GetInt(kNoiseTypeId) == kAlongNormal;
}

// Settings go in by reference so that the counter carries over to the next point. Nothing guards
// that counter, so one snapshot must not be used from several threads. A null or foreign snapshot
// returns the point unchanged.
Vector NodeModifierNoise::DeformPointWithNormal(ModifierSnapshot* snapshot, const Vector& point, const Vector& normal) {
  auto* noise = dynamic_cast<NoiseSnapshot*>(snapshot);
  return noise ? Displace(noise->settings, point, normal) : point;
}

void NodeModifierNoise::DeformSurface(Node* owner, CustomData*& geometry) {
  // Other geometry returns before the event is opened and so is not timed.
  if (!geometry || geometry->GetClassId() != ClassId::CustomDataSurfacePoly) return;
  ModifierEvent event(u"NodeModifierNoise", owner);
  DeformSurfacePoints(owner, geometry);
}

}  // namespace QEL
