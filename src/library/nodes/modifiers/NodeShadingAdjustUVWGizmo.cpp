// The UVW tag's gizmo: the projection's shape in the tag's frame, as see-through line
// batches and dot batches, one of each per colour.
#include <cmath>

#include "library/core/Color.h"
#include "library/core/Matrix.h"
#include "library/core/VectorPair.h"
#include "library/nodes/modifiers/NodeShadingAdjustUVW.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewLineBatch.h"

namespace QEL {

namespace {

constexpr std::int32_t kOwnColorKey = 0x2310;
constexpr std::int32_t kAxisColorKeys[3] = {0x2150, 0x2160, 0x2170};
constexpr double kPi = 3.14159265358979323846;
// The sphere steps by 4 and compares with kSteps / 2 and kSteps / 4, so this has to stay a
// multiple of 16 for the coloured rings to be met.
constexpr std::int32_t kSteps = 32;
constexpr double kDotSize = 7.0;

std::int32_t ColorKeyFor(std::int32_t selectionRelation) {
  switch (selectionRelation) {
    case 1:
      return 0x2700;
    case 2:
      return 0x2720;
    case 3:
      return 0x2710;
    default:
      return kOwnColorKey;
  }
}

// The values index the arrays of GizmoBatches, and an axis part minus 1 indexes kAxisColorKeys, so
// the order is fixed.
enum Part : std::int32_t { kGizmo = 0, kAxisX = 1, kAxisY = 2, kAxisZ = 3, kPartCount = 4 };

// The batches of one drawing, filled in gizmo space and handed over in world space.
class GizmoBatches {
 public:
  // Axis parts take the axis colours only while the tag has a selection relation.
  GizmoBatches(ControlView3D& view, const Matrix& frame, std::int32_t relation) : view(view), frame(frame) {
    const std::int32_t own = ColorKeyFor(relation);
    const bool axisColors = relation != 0;
    for (std::int32_t part = 0; part < kPartCount; ++part) {
      const std::int32_t key = part == kGizmo || !axisColors ? own : kAxisColorKeys[part - 1];
      colors[part] = view.GetSchemeColor(key);
    }
  }
  // A copy would hold the same batch pointers, and both destructors would hand them to the view.
  GizmoBatches(const GizmoBatches&) = delete;
  GizmoBatches& operator=(const GizmoBatches&) = delete;
  ~GizmoBatches() {
    for (std::int32_t part = 0; part < kPartCount; ++part) {
      Hand(lines[part]);
      Hand(dots[part]);
    }
  }

  void Line(Part part, const Vector& a, const Vector& b) {
    if (ViewLineBatch* batch = Batch(lines[part], part, ViewLineBatch::kLines)) {
      AddVectorPair(batch->segments, World(a), World(b));
    }
  }
  void Dot(Part part, const Vector& at) {
    if (ViewLineBatch* batch = Batch(dots[part], part, ViewLineBatch::kPoints)) {
      const Vector p = World(at);
      // A dot is stored as a pair with both ends at one point, because the segments are added in
      // pairs.
      AddVectorPair(batch->segments, p, p);
    }
  }

 private:
  // Makes the batch at its first use, so a part that is not drawn leaves none. When creation fails
  // the slot stays null: that line or dot is skipped, and the next call tries again.
  ViewLineBatch* Batch(ViewLineBatch*& slot, Part part, std::int32_t kind) {
    if (!slot) {
      slot = NewLineBatch(colors[part]);
      if (slot) {
        slot->kind = kind;
        slot->seeThrough = kind == ViewLineBatch::kLines;
        slot->size = kind == ViewLineBatch::kPoints ? kDotSize : 1.0;
      }
    }
    return slot;
  }
  Vector World(const Vector& p) const {
    Vector out;
    Matrix::TransformVector(out, frame, p);
    return out;
  }
  void Hand(ViewLineBatch* batch) {
    if (batch) view.AddLineBatch(batch);
  }

