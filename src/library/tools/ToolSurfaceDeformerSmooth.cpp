/*
 * Moves weighted surface points in two ways that need no axis: averaging with edge neighbours, and
 * pseudo-random displacement. For smoothing, the edge list of the snapshot is turned into compact
 * neighbour lists once per snapshot generation, and DeformPointAt blends each point with the
 * snapshot positions they index. For noise, ReadParameters loads the options and DeformPoint draws
 * from a counter-driven sequence, so a repeated pass gives the same result only if the counter
 * restarts and the points come in the same order. Both leave a point as it is when the amount is
 * practically zero.
 */
#include "library/tools/ToolSurfaceDeformerSmooth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/gui/Dialog.h"

namespace QEL {

namespace {

constexpr double kPi = 3.141592653589793;
// Amounts smaller than this in either direction count as no deformation.
constexpr double kNoAmount = 0.0000001;

}  // namespace

// Smooth.

BaseClass* ToolSurfaceDeformerSmooth::New() { return new (std::nothrow) ToolSurfaceDeformerSmooth; }
String ToolSurfaceDeformerSmooth::GetClassName() const { return u"ToolSurfaceDeformerSmooth"; }
std::int32_t ToolSurfaceDeformerSmooth::GetClassLevel() const { return ClassLevel::Third; }
String ToolSurfaceDeformerSmooth::GetToolName() const { return u"Smooth"; }
String ToolSurfaceDeformerSmooth::GetToolTitle() const { return u"Smooth"; }

Dialog* ToolSurfaceDeformerSmooth::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  BuildDeformerPanel(dialog, parent);
  return dialog;
}

void ToolSurfaceDeformerSmooth::BuildDeformerPanel(Dialog* dialog, Control* parent) {
  if (dialog) AddDeformerGroup(*dialog, parent, kClassId);
}

// Weights follow Loop's subdivision rule from three neighbours up, with fixed values below that.
// For n = 6 the cosine is 0.5, c is 0.5 and the weight is (0.625 - 0.25) / 6 = 0.0625. The weights
// of all n neighbours together stay below 1, for example 0.375 for n = 6 and 0.5625 for n = 3, so
// a point keeps a positive share of its own position.
double ToolSurfaceDeformerSmooth::NeighbourWeight(std::int32_t n) {
  switch (n) {
    case 0: return 0.0;
    case 1: return 0.25;
    case 2: return 0.125;
    default: {
      const double c = 0.375 + 0.25 * std::cos(2.0 * kPi / n);
      return (1.0 / n) * (0.625 - c * c);
    }
  }
}

// An idle refresh skips the costly rebuild; DeformPointAt compares generations and rebuilds if the
// snapshot has changed meanwhile.
void ToolSurfaceDeformerSmooth::ReadParameters(ControlView3D* view, bool idleRefresh) {
  ToolSurfaceDeformer::ReadParameters(view, idleRefresh);
  if (!idleRefresh) BuildNeighbours();
}

// Builds the lists in two passes over the edges: the first counts how many slots each point needs,
// the second fills them. Without a snapshot or its position channel everything is left empty, and
// DeformPointAt then returns points unchanged.
void ToolSurfaceDeformerSmooth::BuildNeighbours() {
  positions = nullptr;
  positionCount = 0;
  // Stamped before the early return, so that an empty snapshot is not examined again for each
  // point.
  builtGeneration = GetSnapshotGeneration();
  const CustomDataSurfacePoly* taken = GetSnapshot();
  const SurfaceChannel* channel = taken ? taken->GetChannel(0) : nullptr;
  if (!channel) {
    neighbourStarts.clear();
    neighbourCounts.clear();
    neighbours.clear();
    return;
  }
  // The snapshot stays as it is until the next one is taken, which builds the lists anew.
  const std::int32_t count = channel->values.GetCount();
  // Borrowed from the snapshot, not owned: the pointer is good while that snapshot lives, which is
  // why it is renewed together with the lists.
  positions = channel->values.GetItems();
  positionCount = count;
  // Each point's neighbours lie together in edge order, counted first and then placed. A
  // point keeps its first kMaxNeighbours distinct neighbours: a doubled edge counts once.
  neighbourStarts.assign(static_cast<std::size_t>(count) + 1, 0);
  neighbourCounts.assign(static_cast<std::size_t>(count), 0);
  const auto& edges = taken->GetEdges();
  auto valid = [count](std::int32_t index) { return index >= 0 && index < count; };
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    const MeshEdge& edge = edges[e];
    if (!valid(edge.vertex0) || !valid(edge.vertex1)) continue;
    // The count is stored one place further on, so that the running sum below turns counts into
    // start positions. Edges 0-1 and 1-2 over three points give 0, 1, 2, 1 here and 0, 1, 3, 4
    // after the sum; the last entry is the total number of slots.
    ++neighbourStarts[static_cast<std::size_t>(edge.vertex0) + 1];
    ++neighbourStarts[static_cast<std::size_t>(edge.vertex1) + 1];
  }
  for (std::size_t i = 1; i < neighbourStarts.size(); ++i) neighbourStarts[i] += neighbourStarts[i - 1];
  neighbours.resize(static_cast<std::size_t>(neighbourStarts.back()));
  // Slots were reserved for doubled edges as well, so a list may end before the next one starts.
  // Readers must go by neighbourCounts and not by the distance between two starts.
  auto append = [this](std::int32_t p, std::int32_t neighbour) {
    const auto at = static_cast<std::size_t>(p);
    std::int32_t& n = neighbourCounts[at];
    std::int32_t* list = neighbours.data() + neighbourStarts[at];
    if (n < kMaxNeighbours && std::find(list, list + n, neighbour) == list + n) list[n++] = neighbour;
  };
  for (std::int32_t e = 0; e < edges.GetCount(); ++e) {
    const MeshEdge& edge = edges[e];
    // This test must match the one in the counting pass, or the lists would be written beyond the
    // slots reserved for them.
    if (!valid(edge.vertex0) || !valid(edge.vertex1)) continue;
    append(edge.vertex0, edge.vertex1);
    append(edge.vertex1, edge.vertex0);
  }
}

