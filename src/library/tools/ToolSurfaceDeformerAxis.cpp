/*
 * Reshapes single mesh points in six ways: bend, skew, twist, stretch, taper and squeeze. Each
 * DeformPoint starts from the unchanged point, leaves it so when the amount is near zero, and
 * otherwise takes the point relative to the centre, derives a coordinate along the chosen axis,
 * changes the local point and hands it to Blend for the strength and the way back. The parameters
 * are members, so ReadParameters has to run before the points are deformed. The panel code shares
 * one build sequence, in which each tool adds rows of its own before and after the axis choice.
 */
#include "library/tools/ToolSurfaceDeformerAxis.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/Dialog.h"
#include "library/tools/ToolMath.h"

namespace QEL {

namespace {

using namespace ToolMath;

constexpr double kPi = 3.141592653589793;
// Amounts below this in size return the input point untouched, which keeps the return to the
// snapshot exact. Bend also depends on it, because its radius divides by the amount.
constexpr double kNoAmount = 0.0000001;

// The last flag is true for Bend and Skew, the two tools here that add the direction row and use
// the direction matrices in DeformPoint.
constexpr AxisDeformerIdentity kBend{u"ToolSurfaceDeformerBend", u"Bend", 0x4410, 288, 51, 179, true};
constexpr AxisDeformerIdentity kSkew{u"ToolSurfaceDeformerSkew", u"Skew", 0x4420, 289, 53, 181, true};
constexpr AxisDeformerIdentity kSqueeze{u"ToolSurfaceDeformerSqueeze", u"Squeeze", 0x4430, 290, 55, 183, false};
constexpr AxisDeformerIdentity kStretch{u"ToolSurfaceDeformerStretch", u"Stretch", 0x4440, 291, 56, 184, false};
constexpr AxisDeformerIdentity kTaper{u"ToolSurfaceDeformerTaper", u"Taper", 0x4450, 292, 57, 185, false};
constexpr AxisDeformerIdentity kTwist{u"ToolSurfaceDeformerTwist", u"Twist", 0x4460, 293, 58, 186, false};

// The coordinates of the axis: the axial one and the two cross ones in x, y, z order.
double& AxialOf(Vector& v, std::int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
double& FirstCross(Vector& v, std::int32_t axis) { return axis == 0 ? v.y : v.x; }
double& SecondCross(Vector& v, std::int32_t axis) { return axis <= 1 ? v.z : v.y; }

}  // namespace

String ToolSurfaceAxisDeformer::GetClassName() const { return identity.className; }
std::int32_t ToolSurfaceAxisDeformer::GetClassLevel() const { return ClassLevel::Third; }
String ToolSurfaceAxisDeformer::GetToolName() const { return identity.toolName; }
String ToolSurfaceAxisDeformer::GetToolTitle() const { return identity.toolName; }

// Ensures the tool's own option group at the third level; a null group makes the calling Init
// fail.
bool ToolSurfaceAxisDeformer::InitOwnOptions() { return EnsureGroup(ClassLevel::Third, identity.classId) != nullptr; }

// Points the dialog at the tool's own container and template. Call it before adding rows for
// options of that container, since BuildDeformerPanel binds the shared deformer group in between.
void ToolSurfaceAxisDeformer::BindOwnOptions(Dialog& dialog) {
  dialog.SetData(EnsureGroup(ClassLevel::Third, identity.classId), FindTemplate(identity.classId),
                 identity.classId);
}

void ToolSurfaceAxisDeformer::BuildDeformerPanel(Dialog* dialog, Control* parent) {
  if (!dialog) return;
  Control* group = AddDeformerGroup(*dialog, parent, identity.classId);
  dialog->AddSeparator(group, kSeparatorId);
  AddOwnRows(*dialog, group);
  // The axis belongs to the shared deformer options, so the dialog is bound back to that group
  // after AddOwnRows may have bound the tool's own. Trailing rows that need the own container must
  // bind it again.
  dialog->SetData(GetDeformerGroup(), FindTemplate(ToolSurfaceDeformer::kClassId), identity.classId);
  dialog->AddCombo(group, kAxisId);
  AddTrailingRows(*dialog, group);
}

// Bend.

BaseClass* ToolSurfaceDeformerBend::New() { return new (std::nothrow) ToolSurfaceDeformerBend; }
ToolSurfaceDeformerBend::ToolSurfaceDeformerBend() : ToolSurfaceAxisDeformer(kBend) {}

// The direction is an option of the base class, so the row uses the binding already in force and
// BindOwnOptions is not called.
void ToolSurfaceDeformerBend::AddOwnRows(Dialog& dialog, Control* group) {
  dialog.AddEdit(group, kDirectionId, Dialog::kEditNumeric, 0, true, false);
}

Vector& ToolSurfaceDeformerBend::DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector&,
                                             double amount, bool) {
  out = point;
  // Only x, y and z (0 to 2) are bent; with another axis value the point stays as it is.
  if (std::fabs(amount) < kNoAmount || axis < 0 || axis > 2) return out;
  const Vector local = Local(point);
  double t = Axial(view, local);
  double e = 0.0;
  // Past a bound the bend angle stays that of the bound and the excess e runs straight on along
  // the tangent. With an upper bound of 1, t = 3 becomes t = 1 and e = 2; below the lower bound e
  // is negative.
  if (boundsOn) {
    if (t > upperBound) {
      e = t - upperBound;
      t = upperBound;
    }
    if (t < lowerBound) {
      e = t - lowerBound;
      t = lowerBound;
    }
  }
  // The bend below works in a fixed plane, so a direction angle is handled by turning the point
  // into that plane and back afterwards. At angle 0 both transforms are skipped.
  const bool turned = directionAngle != 0.0;
  Vector q = turned ? Transform(directionInverse, local) : local;
  // An amount of 1 bends by 20 degrees per unit of length. The radius is the one whose arc of
  // length t spans theta, so lengths on the axis are kept: amount 1 gives a radius of about 2.865,
  // and t = 1 on the axis lands at about 0.98 along and 0.17 sideways.
  const double k = 20.0 * amount;
  const double theta = t * k * kPi / 180.0;
  const double radius = 180.0 / (k * kPi);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // The x axis bends towards y, the other two towards x. The offset r is measured from the centre
  // of the bend, so a point on the axis has r = -radius.
  if (axis == 0) {
    const double r = q.y - radius;
    q.x = e * c - r * s;
    q.y = r * c + e * s + radius;
  } else {
    const double r = q.x - radius;
    (axis == 1 ? q.y : q.z) = e * c - r * s;
    q.x = r * c + e * s + radius;
  }
  out = Blend(point, turned ? Transform(direction, q) : q);
  return out;
}

// Skew.

BaseClass* ToolSurfaceDeformerSkew::New() { return new (std::nothrow) ToolSurfaceDeformerSkew; }
ToolSurfaceDeformerSkew::ToolSurfaceDeformerSkew() : ToolSurfaceAxisDeformer(kSkew) {}

void ToolSurfaceDeformerSkew::AddOwnRows(Dialog& dialog, Control* group) {
  dialog.AddEdit(group, kDirectionId, Dialog::kEditNumeric, 0, true, false);
}

Vector& ToolSurfaceDeformerSkew::DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector&,
                                             double amount, bool) {
  out = point;
  if (std::fabs(amount) < kNoAmount || axis < 0 || axis > 2) return out;
  const Vector local = Local(point);
  // The shift follows the clamped coordinate, so points that clamp to the same t move by the same
  // distance. For t = 2 and amount 0.5 the shift is 1, towards y for the x axis and towards x
  // otherwise, before the direction matrix turns it back.
  const double t = ClampAxial(Axial(view, local));
  Vector q = Transform(directionInverse, local);
  (axis == 0 ? q.y : q.x) += t * amount;
  out = Blend(point, Transform(direction, q));
  return out;
}

