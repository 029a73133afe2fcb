/*
 * Builds one grid of W rows along two rails by Y points across, each row blended from profiles
 * fitted between the rails. BuildSurface prepares both rails, turns each usable profile link into
 * a key with a rail parameter, sorts the keys and copies the outer ones to 0 and 1. For each row
 * it picks the keys that count, lets FitKey place their samples, and blends the results. The first
 * and last rows are kept for the caps. BuildGeometry wraps this with the budget check and the
 * finishing.
 */
#include "library/nodes/generators/NodeSurfacePolyBirail.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>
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
#include "library/geometry/MeshArray.h"
#include "library/geometry/VectorOps.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorEvent.h"
#include "library/nodes/generators/GeneratorMesh.h"
#include "library/nodes/generators/SweepSources.h"

namespace QEL {

namespace {

std::uint8_t collapsedGroup = 0;

using SweepSources::Transformed;
using VectorOps::Add;
using VectorOps::Length;
using VectorOps::Scale;
using VectorOps::Sub;

constexpr double kSmall = 1e-7;
// BuildSurface steps along the rails by 0.01, so this count and that factor have to change
// together to cover 0 to 1.
constexpr std::int32_t kMidRailSteps = 100;

// A profile read once per build: its fragment, and the points every row fits between the
// rails, in world space.
struct Profile {
  CurveFragment fragment;
  Matrix world = Matrix::Identity();
  // The placed points at 0, 1 and 0.5. The halfway point is what a closed profile is measured by,
  // since its own ends give no width.
  Vector start, end, half;
  // Sample j at u = j / (Y - 1) from the start and from the end.
  MeshArray<Vector> forward, backward;
};

// One profile as a key along the rails; the copies at the ends share their profile.
struct BirailKey {
  // Borrowed from the profiles list in BuildSurface, which has to outlive the keys.
  const Profile* profile = nullptr;
  double parameter = 0.0;
};

// BuildSurface relies on this order for its end copies, neighbour gaps and four-key window.
void SortBirailKeys(std::vector<BirailKey>& keys) {
  std::sort(keys.begin(), keys.end(),
            [](const BirailKey& a, const BirailKey& b) { return a.parameter < b.parameter; });
}

// The profile of the key fitted between the rail points of its row: reversed when its end
// lies nearer the first rail, scaled to the rails' distance with "Proportional", and moved
// so that its ends land on the rails (a closed profile: its start on the first rail).
Vector FitKey(const Profile& profile, std::int32_t j, double u, const Vector& P1, const Vector& P2, double distance,
              bool proportional) {
  Vector A = profile.start;
  Vector B = profile.end;
  Vector sample;
  // Compares the two ways of pairing the ends with the rails and takes the shorter. On a tie, as
  // when start and end coincide, the backward samples are used.
  if (Length(Sub(B, P1)) + Length(Sub(A, P2)) > Length(Sub(B, P2)) + Length(Sub(A, P1))) {
    sample = profile.forward[j];
  } else {
    std::swap(A, B);
    sample = profile.backward[j];
  }
  const double w = sample.w;
  if (profile.fragment.closed) {
    // A closed profile counts as wide as the distance from its start to its halfway point. With a
    // reach of 2 and rails 6 apart it grows by 3 about A. The move after that takes A to P1, so
    // the second rail sets the size but need not be touched.
    const double reach = Length(Sub(profile.half, A));
    if (proportional && reach > kSmall) sample = Add(A, Scale(Sub(sample, A), distance / reach));
    sample = Add(sample, Sub(P1, A));
  } else {
    const double reach = Length(Sub(B, A));
    if (proportional && reach > kSmall) {
      const double s = distance / reach;
      sample = Add(A, Scale(Sub(sample, A), s));
      // The end has to be scaled with the sample, because the correction below measures the scaled
      // end against P2.
      B = Add(A, Scale(Sub(B, A), s));
    }
    // Takes off the miss at each end, weighted by u, so the ends meet the rails even without
    // scaling. Along one axis, with A = 0, B = 2, P1 = 10 and P2 = 16, scaling by 3 moves B to 6
    // and a middle sample from 1 to 3; the correction at u = 0.5 is -5 - 5 = -10, which gives 13.
    sample = Sub(sample, Add(Scale(Sub(A, P1), 1.0 - u), Scale(Sub(B, P2), u)));
  }
  sample.w = w;
  return sample;
}

Vector Between(const Vector& P1, const Vector& P2, double u) {
  return {(1.0 - u) * P1.x + u * P2.x, (1.0 - u) * P1.y + u * P2.y, (1.0 - u) * P1.z + u * P2.z, P1.w};
}

// The outward direction of a cap on the row's points: the normalised sum of the turns at
// its inner points, the zero vector when they cancel.
Vector RowDirection(const std::vector<Vector>& row) {
  Vector sum;
  // Testing p + 1 keeps out both ends without subtracting from an unsigned size. For (0,0,0),
  // (1,0,0), (1,1,0) the one turn gives (0,0,1); a straight row adds nothing.
  for (std::size_t p = 1; p + 1 < row.size(); ++p)
    sum = Add(sum, VectorOps::Cross(Sub(row[p], row[p + 1]), Sub(row[p], row[p - 1])));
  return VectorOps::UnitDirection(sum);
}

void AddCapContour(ContourList& caps, const std::vector<Vector>& row, bool closed, const Vector& direction) {
  Contour contour;
  contour.SetClosed(closed);
  // The contour of a closed row joins up by itself, so the row's last point, which returns to the
  // start, is left out.
  const std::size_t count = row.size() - (closed ? 1 : 0);
  for (std::size_t j = 0; j < count; ++j) contour.AddPoint(row[j], direction);
  caps.AddContour(contour);
}

}  // namespace

NodeSurfacePolyBirail* NodeSurfacePolyBirail::Create(Document* document) {
  return static_cast<NodeSurfacePolyBirail*>(CreateOfClass(document, kClassId));
}

BaseClass* NodeSurfacePolyBirail::New() { return new (std::nothrow) NodeSurfacePolyBirail; }

bool NodeSurfacePolyBirail::RegisterTemplate() {
  auto* birail = new (std::nothrow) AttributeTemplate(u"Birail", kClassId);
  if (!birail) return false;
  // Both counts start at 2, as BuildSurface divides by the count minus one.
  birail->AddAnimatedInt(u"Rail Samples", kRailSamplesId, 16, 2, 512);
  birail->AddAnimatedInt(u"Profile Samples", kProfileSamplesId, 16, 2, 512);
  birail->AddAnimatedBool(u"Smooth", kSmoothId, true);
  birail->AddAnimatedBool(u"Proportional", kProportionalId, true);
  birail->AddAnimatedBool(u"Weld Seams", kWeldSeamsId, true);
  birail->AddAnimatedBool(u"Flip Normals", kFlipNormalsId, false);
  QEL::RegisterTemplate(birail);
  return true;
}

AttributeTemplate* NodeSurfacePolyBirail::FindTemplate() { return QEL::FindTemplate(kClassId); }

String NodeSurfacePolyBirail::GetClassName() const { return u"NodeSurfacePolyBirail"; }
std::int32_t NodeSurfacePolyBirail::GetClassId() const { return kClassId; }
std::int32_t NodeSurfacePolyBirail::GetIconId() const { return kIconId; }

bool NodeSurfacePolyBirail::Init() {
  if (!InitSweep(kClassId, u"Birail", {u"Main Surface", u"Cap Surface - Start", u"Cap Surface - End"})) return false;
  // Set after InitSweep has succeeded, so these values replace whatever it set up.
  GetCapsAttributes()->SetInt32(kCapsStartTypeId, 0);
  GetCapsAttributes()->SetInt32(kCapsEndTypeId, 0);
  return true;
}

void NodeSurfacePolyBirail::OnDependencyChanged(std::int32_t changeFlags) {
  NodeSurfaceGenerator::OnDependencyChanged(SweepSources::WidenChangeFlags(changeFlags));
}

SourceDefinitionList* NodeSurfacePolyBirail::GetSourceDefinitions() {
  return NewSourceDefinitions({{SourceDefinition::kCurveNode, u"Rail Curve 1", kFirstRailId, SourceDefinition::kSingle},
                               {SourceDefinition::kCurveNode, u"Rail Curve 2", kSecondRailId, SourceDefinition::kSingle},
                               {SourceDefinition::kAnyNode, u"", 0, SourceDefinition::kHeading},
                               {SourceDefinition::kCurveNode, u"Profile Curve", kProfilesId, 0}});
}

Dialog* NodeSurfacePolyBirail::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NewPanel(window, parent);
  if (!dialog) return nullptr;
  AddSourcePanel(*dialog, parent);
  AddGeneratorPanel(*dialog, parent);
  BuildCapsPanel(*dialog, parent);
  return dialog;
}