  ControlView3D& view;
  Matrix frame;
  Color colors[kPartCount];
  ViewLineBatch* lines[kPartCount] = {};
  ViewLineBatch* dots[kPartCount] = {};
};

Vector At(double x, double y, double z) { return {x, y, z, 1.0}; }

// The square covers x and y from -1 to 1 at z = 0, the area that the planar projection maps to 0
// to 1. The edge at x = 1 takes the X colour and the one at y = 1 the Y colour.
void DrawSquare(GizmoBatches& g) {
  g.Line(kGizmo, At(-1, -1, 0), At(1, -1, 0));
  g.Line(kGizmo, At(-1, -1, 0), At(-1, 1, 0));
  g.Line(kAxisX, At(1, -1, 0), At(1, 1, 0));
  g.Line(kAxisY, At(-1, 1, 0), At(1, 1, 0));
  for (const Vector& end : {At(1, 0, 0), At(-1, 0, 0), At(0, 1, 0), At(0, -1, 0)}) g.Line(kGizmo, At(0, 0, 0), end);
  g.Dot(kGizmo, At(0, 0, 0));
  g.Dot(kAxisX, At(1, 0, 0));
  g.Dot(kAxisY, At(0, 1, 0));
}

// Polar step 0 is the pole at +Y and step 16 the equator; there azimuth step 0 is +X and step 8 is
// +Z. Azimuth step 32 meets step 0 again, which closes the rings.
Vector SpherePoint(std::int32_t azimuthStep, std::int32_t polarStep) {
  const double a = azimuthStep * 2.0 * kPi / kSteps;
  const double p = polarStep * kPi / kSteps;
  return At(std::cos(a) * std::sin(p), std::cos(p), std::sin(a) * std::sin(p));
}

void DrawSphere(GizmoBatches& g) {
  // The equator and the two meridians through the axes carry the axis colours.
  for (std::int32_t polar = 4; polar < kSteps; polar += 4) {
    const Part part = polar == kSteps / 2 ? kAxisY : kGizmo;
    for (std::int32_t a = 0; a < kSteps; ++a) g.Line(part, SpherePoint(a, polar), SpherePoint(a + 1, polar));
  }
  for (std::int32_t azimuth = 0; azimuth < kSteps; azimuth += 4) {
    // A coloured meridian takes the colour of the axis its plane is square to: azimuth 0 runs
    // through +X in the XY plane and is coloured as Z. Steps 16 and 24, the halves opposite, stay
    // plain.
    const Part part = azimuth == 0 ? kAxisZ : azimuth == kSteps / 4 ? kAxisX : kGizmo;
    for (std::int32_t p = 0; p < kSteps; ++p) g.Line(part, SpherePoint(azimuth, p), SpherePoint(azimuth, p + 1));
  }
  for (const Vector& end : {At(1, 0, 0), At(-1, 0, 0), At(0, 1, 0), At(0, -1, 0), At(0, 0, 1), At(0, 0, -1)})
    g.Line(kGizmo, At(0, 0, 0), end);
}

void DrawCylinder(GizmoBatches& g) {
  auto ring = [](std::int32_t step, double y) {
    // Starts at +Z and reaches +X at step 8, unlike SpherePoint, which starts at +X. The spokes
    // below use steps 0, 8, 16 and 24.
    const double a = step * 2.0 * kPi / kSteps;
    return At(std::sin(a), y, std::cos(a));
  };
  for (const double y : {-1.0, 0.0, 1.0}) {
    const Part part = y > 0.0 ? kAxisY : kGizmo;
    for (std::int32_t s = 0; s < kSteps; ++s) g.Line(part, ring(s, y), ring(s + 1, y));
  }
  for (std::int32_t quarter = 0; quarter < 4; ++quarter) {
    g.Line(kGizmo, At(0, 1, 0), ring(quarter * kSteps / 4, 1.0));
    g.Line(kGizmo, At(0, -1, 0), ring(quarter * kSteps / 4, -1.0));
  }
  g.Line(kAxisX, At(0, 0, 0), At(1, 0, 0));
  g.Line(kAxisY, At(0, 0, 0), At(0, 1, 0));
  g.Line(kAxisZ, At(0, 0, 0), At(0, 0, 1));
}

void DrawCube(GizmoBatches& g) {
  for (const double a : {-1.0, 1.0}) {
    for (const double b : {-1.0, 1.0}) {
      // Each pair (a, b) gives one edge along each axis: 4 pairs times 3 make the cube's 12 edges.
      g.Line(kGizmo, At(-1, a, b), At(1, a, b));
      g.Line(kGizmo, At(a, -1, b), At(a, 1, b));
      g.Line(kGizmo, At(a, b, -1), At(a, b, 1));
    }
  }
  g.Line(kAxisX, At(0, 0, 0), At(1, 0, 0));
  g.Line(kAxisY, At(0, 0, 0), At(0, 1, 0));
  g.Line(kAxisZ, At(0, 0, 0), At(0, 0, 1));
}

}  // namespace

bool NodeShadingAdjustUVW::Draw(ControlView3D* view) {
  if (view && view->ShowShadingGizmos()) {
    const std::int32_t projection = GetProjection(GetLevel3Attributes());
    if (projection >= kPlanar && projection <= kVolume) {
      const Node* owner = GetParent();
      Matrix frame;
      // The tag's matrix is taken relative to its owner; without an owner the identity takes that
      // place.
      MultiplyMatrix(frame, owner ? owner->GetWorldMatrix() : Matrix::Identity(), GetWorldMatrix());
      const std::int32_t relation = view->GetSelectionRelation(this);
      // The destructor hands the batches to the view, and this scope ends before the base class
      // draws.
      GizmoBatches gizmo(*view, frame, relation);
      switch (projection) {
        case kPlanar:
          DrawSquare(gizmo);
          break;
        case kSpherical:
          DrawSphere(gizmo);
          break;
        case kCylindrical:
          DrawCylinder(gizmo);
          break;
        // Box and volume share the cube; the range test above leaves no other values here.
        default:
          DrawCube(gizmo);
          break;
      }
    }
  }
  return NodeModifier::Draw(view);
}

}  // namespace QEL