// Twist.

BaseClass* ToolSurfaceDeformerTwist::New() { return new (std::nothrow) ToolSurfaceDeformerTwist; }
ToolSurfaceDeformerTwist::ToolSurfaceDeformerTwist() : ToolSurfaceAxisDeformer(kTwist) {}

Vector& ToolSurfaceDeformerTwist::DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector&,
                                              double amount, bool) {
  out = point;
  if (std::fabs(amount) < kNoAmount || axis < 0 || axis > 2) return out;
  const Vector local = Local(point);
  // The angle grows with the share of the bound range, not with the length: u = 1 and amount 1
  // turn by -20 degrees. An empty range gives u = 0 and so no twist.
  const double u = Normalised(ClampAxial(Axial(view, local)));
  const double theta = u * 20.0 * amount * -kPi / 180.0;
  out = Blend(point, RotateAboutAxis(axis, local, theta));
  return out;
}

// Stretch.

BaseClass* ToolSurfaceDeformerStretch::New() { return new (std::nothrow) ToolSurfaceDeformerStretch; }
ToolSurfaceDeformerStretch::ToolSurfaceDeformerStretch() : ToolSurfaceAxisDeformer(kStretch) {}

bool ToolSurfaceDeformerStretch::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Surface Deformer Stretch", kClassId);
  if (!own) return false;
  own->AddFloat(kThinningId, 0.0, 0.0, 100.0, 0.01, 0.1);
  // The qualified name is needed, because the static member of the same name hides the namespace
  // function.
  return QEL::RegisterTemplate(own);
}