Vector& ToolSurfaceDeformerSmooth::DeformPointAt(Vector& out, ControlView3D*, const Vector& point,
                                                 std::int32_t index, double amount, bool) {
  // NeighbourWeight of every count a point can keep, computed once.
  static const std::array<double, kMaxNeighbours + 1> kWeights = [] {
    std::array<double, kMaxNeighbours + 1> weights{};
    for (std::int32_t n = 0; n <= kMaxNeighbours; ++n) weights[static_cast<std::size_t>(n)] = NeighbourWeight(n);
    return weights;
  }();
  // Set first, so that the early returns below hand back the point untouched.
  out = point;
  if (std::fabs(amount) < kNoAmount || !GetSnapshot()) return out;
  if (builtGeneration != GetSnapshotGeneration()) BuildNeighbours();
  if (index < 0 || index >= positionCount) return out;
  const auto at = static_cast<std::size_t>(index);
  const std::int32_t n = neighbourCounts[at];
  const std::int32_t* kept = neighbours.data() + neighbourStarts[at];
  // Half the amount scales the weight, limited to the range 0 to 1: an amount of 1 gives half the
  // weight, 2 or more the full weight. The kept count never exceeds kMaxNeighbours, so the table
  // index is in range.
  const double beta = kWeights[static_cast<std::size_t>(n)] * std::clamp(0.5 * amount, 0.0, 1.0);
  const Vector& own = positions[at];
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (std::int32_t k = 0; k < n; ++k) {
    // Neighbours are read from the snapshot and not from points already moved, so the result does
    // not depend on the order in which points are processed.
    const Vector& q = positions[kept[k]];
    sx += q.x;
    sy += q.y;
    sz += q.z;
  }
  // The point's own share makes the weights add up to one: six neighbours at 0.0625 leave 0.625. A
  // point without neighbours has a share of 1 and stays at its snapshot position.
  const double self = 1.0 - n * beta;
  const double s = strength;
  // Strength blends between the incoming point at 0 and the smoothed snapshot position at 1.
  out.x = s * (self * own.x + beta * sx) + (1.0 - s) * point.x;
  out.y = s * (self * own.y + beta * sy) + (1.0 - s) * point.y;
  out.z = s * (self * own.z + beta * sz) + (1.0 - s) * point.z;
  out.w = 1.0;
  return out;
}

// Noise.

BaseClass* ToolSurfaceDeformerNoise::New() { return new (std::nothrow) ToolSurfaceDeformerNoise; }
String ToolSurfaceDeformerNoise::GetClassName() const { return u"ToolSurfaceDeformerNoise"; }
std::int32_t ToolSurfaceDeformerNoise::GetClassLevel() const { return ClassLevel::Third; }
String ToolSurfaceDeformerNoise::GetToolName() const { return u"Noise"; }
String ToolSurfaceDeformerNoise::GetToolTitle() const { return u"Noise"; }

