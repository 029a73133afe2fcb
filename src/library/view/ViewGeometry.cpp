/*
 * Converts between window pixels, normalized positions and world points for each kind of view, and
 * tests points, edges and triangles against a pick. Conversions pass through centred pixels,
 * counted from the middle of the window with y upwards. The aspect scales must be set first,
 * because the rays, the matrices and the conversions all use them; the free views also need their
 * matrices before a world point can be placed on screen. Hit tests first bring everything into one
 * plane, in world units for the front, top and side views and in whole pixels for the free ones.
 * The range tests on kind rely on the order of its values, with the camera, spotlight and orbit
 * kinds last and side by side.
 */
#include "library/view/ViewGeometry.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "library/view/PickRequest.h"

namespace QEL {

namespace {

double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Cross(const Vector& a, const Vector& b) {
  return Vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}
// Gives a + b * k and keeps the w of a, so a point moved along a direction remains a point.
Vector Add(const Vector& a, const Vector& b, double k) {
  return Vector{a.x + b.x * k, a.y + b.y * k, a.z + b.z * k, a.w};
}
// Keeps the w of a even for the difference of two points; Dot, Length and Unit do not read it.
Vector Sub(const Vector& a, const Vector& b) { return Vector{a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }
double Length(const Vector& v) { return std::sqrt(Dot(v, v)); }
Vector Point(const Vector& v) { return Vector{v.x, v.y, v.z, 1.0}; }
Vector Unit(const Vector& v) { return Vector::Normalized(Vector{v.x, v.y, v.z, 0.0}); }

// Scene files may hold zero or broken extents and scales: dividing by one reads as 0 so
// that no infinity reaches a pixel position, while a broken numerator stays visible to the
// hit tests, which refuse it.
double Quotient(double a, double b) { return b != 0.0 && std::isfinite(b) ? a / b : 0.0; }
// A window without a size counts as one pixel, so the divisions by it stay defined.
double Span(std::int32_t pixels) { return pixels > 0 ? pixels : 1.0; }

// Casting a double outside the integer's range is undefined, so it is clamped first. The value
// must not be NaN, which would pass both tests; PlaneOf checks that before calling.
std::int32_t Truncated(double value) {
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// True when q lies between a and b, in either order: the two partial distances then add up to the
// whole. For 5 and 1, q = 3 gives 4 against 2 + 2, while q = 6 gives 4 against 1 + 5 and fails.
bool Between(double q, double a, double b) { return std::fabs(a - b) + 1e-14 >= std::fabs(q - a) + std::fabs(q - b); }

// The plane distance of (dx, dy); std::hypot's rescaling is needed only where the squares
// overflow, which pixel coordinates never do.
double PlaneDistance(double dx, double dy) {
  const double squared = dx * dx + dy * dy;
  return std::isfinite(squared) ? std::sqrt(squared) : std::hypot(dx, dy);
}

// Triangle area from the side lengths: 3, 4 and 5 give s = 6 and the root of 36, which is 6. For
// flat triangles rounding can make the product negative, which reads as 0.
double Heron(double a, double b, double c) {
  const double s = (a + b + c) * 0.5;
  const double product = s * (s - a) * (s - b) * (s - c);
  return product > 0.0 ? std::sqrt(product) : 0.0;
}

}  // namespace

void ViewGeometry::SetAspectScales(double renderAspect) {
  const double a = Span(width) / Span(height);
  // A render aspect that cannot be used is replaced by the window's own.
  const double r = std::isfinite(renderAspect) && renderAspect > 0.0 ? renderAspect : a;
  // Fits the render frame into the window. An 800 by 400 window with aspect 1.5 gets scales 2 and
  // 1; a 400 by 400 window with aspect 2 gets 2 and 2. Both branches keep scaleX / scaleY equal to
  // the window's aspect, so with equal extents a pixel covers the same length across and up.
  if (a > r) {
    scaleX = a;
    scaleY = 1.0;
  } else {
    scaleX = r;
    scaleY = r / a;
  }
}

void ViewGeometry::FrameOf(std::int32_t px, std::int32_t py, double& r, double& s) const {
  // Subtracted in 64 bits, because a pixel far outside the window could overflow 32.
  const std::int64_t dx = static_cast<std::int64_t>(px) - (width >> 1);
  const std::int64_t dy = static_cast<std::int64_t>(height >> 1) - py;
  // The result is a fraction of the extent, 0 in the middle. Pixel 600 of 800 with scaleX 2 gives
  // 200 * 2 / 800 = 0.5.
  r = static_cast<double>(dx) * scaleX / Span(width);
  s = static_cast<double>(dy) * scaleY / Span(height);
}

Vector ViewGeometry::OrbitEye() const {
  const Vector target = hasViewNode ? Point(nodePosition) : Vector{0.0, 0.0, 0.0, 1.0};
  // The x of the centre is the orbit distance: the eye sits that far back from the node, or from
  // the origin without one.
  return Add(target, Unit(direction), -centre.x);
}

bool ViewGeometry::PerspectiveRay(double r, double s, Vector& start, Vector& along) const {
  if (kind == kOrbit) {
    const Vector d = Unit(direction);
    // This cross product points to the left on screen: looking along z with y up it gives -x. That
    // is why r enters with a minus below.
    const Vector side = Unit(Cross(d, Unit(up)));
    const Vector top = Unit(Cross(side, d));
    along = Unit(Add(Add(d, side, -r), top, s));
    // The ray starts one unit behind the eye; SetMatricesFromRays has to use the same start, or
    // picks and drawing would disagree.
    start = Point(Sub(OrbitEye(), d));
    return true;
  }
  if (!hasViewNode) return false;
  // A zero or broken view angle counts as 90, here and in SetMatricesFromRays.
  const double va = std::isfinite(viewAngle) && viewAngle != 0.0 ? viewAngle : 90.0;
  const Vector side = Unit(Cross(nodeDirection, nodeUp));
  const Vector top = Unit(Cross(side, nodeDirection));
  // With a field of view of 45 and a view angle of 90 the factor is 1, so r = 0.5 leans the ray
  // half a unit sideways per unit of depth.
  along = Unit(Add(Add(nodeDirection, side, -2.0 * fov * r / va), top, 2.0 * fov * s / va));
  start = Point(nodePosition);
  return true;
}

void ViewGeometry::SetMatricesFromRays() {
  if (!IsFree()) return;
  Vector eye, forward, side, top;
  double spread = 1.0;
  if (kind == kOrthoBall) {
    forward = Unit(direction);
    side = Unit(Cross(forward, Unit(up)));
    // The ortho ball's matrix only rotates, because WorldToCentered has already subtracted the
    // centre.
    eye = Vector{0.0, 0.0, 0.0, 1.0};
  } else if (kind == kOrbit) {
    forward = Unit(direction);
    side = Unit(Cross(forward, Unit(up)));
    eye = Point(Sub(OrbitEye(), forward));
  } else {
    forward = Unit(nodeDirection);
    side = Unit(Cross(nodeDirection, nodeUp));
    eye = Point(nodePosition);
    const double va = std::isfinite(viewAngle) && viewAngle != 0.0 ? viewAngle : 90.0;
    // The same factor that PerspectiveRay puts on r and s, so that the projection inverts the
    // rays.
    spread = 2.0 * fov / va;
  }
  top = Unit(Cross(side, forward));
  // The side vector points left, so it is negated to make x grow to the right.
  const Vector right{-side.x, -side.y, -side.z, 0.0};
  const Vector rows[3] = {right, top, forward};
  viewMatrix = Matrix::Identity();
  for (std::int32_t i = 0; i < 3; ++i) {
    viewMatrix.m[i][0] = rows[i].x;
    viewMatrix.m[i][1] = rows[i].y;
    viewMatrix.m[i][2] = rows[i].z;
    // Moves the eye to the origin of view space.
    viewMatrix.m[i][3] = -Dot(rows[i], eye);
  }
  // WorldToCentered reads no projection for the ortho ball, so the stored one is left alone.
  if (kind == kOrthoBall) return;
  projection = Matrix::Identity();
  projection.m[0][0] = Quotient(2.0, spread * scaleX);
  projection.m[1][1] = Quotient(2.0, spread * scaleY);
  // Takes off the near distance that WorldToCentered adds back, so its divisor is the plain depth
  // in front of the eye.
  projection.m[2][3] = -nearDistance;
}

Vector ViewGeometry::CenteredToWorld(double cx, double cy) const {
  const double x = cx * scaleX / Span(width);
  const double y = cy * scaleY / Span(height);
  Vector p = Point(centre);
  switch (kind) {
    case kFront:
      // With extent 8, width 800 and scaleX 1, a cx of 100 moves the point by 8 * 0.125 = 1 unit.
      p.x += extent.x * x;
      p.y += extent.y * y;
      return p;
    case kTop:
      p.x += extent.x * x;
      p.z += extent.z * y;
      return p;
    case kSide:
      p.z += extent.z * x;
      p.y += extent.y * y;
      return p;
    case kOrthoBall: {
      // The point first lies in the plane through the centre, with the cross product again
      // pointing left. It assumes direction and up are perpendicular unit vectors.
      p = Add(Add(p, Cross(direction, up), -extent.x * x), up, extent.y * y);
      // Slides the point along the line of sight onto the ground plane y = 0. A view nearly level
      // with the ground has no usable crossing and keeps the point.
      if (std::fabs(direction.y) > 1e-7) {
        const double t = p.y / direction.y;
        p.x -= direction.x * t;
        p.z -= direction.z * t;
        p.y -= t * direction.y;
      }
      return p;
    }
    case kCamera:
    case kSpotlight:
    case kOrbit: {
      Vector start, along;
      // Without a view node there is no ray, and the centre is returned.
      if (!PerspectiveRay(x, y, start, along)) return p;
      const Vector axis = kind == kOrbit ? Unit(direction) : nodeDirection;
      double k = Dot(along, axis);
      // Turns a depth along the view axis into a length along the slanted ray: with a cosine of
      // 0.5 the ray has to go twice as far.
      if (k != 0.0) k = 1.0 / k;
      const double reach = kind == kOrbit ? centre.x : nodeDepth;
      if (kind != kOrbit) start = Point(nodePosition);
      return Point(Add(start, along, reach * k));
    }
    default: return p;
  }
}

Vector ViewGeometry::CenteredDeltaToWorld(const Vector& reference, double dx, double dy) const {
  // The length on screen that the world offset of a free view has to reproduce.
  const double pixels = std::sqrt(dx * dx + dy * dy);
  const double x = dx * scaleX / Span(width);
  const double y = dy * scaleY / Span(height);
  switch (kind) {
    case kFront: return Vector{extent.x * x, extent.y * y, 0.0, 1.0};
    case kTop: return Vector{extent.x * x, 0.0, extent.z * y, 1.0};
    case kSide: return Vector{0.0, extent.y * y, extent.z * x, 1.0};
    case kOrthoBall:
    case kCamera:
    case kSpotlight:
    case kOrbit: {
      const Vector side = Unit(Cross(direction, up));
      const Vector top = Unit(Cross(side, direction));
      // Only a first guess from the extent, which says nothing about how far away the reference
      // is.
      Vector v = Add(Vector{side.x * -extent.x * x, side.y * -extent.x * x, side.z * -extent.x * x, 0.0}, top,
                     extent.y * y);
      // Projects the guess at the reference and rescales it by the pixels it really covers: if it
      // spans 40 for a drag of 10, it shrinks to a quarter. If nothing usable is measured, the
      // guess stands.
      const Vector from = WorldToCentered(reference);
      const Vector to = WorldToCentered(Add(reference, v, 1.0));
      const double measured = Length(Sub(to, from));
      if (measured > 0.0 && std::isfinite(measured)) {
        const double k = pixels / measured;
        v = Vector{v.x * k, v.y * k, v.z * k, 0.0};
      }
      v.w = 1.0;
      return v;
    }
    default: return Vector{0.0, 0.0, 0.0, 1.0};
  }
}

Vector ViewGeometry::WorldToCentered(const Vector& point) const {
  Vector out{0.0, 0.0, 0.0, 1.0};
  if (kind >= kCamera && kind <= kOrbit) {
    Vector v, clip;
    Matrix::TransformVector(v, viewMatrix, Point(point));
    Matrix::TransformVector(clip, projection, v);
    const double den = nearDistance + clip.z;
    // A point at or behind the eye cannot be placed. The w of 0 marks this and is what PlaneOf
    // looks for; the position itself means nothing.
    if (!(den >= 1e-7)) return Vector{-1000.0, -1000.0, 0.0, 0.0};
    // Clip values run from -1 to 1 across the window, hence half the width.
    out.x = clip.x / den * Span(width) * 0.5;
    out.y = clip.y / den * Span(height) * 0.5;
    return out;
  }
  switch (kind) {
    case kFront:
      out.x = Quotient(point.x - centre.x, extent.x);
      out.y = Quotient(point.y - centre.y, extent.y);
      break;
    case kTop:
      out.x = Quotient(point.x - centre.x, extent.x);
      out.y = Quotient(point.z - centre.z, extent.z);
      break;
    case kSide:
      out.x = Quotient(point.z - centre.z, extent.z);
      out.y = Quotient(point.y - centre.y, extent.y);
      break;
    case kOrthoBall: {
      // The extent is divided out along the world axes before the rotation.
      const Vector q{Quotient(point.x - centre.x, extent.x), Quotient(point.y - centre.y, extent.y),
                     Quotient(point.z - centre.z, extent.z), point.w};
      Matrix::TransformVector(out, viewMatrix, q);
      out.z = 0.0;
      out.w = 1.0;
      break;
    }
    default: break;
  }
  // Shared by the orthographic kinds: undoes the step from pixels to fractions in CenteredToWorld.
  out.x = Quotient(out.x * Span(width), scaleX);
  out.y = Quotient(out.y * Span(height), scaleY);
  return out;
}

// The centre is not subtracted, since an offset has no place. Only the front, top and side views
// are handled; the others give a zero offset.
Vector ViewGeometry::WorldDirectionToCentered(const Vector& offset) const {
  Vector out{0.0, 0.0, 0.0, 1.0};
  switch (kind) {
    case kFront:
      out.x = Quotient(offset.x, extent.x);
      out.y = Quotient(offset.y, extent.y);
      break;
    case kTop:
      out.x = Quotient(offset.x, extent.x);
      out.y = Quotient(offset.z, extent.z);
      break;
    case kSide:
      out.x = Quotient(offset.z, extent.z);
      out.y = Quotient(offset.y, extent.y);
      break;
    default: break;
  }
  out.x = Quotient(out.x * Span(width), scaleX);
  out.y = Quotient(out.y * Span(height), scaleY);
  return out;
}

Vector ViewGeometry::PixelToWorld(double px, double py) const {
  // Halves are whole pixels, 400 for a width of 801, as in FrameOf and WorldToPixel, so that the
  // conversions agree for odd sizes.
  return CenteredToWorld(px - (width >> 1), (height >> 1) - py);
}

Vector ViewGeometry::NormalizedToCentered(double nx, double ny) const {
  // Normalized positions run from -1 to 1 and use the exact half, 400.5 for a width of 801, unlike
  // the pixel routines.
  return Vector{nx * width * 0.5, ny * height * 0.5, 0.0, 1.0};
}

Vector ViewGeometry::NormalizedToWorld(double nx, double ny) const {
  return CenteredToWorld(width * 0.5 * nx, height * 0.5 * ny);
}

Vector ViewGeometry::WorldToNormalized(const Vector& point) const {
  const Vector c = WorldToCentered(point);
  // The w is handed on so that the mark of an unplaceable point survives.
  return Vector{Quotient(c.x, width * 0.5), Quotient(c.y, height * 0.5), 0.0, c.w};
}

Vector ViewGeometry::WorldDirectionToNormalized(const Vector& offset) const {
  const Vector c = WorldDirectionToCentered(offset);
  return Vector{Quotient(c.x, width * 0.5), Quotient(c.y, height * 0.5), 0.0, c.w};
}

Vector ViewGeometry::WorldToPixel(const Vector& point) const {
  const Vector c = WorldToCentered(point);
  return Vector{(width >> 1) + c.x, (height >> 1) - c.y, 0.0, c.w};
}

double ViewGeometry::GetPixelSize() const {
  // Perspective views have no single world size per pixel, so they get a constant.
  if (kind >= kCamera && kind <= kOrbit) return 0.5;
  const std::int32_t side = width < height ? width : height;
  // Extent 8 in an 800 by 400 window gives 8 / 800 = 0.01. The shorter side counts as at least 1.
  return extent.x / (2.0 * (side > 1 ? side : 1));
}

// Differs from GetPixelSize only for the ortho ball, whose hit tests also run in pixels.
double ViewGeometry::GetPickPixelSize() const { return IsFree() ? 0.5 : GetPixelSize(); }

double ViewGeometry::GetOrthoGizmoSize() const { return IsFree() ? 1.0 : 96.0 * GetPixelSize(); }

double ViewGeometry::GetGizmoSize() const { return 96.0 * GetPixelSize(); }

double ViewGeometry::GetGizmoSizeAt(const Vector& point) const {
  if (kind < 0 || kind > kOrbit) return 1.0;
  if (kind <= kOrthoBall) return 200.0 * GetPixelSize();
  // A fifth of the distance to the viewer, so the size on screen stays about the same at any
  // depth. The viewer is the set-back start of the orbit rays.
  if (kind == kOrbit) return 0.2 * Length(Sub(Sub(OrbitEye(), Unit(direction)), point));
  return hasViewNode ? 0.2 * Length(Sub(nodePosition, point)) : 1.0;
}

void ViewGeometry::GetPickRay(std::int32_t px, std::int32_t py, Vector& nearPoint, Vector& farPoint) const {
  double r, s;
  FrameOf(px, py, r, s);
  switch (kind) {
    // In the fixed views the ray is parallel to a world axis and runs 10000 units to either side
    // of the origin.
    case kFront: {
      const double x = centre.x + extent.x * r, y = centre.y + extent.y * s;
      nearPoint = Vector{x, y, -10000.0, 1.0};
      farPoint = Vector{x, y, 10000.0, 1.0};
      return;
    }
    case kTop: {
      const double x = centre.x + extent.x * r, z = centre.z + extent.z * s;
      nearPoint = Vector{x, 10000.0, z, 1.0};
      farPoint = Vector{x, -10000.0, z, 1.0};
      return;
    }
    case kSide: {
      const double y = centre.y + extent.y * s, z = centre.z + extent.z * r;
      nearPoint = Vector{-10000.0, y, z, 1.0};
      farPoint = Vector{10000.0, y, z, 1.0};
      return;
    }
    case kOrthoBall: {
      const Vector q = Add(Add(centre, Cross(direction, up), -extent.x * r), up, extent.y * s);
      nearPoint = Point(Add(q, direction, -10000.0));
      farPoint = Point(Add(nearPoint, direction, 20000.0));
      return;
    }
    case kCamera:
    case kSpotlight:
    case kOrbit: {
      Vector start, along;
      // Both points stay untouched here, so a caller has to set them beforehand, as
      // IntersectPickRayPlane does.
      if (!PerspectiveRay(r, s, start, along)) return;
      nearPoint = Point(Add(start, along, 0.1));
      farPoint = Point(Add(nearPoint, along, kind == kOrbit ? 100000.0 : 10000.0));
      return;
    }
    default:
      nearPoint.w = 1.0;
      farPoint.w = 1.0;
      return;
  }
}

Vector ViewGeometry::IntersectPickRayPlane(std::int32_t px, std::int32_t py, const Vector& planePoint,
                                           const Vector& normal, bool loose, bool& ok) const {
  Vector nearPoint{0.0, 0.0, 0.0, 1.0}, farPoint{0.0, 0.0, 0.0, 1.0};
  GetPickRay(px, py, nearPoint, farPoint);
  const Vector d = Unit(Sub(farPoint, nearPoint));
  ok = true;
  const double k = Dot(d, normal);
  // Refuses a ray nearly parallel to the plane, where a pixel would move the hit a very long way.
  // With a unit normal, loose demands at least about 11.5 degrees between them. The negated test
  // also catches a ray that is not a number.
  if (!(std::fabs(k) >= (loose ? 0.2 : 0.0001))) {
    ok = false;
    return planePoint;
  }
  const double t = Dot(Sub(planePoint, nearPoint), normal) / k;
  // The plane lies behind the near point. As above, the plane's own point is returned so the
  // caller still gets a defined position.
  if (!(t >= 0.0)) {
    ok = false;
    return planePoint;
  }
  return Add(nearPoint, d, t);
}

Vector ViewGeometry::GetViewDirection() const {
  switch (kind) {
    case kTop: return Vector{0.0, -1.0, 0.0, 0.0};
    case kSide: return Vector{-1.0, 0.0, 0.0, 0.0};
    case kOrthoBall:
    case kCamera:
    case kSpotlight:
    case kOrbit: return Vector{direction.x, direction.y, direction.z, 0.0};
    default: return Vector{0.0, 0.0, 1.0, 0.0};
  }
}

// Grows away from the viewer, so a smaller value is nearer; in the top view that makes higher
// points nearer. The eye is not subtracted, so depths compare only within one view.
double ViewGeometry::ViewDepth(const Vector& point) const {
  switch (kind) {
    case kFront: return point.z;
    case kTop: return -point.y;
    case kSide: return point.x;
    case kOrthoBall:
    case kCamera:
    case kSpotlight:
    case kOrbit: return Dot(point, direction);
    default: return 0.0;
  }
}

// Leaves u and v unset when it answers false, so callers must test the result before reading them.
bool ViewGeometry::PlaneOf(const Vector& point, double& u, double& v) const {
  switch (kind) {
    case kFront:
      u = point.x;
      v = point.y;
      return true;
    case kTop:
      u = point.x;
      v = point.z;
      return true;
    case kSide:
      u = point.z;
      v = point.y;
      return true;
    case kOrthoBall:
    case kCamera:
    case kSpotlight:
    case kOrbit: {
      // Behind the viewer or unplaceable: the point is not on screen at all. A point off
      // the left edge still is, for the part of its edge or face that is visible.
      const Vector pixel = WorldToPixel(point);
      if (pixel.w == 0.0 || !std::isfinite(pixel.x) || !std::isfinite(pixel.y)) return false;
      // Cut to whole pixels, the unit in which the request holds its pixel and rectangle.
      u = Truncated(pixel.x);
      v = Truncated(pixel.y);
      return true;
    }
    default: return false;
  }
}

bool ViewGeometry::PickPlanePoint(const PickRequest& request, double& u, double& v) const {
  // The request has to carry the pixel for free views and the world point for the fixed ones; only
  // the matching one is read.
  if (IsFree()) {
    u = request.pixel[0];
    v = request.pixel[1];
    return true;
  }
  return PlaneOf(request.point, u, v);
}

bool ViewGeometry::HitTestPoint(PickRequest& request, const Vector& point, double scale) const {
  double u, v;
  if (!PlaneOf(point, u, v)) return false;
  if (request.rectangle) {
    if (IsFree()) {
      const std::int32_t x = static_cast<std::int32_t>(u), y = static_cast<std::int32_t>(v);
      const std::int32_t x1 = request.pixelCorners[0][0], y1 = request.pixelCorners[0][1];
      const std::int32_t x2 = request.pixelCorners[1][0], y2 = request.pixelCorners[1][1];
      // The corners may come in any order, so a rectangle can be dragged in any direction. Radius
      // and scale play no part, and neither depth nor distance is written.
      return ((x1 <= x && x <= x2) || (x2 <= x && x <= x1)) && ((y1 <= y && y <= y2) || (y2 <= y && y <= y1));
    }
    double u0, v0, u1, v1;
    PlaneOf(request.corners[0], u0, v0);
    PlaneOf(request.corners[1], u1, v1);
    return Between(u, u0, u1) && Between(v, v0, v1);
  }
  double pu, pv;
  if (!PickPlanePoint(request, pu, pv)) return false;
  return HitTestPlacedPoint(request, pu, pv, point, u, v, scale);
}

bool ViewGeometry::HitTestPlacedPoint(PickRequest& request, double pu, double pv, const Vector& point, double u,
                                      double v, double scale) const {
  // Measured in the units of the plane, so scale times radius must be in those units too.
  const double distance = std::sqrt((u - pu) * (u - pu) + (v - pv) * (v - pv));
  // Written before the comparison, so a miss overwrites both values as well; they count only after
  // a true result.
  request.distance = distance;
  request.depth = ViewDepth(point);
  return distance < scale * request.radius;
}

bool ViewGeometry::HitTestSegment(PickRequest& request, const Vector& a, const Vector& b, double scale) const {
  double au, av, bu, bv;
  if (request.rectangle) {
    // An end inside the rectangle settles it; what follows finds edges that cross it with both
    // ends outside.
    if (HitTestPoint(request, a, scale) || HitTestPoint(request, b, scale)) return true;
    if (!PlaneOf(a, au, av) || !PlaneOf(b, bu, bv)) return false;
    double lo[2], hi[2];
    if (IsFree()) {
      lo[0] = request.pixelCorners[0][0];
      hi[0] = request.pixelCorners[1][0];
      lo[1] = request.pixelCorners[0][1];
      hi[1] = request.pixelCorners[1][1];
    } else {
      PlaneOf(request.corners[0], lo[0], lo[1]);
      PlaneOf(request.corners[1], hi[0], hi[1]);
    }
    const double from[2] = {au, av}, to[2] = {bu, bv};
    for (std::int32_t axis = 0; axis < 2; ++axis) {
      const double advance = to[axis] - from[axis];
      // An edge parallel to these two borders cannot cross them, and dividing by its advance would
      // fail.
      if (!(std::fabs(advance) >= 1e-14)) continue;
      const std::int32_t other = 1 - axis;
      for (const double bound : {lo[axis], hi[axis]}) {
        const double t = (bound - from[axis]) / advance;
        if (t < 0.0 || t > 1.0) continue;
        // The edge meets this border; it is a hit if the other coordinate there lies within the
        // rectangle. From (0, 5) to (10, 5) with borders 4 and 6 on both axes, x = 4 gives t = 0.4
        // and y = 5, a hit.
        if (Between(from[other] + t * (to[other] - from[other]), lo[other], hi[other])) return true;
      }
    }
    return false;
  }
  double pu, pv;
  if (!PlaneOf(a, au, av) || !PlaneOf(b, bu, bv) || !PickPlanePoint(request, pu, pv)) return false;
  return HitTestPlacedSegment(request, pu, pv, a, au, av, b, bu, bv, scale);
}

bool ViewGeometry::HitTestPlacedSegment(PickRequest& request, double pu, double pv, const Vector& a, double au,
                                        double av, const Vector& b, double bu, double bv, double scale) const {
  const double length = PlaneDistance(au - bu, av - bv);
  // An edge seen end-on has no usable length to divide by and is never hit here.
  if (!(length >= 1e-7)) return false;
  const double toA = PlaneDistance(pu - au, pv - av);
  const double toB = PlaneDistance(pu - bu, pv - bv);
  // The height of the triangle formed by pick and edge, from twice its area over its base. For
  // ends (0, 0) and (10, 0) and a pick at (3, 4) the area is 20 and the height 4.
  const double t = 2.0 * Heron(toA, length, toB) / length;
  if (!(t <= scale * request.radius)) return false;
  // The distances from both ends to the foot of that height, 3 and 7 in the same example. The
  // clamp guards the roots against rounding below 0.
  const double alpha = std::sqrt(std::fmax(0.0, toA * toA - t * t));
  const double beta = std::sqrt(std::fmax(0.0, toB * toB - t * t));
  // Beyond an end the two no longer add up to the length: a pick at (12, 4) gives 12 + 2 against
  // 10. Five percent of slack lets a pick just past an end count.
  if (alpha + beta > 1.05 * length) return false;
  request.distance = t;
  // Blends the ends' depths by where the foot lies: 0.7 of a and 0.3 of b for the pick at (3, 4).
  request.depth = (1.0 - alpha / length) * ViewDepth(a) + alpha / length * ViewDepth(b);
  return true;
}

bool ViewGeometry::HitTestTriangle(PickRequest& request, const Vector& a, const Vector& b, const Vector& c,
                                   double scale) const {
  if (request.rectangle) {
    // With a rectangle, a triangle is judged by its corners alone.
    return HitTestPoint(request, a, scale) || HitTestPoint(request, b, scale) || HitTestPoint(request, c, scale);
  }
  double au, av, bu, bv, cu, cv, pu, pv;
  if (!PlaneOf(a, au, av) || !PlaneOf(b, bu, bv) || !PlaneOf(c, cu, cv) || !PickPlanePoint(request, pu, pv)) {
    return false;
  }
  const double ab = PlaneDistance(au - bu, av - bv), bc = PlaneDistance(bu - cu, bv - cv), ca = PlaneDistance(cu - au, cv - av);
  const double pa = PlaneDistance(pu - au, pv - av), pb = PlaneDistance(pu - bu, pv - bv), pc = PlaneDistance(pu - cu, pv - cv);
  const double area = Heron(ab, bc, ca);
  // A triangle seen edge-on has no area to be picked in.
  if (!(area >= 1e-7)) return false;
  // Inside, the three triangles from the pick to the edges add up to the whole area; outside they
  // add up to more. The factor allows for rounding.
  if (Heron(pb, bc, pc) + Heron(pa, ab, pb) + Heron(pc, ca, pa) > 1.0000001 * area) return false;
  // Takes the depth of the nearest corner, not that of the picked spot. The distance is 0 because
  // the pick lies on the face.
  request.depth = std::fmin(ViewDepth(a), std::fmin(ViewDepth(b), ViewDepth(c)));
  request.distance = 0.0;
  return true;
}

}  // namespace QEL