// The own group is set up only after the base Init has succeeded.
bool ToolSurfaceDeformerStretch::Init() { return ToolSurfaceDeformer::Init() && InitOwnOptions(); }

void ToolSurfaceDeformerStretch::ReadParameters(ControlView3D* view, bool idleRefresh) {
  ToolSurfaceDeformer::ReadParameters(view, idleRefresh);
  // Default and range repeat those given to the template in RegisterTemplate; change both
  // together.
  thinning = ReadOwnOption(kThinningId, 0.0, 0.0, 100.0);
}

void ToolSurfaceDeformerStretch::AddOwnRows(Dialog& dialog, Control* group) {
  BindOwnOptions(dialog);
  dialog.AddEdit(group, kThinningId, Dialog::kEditNumeric, 0, true, false);
}

Vector& ToolSurfaceDeformerStretch::DeformPoint(Vector& out, ControlView3D* view, const Vector& point,
                                                const Vector&, double a, bool) {
  out = point;
  if (std::fabs(a) < kNoAmount) return out;
  const double s = thinning;
  double b = 0.0;
  double c = 0.0;
  // b scales the length and c sets how far the middle thins or swells. At u = 0.5 the cross scale
  // h is 1 + c / 4, which for a >= 0 and s >= 0 is 1 / ((s + 1) * a + 1). With s = 0, a = 1
  // doubles the length and halves the middle, while a = -1 halves the length and doubles the
  // middle.
  if (a >= 0.0) {
    b = a + 1.0;
    c = s >= 0.0 ? -4.0 * (1.0 - 1.0 / ((s + 1.0) * a + 1.0)) : -4.0 * (1.0 - 1.0 / (a + 1.0)) / (1.0 - 0.5 * s);
  } else {
    b = 1.0 / (1.0 - a);
    c = s >= 0.0 ? -4.0 * a * (s + 1.0) : -4.0 * a / (1.0 - s);
  }
  Vector local = Local(point);
  const double u = Normalised(ClampAxial(Axial(view, local)));
  // Equals 1 + c * u * (1 - u), so the cross-section keeps its size where u is 0 or 1. An empty
  // bound range gives u = 0 and leaves only the change of length.
  const double h = 1.0 - (c * u * u - c * u);
  // Axis values from 3 up have no coordinate of their own, so the scaling then runs along z.
  const std::int32_t along = axis < 3 ? axis : 2;
  AxialOf(local, along) *= b;
  FirstCross(local, along) *= h;
  SecondCross(local, along) *= h;
  out = Blend(point, local);
  return out;
}

// Taper.

BaseClass* ToolSurfaceDeformerTaper::New() { return new (std::nothrow) ToolSurfaceDeformerTaper; }
ToolSurfaceDeformerTaper::ToolSurfaceDeformerTaper() : ToolSurfaceAxisDeformer(kTaper) {}

bool ToolSurfaceDeformerTaper::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Surface Deformer Taper", kClassId);
  if (!own) return false;
  // The limits keep the power curve + 1 between 0.1 and 1.9. It has to stay positive so that t = 0
  // gives 0 and the section at the centre keeps its size.
  own->AddFloat(kCurveId, 0.0, -0.9, 0.9, 0.01, 0.1);
  own->AddBool(kFirstCrossId, true);
  own->AddBool(kSecondCrossId, true);
  own->AddBool(kSymmetricId, false);
  return QEL::RegisterTemplate(own);
}

bool ToolSurfaceDeformerTaper::Init() { return ToolSurfaceDeformer::Init() && InitOwnOptions(); }

void ToolSurfaceDeformerTaper::ReadParameters(ControlView3D* view, bool idleRefresh) {
  ToolSurfaceDeformer::ReadParameters(view, idleRefresh);
  firstCross = ReadOwnFlag(kFirstCrossId, true);
  secondCross = ReadOwnFlag(kSecondCrossId, true);
  symmetric = ReadOwnFlag(kSymmetricId, false);
  curve = ReadOwnOption(kCurveId, 0.0, -0.9, 0.9);
}

void ToolSurfaceDeformerTaper::AddOwnRows(Dialog& dialog, Control* group) {
  BindOwnOptions(dialog);
  dialog.AddEdit(group, kCurveId, Dialog::kEditNumeric, 0, true, false);
}

void ToolSurfaceDeformerTaper::AddTrailingRows(Dialog& dialog, Control* group) {
  // Binds again, because the axis row before these was bound to the shared deformer group.
  BindOwnOptions(dialog);
  dialog.AddCheckBox(group, kFirstCrossId);
  dialog.AddCheckBox(group, kSecondCrossId);
  dialog.AddCheckBox(group, kSymmetricId);
}