// The defaults and ranges repeat those in ReadParameters, which falls back on its own copy; change
// both together.
bool ToolSurfaceDeformerNoise::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Surface Deformer Noise", kClassId);
  if (!own) return false;
  own->AddFloat(kOffsetId, 0.5, 0.0, 1.0, 0.01, 0.1);
  own->AddFloat(kMinimumId, 0.0, 0.0, 1.0, 0.01, 0.1);
  own->AddFloat(kMaximumId, 1.0, 0.0, 1.0, 0.01, 0.1);
  own->AddInt(kModeId, 0, 0, 1);
  return QEL::RegisterTemplate(own);
}

bool ToolSurfaceDeformerNoise::Init() {
  return ToolSurfaceDeformer::Init() && EnsureGroup(ClassLevel::Third, kClassId) != nullptr;
}

Dialog* ToolSurfaceDeformerNoise::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  AddCoordinateSystemGroup(*dialog, parent);
  AddFalloffGroup(*dialog, parent);
  BuildDeformerPanel(dialog, parent);
  return dialog;
}

void ToolSurfaceDeformerNoise::BuildDeformerPanel(Dialog* dialog, Control* parent) {
  if (!dialog) return;
  Control* group = AddDeformerGroup(*dialog, parent, kClassId);
  dialog->AddSeparator(group, kSeparatorId);
  dialog->SetData(EnsureGroup(ClassLevel::Third, kClassId), FindTemplate(kClassId), kClassId);
  dialog->AddEdit(group, kOffsetId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(group, kMinimumId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddEdit(group, kMaximumId, Dialog::kEditNumeric, 0, true, false);
  dialog->AddCombo(group, kModeId);
}

// Unlike the smoothing tool, this reads its options on idle refreshes too, as there is nothing
// costly to rebuild.
void ToolSurfaceDeformerNoise::ReadParameters(ControlView3D* view, bool idleRefresh) {
  ToolSurfaceDeformer::ReadParameters(view, idleRefresh);
  mode = ReadOwnChoice(kModeId, 0, 0, 1);
  offset = ReadOwnOption(kOffsetId, 0.5, 0.0, 1.0);
  minimum = ReadOwnOption(kMinimumId, 0.0, 0.0, 1.0);
  maximum = ReadOwnOption(kMaximumId, 1.0, 0.0, 1.0);
}

// A pure hash of the counter: equal counters give equal values, whatever was drawn before. The
// mask keeps 31 bits, so m runs from 0 to 2147483647 and the result from 1 down to just above -1.
double ToolSurfaceDeformerNoise::RandomAt(std::uint32_t at) {
  // Unsigned arithmetic wraps as the sequence needs; only the sign test reads it as signed.
  std::uint32_t n = at * 1576372583u + 164371u;
  // Negating as unsigned gives the magnitude without the overflow that the lowest signed value
  // would cause.
  if (static_cast<std::int32_t>(n) < 0) n = 0u - n;
  n ^= n << 13;
  const std::uint32_t m = ((n * n * 15731u + 789221u) * n - 771171059u) & 0x7FFFFFFFu;
  return 1.0 - static_cast<double>(m) / 1073741824.0;
}

// Clamps rather than rescales: with the default range of 0 to 1, raw values below zero all become
// 0. The counter moves on by one per call, clamped or not.
double ToolSurfaceDeformerNoise::NextRandom() {
  const double r = RandomAt(counter++);
  if (minimum > r) return minimum;
  if (r > maximum) return maximum;
  return r;
}

Vector& ToolSurfaceDeformerNoise::DeformPoint(Vector& out, ControlView3D*, const Vector& point,
                                              const Vector& normal, double amount, bool) {
  out = point;
  // A point skipped here draws nothing, so the points after it take the numbers it would have
  // used.
  if (std::fabs(amount) < kNoAmount) return out;
  const double d = amount * strength;
  if (mode == 0) {
    // With offset 0.5 and the default range, r lies between -0.5 and 0.5, so points move to both
    // sides of the surface; offset 0 would push them outward along the normal only.
    const double r = NextRandom() - offset;
    out.x += r * normal.x * d;
    out.y += r * normal.y * d;
    out.z += r * normal.z * d;
  } else if (mode == 1) {
    // Three separate statements fix which draw goes to which coordinate; as operands of one call,
    // their order would be up to the compiler. The option offset plays no part in this mode, where
    // 0.5 centres the range.
    const double r1 = NextRandom();
    const double r2 = NextRandom();
    const double r3 = NextRandom();
    out.x += (r1 - 0.5) * d;
    out.y += (r2 - 0.5) * d;
    out.z += (r3 - 0.5) * d;
  }
  return out;
}

}  // namespace QEL