void NodeSurfacePolyBirail::AddGeneratorPanel(Dialog& dialog, Control* parent) {
  Control* group = AddGeneratorGroup(dialog, parent, kClassId, &collapsedGroup);
  AddEdits(dialog, group, {kRailSamplesId, kProfileSamplesId});
  AddCheckBoxes(dialog, group, {kSmoothId, kProportionalId, kWeldSeamsId, kFlipNormalsId});
}

CustomData* NodeSurfacePolyBirail::BuildGeometry(bool) {
  GeneratorEvent event(u"Surface Poly Birail", GetName());
  MeshBudget budget;
  CustomDataSurfacePoly* mesh = BuildSurface(budget);
  // A mesh cut short by the budget is dropped before any finishing, and the refusal is returned
  // instead.
  if (budget.IsExceeded()) {
    delete mesh;
    return budget.Refuse(u"Surface Poly Birail", GetName());
  }
  if (mesh) FinishMesh(*mesh, ReadValues(kClassId).GetBool(kWeldSeamsId));
  return mesh;
}

CustomDataSurfacePoly* NodeSurfacePolyBirail::BuildSurface() {
  MeshBudget budget;
  return BuildSurface(budget);
}

CustomDataSurfacePoly* NodeSurfacePolyBirail::BuildSurface(MeshBudget& budget) {
  auto* result = new (std::nothrow) CustomDataSurfacePoly;
  if (!result) return nullptr;
  const GeneratorValues values = ReadValues(kClassId);
  const std::int32_t W = values.GetCount(kRailSamplesId);
  const std::int32_t Y = values.GetCount(kProfileSamplesId);
  const bool smooth = values.GetBool(kSmoothId);
  const bool proportional = values.GetBool(kProportionalId);
  const bool flip = values.GetBool(kFlipNormalsId);

  CurveFragment rails[2];
  Matrix railWorld[2];
  const std::int32_t railIds[2] = {kFirstRailId, kSecondRailId};
  for (int r = 0; r < 2; ++r) {
    Node* node = GetSourceNode(railIds[r], 0);
    const CustomDataCurve* curve = SweepSources::GetCurve(node);
    // Without both rails there is nothing to span, so the empty result is returned rather than
    // null.
    if (!curve || !SweepSources::PrepareFirstFragment(*node, *curve, rails[r])) return result;
    railWorld[r] = node->GetWorldMatrix();
  }
  auto rail = [&](int r, double t) { return Transformed(railWorld[r], rails[r].GetPointAt(t)); };

  Vector middle[kMidRailSteps + 1];
  for (std::int32_t i = 0; i <= kMidRailSteps; ++i) {
    const double t = 0.01 * i;
    middle[i] = Scale(Add(rail(0, t), rail(1, t)), 0.5);
  }

  // Holds the profiles through pointers, so the addresses stored in the keys survive growth of the
  // vector.
  std::vector<std::unique_ptr<Profile>> profiles;
  std::vector<BirailKey> keys;
  const std::int32_t links = GetSourceEntryCount(kProfilesId);
  for (std::int32_t k = 0; k < links; ++k) {
    Node* node = GetSourceNode(kProfilesId, k);
    const CustomDataCurve* curve = SweepSources::GetCurve(node);
    if (!curve) continue;
    std::unique_ptr<Profile> profile(new (std::nothrow) Profile);
    if (!profile || !SweepSources::PrepareFirstFragment(*node, *curve, profile->fragment)) continue;
    profile->world = node->GetWorldMatrix();
    // The node's origin decides where the key sits, not the shape of its curve.
    const Vector position = Transformed(profile->world, Vector{0.0, 0.0, 0.0, 1.0});
    // A squared distance: a node more than 1e7 units from all the midpoints stays at parameter 0.
    // On equal distances the earlier step wins, as the test is strict.
    double best = 1e14;
    double t = 0.0;
    for (std::int32_t i = 0; i <= kMidRailSteps; ++i) {
      const double d = VectorOps::DistanceSquared(middle[i], position);
      if (d < best) {
        best = d;
        t = 0.01 * i;
      }
    }
    // Two nodes nearest to the same step would give keys with no gap between them, so the first
    // link keeps the place.
    if (std::any_of(keys.begin(), keys.end(), [t](const BirailKey& key) { return std::fabs(key.parameter - t) <= kSmall; }))
      continue;
    const CurveFragment& fragment = profile->fragment;
    profile->start = Transformed(profile->world, fragment.GetPointAt(0.0));
    profile->end = Transformed(profile->world, fragment.GetPointAt(1.0));
    profile->half = Transformed(profile->world, fragment.GetPointAt(0.5));
    if (!profile->forward.Resize(Y) || !profile->backward.Resize(Y)) continue;
    // Both directions are sampled once here, since FitKey decides anew for each row which one it
    // reads.
    for (std::int32_t j = 0; j < Y; ++j) {
      const double u = static_cast<double>(j) / (Y - 1);
      profile->forward[j] = Transformed(profile->world, fragment.GetPointAt(u));
      profile->backward[j] = Transformed(profile->world, fragment.GetPointAt(1.0 - u));
    }
    // The address is taken before the move below, after which profile would be null.
    keys.push_back({profile.get(), t});
    profiles.push_back(std::move(profile));
  }
  SortBirailKeys(keys);
  // Copies of the outer keys make the keys span the whole rail. Keys at 0.3 and 0.7 become 0, 0.3,
  // 0.7 and 1; a single key at 0.5 becomes three with the same profile.
  if (!keys.empty() && keys.front().parameter > kSmall) keys.insert(keys.begin(), {keys.front().profile, 0.0});
  if (!keys.empty() && keys.back().parameter < 1.0 - kSmall) keys.push_back({keys.back().profile, 1.0});
  const std::size_t count = keys.size();

  // Widened before multiplying, so that the budget sees the true size. 16 by 16 samples take 256
  // points and 225 faces.
  if (!budget.Take(static_cast<std::int64_t>(W) * Y, static_cast<std::int64_t>(W - 1) * (Y - 1))) return result;
  GeneratorMesh part(W * Y, (W - 1) * (Y - 1), 1);
  if (!part.IsValid()) return result;
  std::vector<std::int32_t> used;
  std::vector<double> weights;
  // Indexed by key, not by position in used; entries of keys outside used may hold old values and
  // are not read.
  std::vector<Vector> points(count);
  std::vector<Vector> firstRow(Y), lastRow(Y);
  for (std::int32_t i = 0; i < W; ++i) {
    const double f = static_cast<double>(i) / (W - 1);
    const Vector P1 = rail(0, f);
    const Vector P2 = rail(1, f);
    const double distance = Length(Sub(P2, P1));
    // The keys this row blends, and their weights when it blends on lines; only those are
    // fitted.
    used.clear();
    weights.clear();
    const bool curved = smooth && count > 2;
    if (curved) {
      if (f < keys.front().parameter) {
        used.push_back(0);
      } else if (f > keys.back().parameter) {
        used.push_back(static_cast<std::int32_t>(count - 1));
      } else if (count == 3) {
        used = {0, 1, 2};
      } else {
        std::size_t b = 0;
        for (std::size_t k = 0; k < count; ++k)
          if (keys[k].parameter <= f) b = k;
        // Moves the window back so that four keys fit; count is at least 4 here, so the
        // subtraction cannot wrap. With keys at 0, 0.25, 0.5, 0.75 and 1 and f = 0.6, b goes from
        // 2 to 1, giving the keys from 0.25 to 1.
        b = std::min(b, count - 4);
        used = {static_cast<std::int32_t>(b), static_cast<std::int32_t>(b + 1), static_cast<std::int32_t>(b + 2),
                static_cast<std::int32_t>(b + 3)};
      }
    } else {
      for (std::size_t k = 0; k < count; ++k) {
        const double p = keys[k].parameter;
        const bool after = f > p;
        // Falls from 1 at the key to 0 at its neighbour on the side of f, and below 0 beyond,
        // where the key is dropped. With keys at 0, 0.3 and 1 and f = 0.5, the key at 0.3 weighs 1
        // - 0.2 / 0.7 = 0.714, the one at 1 weighs 0.286, and the one at 0 gets -0.667.
        double weight = 1.0;
        if (after ? k + 1 < count : k > 0) {
          const double gap = std::fabs(keys[after ? k + 1 : k - 1].parameter - p);
          if (gap >= kSmall) weight = 1.0 - std::fabs(f - p) / gap;
        }
        if (weight <= kSmall) continue;
        used.push_back(static_cast<std::int32_t>(k));
        weights.push_back(weight);
      }
    }
    for (std::int32_t j = 0; j < Y; ++j) {
      const double u = static_cast<double>(j) / (Y - 1);
      for (std::int32_t k : used) points[k] = FitKey(*keys[k].profile, j, u, P1, P2, distance, proportional);
      Vector p;
      if (count == 0) {
        p = Between(P1, P2, u);
      } else if (curved && used.size() == 1) {
        p = points[used[0]];
      } else if (curved && used.size() == 3) {
        p = SweepSources::InterpolateQuadratic(points[0], points[1], points[2], keys[0].parameter, keys[1].parameter,
                                               keys[2].parameter, f);
      } else if (curved) {
        const std::int32_t b = used[0];
        p = SweepSources::InterpolateCubic(points[b], points[b + 1], points[b + 2], points[b + 3], keys[b].parameter,
                                           keys[b + 1].parameter, keys[b + 2].parameter, keys[b + 3].parameter, f);
      } else {
        double total = 0.0;
        Vector sum;
        for (std::size_t n = 0; n < used.size(); ++n) {
          sum = Add(sum, Scale(points[used[n]], weights[n]));
          total += weights[n];
        }
        // Dividing by the total keeps the point an average even where rounding or a dropped weight
        // leaves the sum off 1.
        p = total < kSmall ? Between(P1, P2, u) : Vector{sum.x / total, sum.y / total, sum.z / total, 1.0};
      }
      part.SetPoint(i * Y + j, p.x, p.y, p.z, u, f);
      if (i == 0) firstRow[j] = p;
      if (i == W - 1) lastRow[j] = p;
    }
  }
  std::int32_t face = 0;
  for (std::int32_t i = 0; i + 1 < W; ++i) {
    for (std::int32_t j = 0; j + 1 < Y; ++j) {
      const std::int32_t a = i * Y + j;
      const std::int32_t b = a + Y;
      if (flip) {
        part.SetFace(face++, a + 1, a, b, b + 1);
      } else {
        part.SetFace(face++, a, a + 1, b + 1, b);
      }
    }
  }
  const Vector startDirection = RowDirection(firstRow);
  const Vector endBack = RowDirection(lastRow);
  // RowDirection turns the same way for both rows, while the caps at the two ends face opposite
  // ways.
  const Vector endDirection{-endBack.x, -endBack.y, -endBack.z, endBack.w};
  CustomDataSurfacePoly* mesh = part.Take();
  if (!mesh) return result;
  ContourList startCaps;
  ContourList endCaps;
  // The outer keys sit at the ends of the rails, so the first and last rows follow them alone and
  // take their closed flag. A ruled surface has no keys and gets open contours.
  AddCapContour(startCaps, firstRow, count > 0 && keys.front().profile->fragment.closed, startDirection);
  AddCapContour(endCaps, lastRow, count > 0 && keys.back().profile->fragment.closed, endDirection);
  // The caps draw on the same budget as the grid, and a null cap leaves the grid as it is.
  if (CustomDataSurfacePoly* cap = BuildCaps(startCaps, true, false, flip, false, false, 2, &budget))
    mesh->AppendMesh(cap, true);
  if (CustomDataSurfacePoly* cap = BuildCaps(endCaps, false, true, !flip, false, false, 3, &budget))
    mesh->AppendMesh(cap, true);
  SweepSources::Gather(result, mesh);
  return result;
}

}  // namespace QEL