Vector& ToolSurfaceDeformerTaper::DeformPoint(Vector& out, ControlView3D* view, const Vector& point, const Vector&,
                                              double a, bool) {
  out = point;
  if (std::fabs(a) < kNoAmount) return out;
  Vector local = Local(point);
  const double t = ClampAxial(Axial(view, local));
  // The power is taken of the size of t and the sign put back, since a negative base with a
  // fractional power gives NaN. With curve 0, a = 0.25 and t = -2, g is -2 and h is 0.5; symmetric
  // makes g 2 and h 1.5, so both sides widen alike.
  double g = std::pow(std::fabs(t), curve + 1.0);
  if (t < 0.0) g = -g;
  if (symmetric && g < 0.0) g = -g;
  const double h = g * a + 1.0;
  const std::int32_t along = axis < 3 ? axis : 2;
  if (firstCross) FirstCross(local, along) *= h;
  if (secondCross) SecondCross(local, along) *= h;
  out = Blend(point, local);
  return out;
}

// Squeeze.

BaseClass* ToolSurfaceDeformerSqueeze::New() { return new (std::nothrow) ToolSurfaceDeformerSqueeze; }
ToolSurfaceDeformerSqueeze::ToolSurfaceDeformerSqueeze() : ToolSurfaceAxisDeformer(kSqueeze) {}

bool ToolSurfaceDeformerSqueeze::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Surface Deformer Squeeze", kClassId);
  if (!own) return false;
  own->AddFloat(kExponentId, 0.0, -0.9, 0.9, 0.01, 0.1);
  own->AddFloat(kRadialFactorId, 1.0, 0.0, 10000.0, 0.01, 0.1);
  return QEL::RegisterTemplate(own);
}

bool ToolSurfaceDeformerSqueeze::Init() { return ToolSurfaceDeformer::Init() && InitOwnOptions(); }

void ToolSurfaceDeformerSqueeze::ReadParameters(ControlView3D* view, bool idleRefresh) {
  ToolSurfaceDeformer::ReadParameters(view, idleRefresh);
  exponent = ReadOwnOption(kExponentId, 0.0, -0.9, 0.9);
  radialFactor = ReadOwnOption(kRadialFactorId, 1.0, 0.0, 10000.0);
}

void ToolSurfaceDeformerSqueeze::AddOwnRows(Dialog& dialog, Control* group) {
  BindOwnOptions(dialog);
  dialog.AddEdit(group, kExponentId, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(group, kRadialFactorId, Dialog::kEditNumeric, 0, true, false);
}

Vector& ToolSurfaceDeformerSqueeze::DeformPoint(Vector& out, ControlView3D* view, const Vector& point,
                                                const Vector&, double a, bool) {
  out = point;
  if (std::fabs(a) < kNoAmount) return out;
  Vector local = Local(point);
  const Vector v = GetAxisVector(view, axis);
  // Distance from the axis, scaled by the radial factor. Where r is 1 each of the exponent
  // branches below gives a factor of 1, so the factor sets the distance at which the length change
  // is plain a + 1.
  const double r = Length(Cross(v, local)) * radialFactor;
  const double u = Normalised(ClampAxial(Dot(v, local)));
  // Squares u but keeps its sign, so the cross-section changes in opposite ways on the two sides
  // of the centre.
  const double w = u < 0.0 ? -u * u : u * u;
  const double cross = w * a + 1.0;
  const double A = exponent;
  double axial = a + 1.0;
  // Between -0.5 and 0.5 the square root is used and weighted by 2 * A. This fades the radial
  // effect out at A = 0 and meets the outer branches without a jump, as both give sqrt(r) with
  // full weight at 0.5 and -0.5. The outer branches use the size of A as the power, so r = 0 stays
  // finite.
  if (A >= 0.5) {
    axial *= (1.0 - std::pow(r, A)) * a + 1.0;
  } else if (A <= -0.5) {
    axial *= 1.0 - (1.0 - std::pow(r, -A)) * a;
  } else {
    axial *= (1.0 - std::sqrt(r)) * a * A * 2.0 + 1.0;
  }
  const std::int32_t along = axis < 3 ? axis : 2;
  FirstCross(local, along) *= cross;
  SecondCross(local, along) *= cross;
  double& c = AxialOf(local, along);
  // Scales from the lower bound, so that plane stays in place, even when boundsOn is false. With a
  // lower bound of -1 and a factor of 2, c = 1 moves to 3.
  c = (c - lowerBound) * axial + lowerBound;
  out = Blend(point, local);
  return out;
}

}  // namespace QEL
