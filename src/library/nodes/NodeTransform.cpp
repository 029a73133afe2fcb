// The local matrices of a node from its X-Form values, the pivot bookkeeping that keeps
// a node in place when its pivot moves, the move, rotate and scale helpers, and the
// transform commands the user reaches directly.
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

// The translation sits in the last column, so matrices act on column vectors and in Product(a, b)
// the b is applied first.
Matrix Translation(const Vector& v) {
  Matrix m = Matrix::Identity();
  m.m[0][3] = v.x;
  m.m[1][3] = v.y;
  m.m[2][3] = v.z;
  return m;
}

Matrix Diagonal(double a, double b, double c) {
  Matrix m = Matrix::Identity();
  m.m[0][0] = a;
  m.m[1][1] = b;
  m.m[2][2] = c;
  return m;
}

// Adds shear.x times x to y, and shear.y times x plus shear.z times y to z: a shear.x of 0.5 takes
// (2, 0, 0) to (2, 1, 0).
Matrix ShearMatrix(const Vector& shear) {
  Matrix m = Matrix::Identity();
  m.m[1][0] = shear.x;
  m.m[2][0] = shear.y;
  m.m[2][1] = shear.z;
  return m;
}

Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix out;
  MultiplyMatrix(out, a, b);
  return out;
}

Matrix Inverse(const Matrix& m) {
  Matrix out = m;
  out.InvertAffine();
  return out;
}

Vector Apply(const Matrix& m, const Vector& v) {
  Vector out;
  Matrix::TransformVector(out, m, v);
  return out;
}

// The 3x3 part applied to x, y and z.
Vector ApplyLinear(const Matrix& m, const Vector& v) {
  Vector out = Apply(m, Vector{v.x, v.y, v.z, 0.0});
  out.w = v.w;
  return out;
}

Vector Negated(const Vector& v) { return Vector{-v.x, -v.y, -v.z, v.w}; }

Vector Difference(const Vector& a, const Vector& b) { return Vector{a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }

Vector Sum(const Vector& a, const Vector& b) { return Vector{a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }

Vector TranslationOf(const Matrix& m) { return Vector{m.m[0][3], m.m[1][3], m.m[2][3], 1.0}; }

Matrix EulerMatrix(const Vector& angles, std::int32_t order) {
  Matrix m;
  m.SetEulerRotation(angles, order);
  return m;
}

// The X-Form values the matrices are built from.
struct Transform {
  // Copies the values, so a method can overwrite the container and still compute from what it held
  // before, as ResetXForm does.
  explicit Transform(const DataContainer& xform)
      : translation(xform.GetVector(Node::kTranslationId)),
        rotation(xform.GetVector(Node::kRotationId)),
        scale(xform.GetVector(Node::kScaleId)),
        shear(xform.GetVector(Node::kShearId)),
        pivot(xform.GetVector(Node::kLocalPivotId)),
        offset(xform.GetVector(Node::kPivotOffsetId)),
        order(xform.GetInt32(Node::kRotationOrderId)) {}

  // The node's rotation: the inverse of the Euler matrix of its angles.
  Matrix Rotation() const { return Inverse(EulerMatrix(rotation, order)); }
  Matrix Scale() const { return Diagonal(scale.x, scale.y, scale.z); }
  // R * Sh * Sc.
  Matrix Linear(const Matrix& r) const { return Product(Product(r, ShearMatrix(shear)), Scale()); }
  // T * Q * P * M * P^-1 for the linear part M, offset q and pivot p.
  Matrix Local(const Matrix& linear, const Vector& q, const Vector& p) const {
    // The pivot p lands at translation + q + p whatever the linear part is, and the rest turns and
    // scales about it. With translation x 5, q 0, p x 1 and scale 2, x 1 goes to 6 and x 2 goes to
    // 8.
    const Matrix moved = Product(Translation(translation), Product(Translation(q), Translation(p)));
    return Product(Product(moved, linear), Translation(Negated(p)));
  }

  Vector translation;
  Vector rotation;
  Vector scale;
  Vector shear;
  Vector pivot;
  Vector offset;
  std::int32_t order;
};

}  // namespace

// The four matrices are derived from the X-Form values. The helpers below that change translation,
// rotation or scale store values only, so this has to run before the matrices are read again.
void Node::UpdateLocalMatrices() {
  DataContainer* xform = GetXFormAttributes();
  if (!xform) return;
  const Transform t(*xform);
  const Matrix rotation = t.Rotation();
  const Matrix local = t.Local(t.Linear(rotation), t.offset, t.pivot);
  xform->SetMatrix(kLocalMatrixId, local);
  xform->SetMatrix(kLocalMatrixInverseId, Inverse(local));
  xform->SetMatrix(kLocalRotationId, rotation);
  xform->SetMatrix(kLocalRotationInverseId, Inverse(rotation));
}

// Takes over a local pivot that was changed in the container. A pivot p adds p - M*p to the
// translation, so the offset gives back the difference between the new pivot and the previous one
// a, and the node stays put. With scale 2, a at 0 and p at x 1, the shift is -1 and the offset
// becomes 1: x goes to 1 + 1 + 2*(x - 1) = 2x, as before.
void Node::UpdatePivotFromLocal() {
  UpdateLocalMatrices();
  DataContainer* xform = GetXFormAttributes();
  if (!xform) return;
  const Transform t(*xform);
  const Matrix linear = t.Linear(xform->GetMatrix(kLocalRotationId));
  const Vector& p = t.pivot;
  const Vector a = xform->GetVector(kPreviousLocalPivotId);
  const Vector shift = Difference(Difference(p, ApplyLinear(linear, p)), Difference(a, ApplyLinear(linear, a)));
  const Vector offset = Difference(t.offset, shift);
  Matrix world = t.Local(linear, offset, p);
  if (const Node* parent = GetParent()) world = Product(parent->GetWorldMatrix(), world);
  // With the previous pivot set to the current one, a second call finds a shift of zero and leaves
  // the offset alone.
  xform->SetVector(kPreviousLocalPivotId, Vector{p.x, p.y, p.z, 1.0});
  xform->SetVector(kPivotOffsetId, offset);
  const Vector g = Apply(world, Vector{p.x, p.y, p.z, 1.0});
  xform->SetVector(kWorldPivotId, g);
  xform->SetVector(kPreviousWorldPivotId, g);
}

// The reverse of UpdatePivotFromLocal: the world pivot was moved, and its distance from the
// previous one is carried into the parent's space and then the node's own to find the local pivot.
// The offset is adjusted as there, to keep the node in place.
void Node::UpdatePivotFromWorld() {
  UpdateLocalMatrices();
  DataContainer* xform = GetXFormAttributes();
  if (!xform) return;
  const Transform t(*xform);
  const Matrix rotation = xform->GetMatrix(kLocalRotationId);
  const Matrix rotationInverse = xform->GetMatrix(kLocalRotationInverseId);
  const Vector g = xform->GetVector(kWorldPivotId);
  const Vector g0 = xform->GetVector(kPreviousWorldPivotId);
  // An axis of scale 0 has no inverse; using 0 keeps the division defined and moves the pivot by
  // nothing along that axis. Scale (2, 0, 1) gives (0.5, 0, 1).
  auto invertOrZero = [](double s) { return s == 0.0 ? 0.0 : 1.0 / s; };
  const Matrix scaleInverse = Diagonal(invertOrZero(t.scale.x), invertOrZero(t.scale.y), invertOrZero(t.scale.z));
  const Matrix k = Product(Product(scaleInverse, Inverse(ShearMatrix(t.shear))), rotationInverse);

  const Node* parent = GetParent();
  const Matrix n = parent ? parent->GetWorldMatrixInverse() : Matrix::Identity();
  const Vector gl = Apply(n, Vector{g.x, g.y, g.z, 1.0});
  const Vector gp = Apply(n, g0);
  const Vector d = Difference(gl, gp);
  const Vector& p = t.pivot;
  const Vector moved = Sum(p, ApplyLinear(k, Vector{d.x, d.y, d.z, 0.0}));

  const Matrix linear = t.Linear(rotation);
  const Vector shift =
      Difference(Difference(moved, ApplyLinear(linear, moved)), Difference(p, ApplyLinear(linear, p)));
  const Vector offset = Difference(t.offset, shift);
  xform->SetVector(kPivotOffsetId, offset);
  xform->SetVector(kPreviousWorldPivotId, g);

  // The pivot lands at translation + offset + pivot in the parent's space, so taking away the
  // first two leaves the new local pivot.
  const Vector v = Difference(Difference(gl, t.translation), offset);
  Vector solved;
  if (rotationInverse.Solve3x3(ApplyLinear(rotationInverse, Vector{v.x, v.y, v.z, 0.0}), solved)) {
    const Vector local{solved.x, solved.y, solved.z, p.w};
    xform->SetVector(kLocalPivotId, local);
    xform->SetVector(kPreviousLocalPivotId, local);
  }
}

// Pivot and offset can be folded into the translation, because the linear part does not depend on
// them. With translation x 5, scale 2 and pivot x 1 the matrix moves the origin to 5 + 1 - 2 = 4;
// translation 4 without a pivot maps x 2 to 8 just as before.
void Node::ResetPivotTransform() {
  DataContainer* xform = GetXFormAttributes();
  if (!xform) return;
  const Transform t(*xform);
  const Matrix local = t.Local(t.Linear(t.Rotation()), t.offset, t.pivot);
  const Vector translation = TranslationOf(local);
  xform->SetVector(kTranslationId, translation);
  const Vector origin{0.0, 0.0, 0.0, 1.0};
  xform->SetVector(kLocalPivotId, origin);
  xform->SetVector(kPreviousLocalPivotId, origin);
  xform->SetVector(kPivotOffsetId, origin);
  const Node* parent = GetParent();
  const Vector world = parent ? Apply(parent->GetWorldMatrix(), translation) : translation;
  xform->SetVector(kWorldPivotId, world);
  xform->SetVector(kPreviousWorldPivotId, world);
}

void Node::Translate(const Vector& offset) {
  DataContainer* xform = GetXFormAttributes();
  if (xform) xform->SetVector(kTranslationId, Sum(xform->GetVector(kTranslationId), offset));
}

// Changes only the target. UpdatePivotFromWorld has to follow, as it compares this value with the
// previous world pivot and works out the local pivot and offset.
void Node::MoveWorldPivot(const Vector& offset) {
  DataContainer* xform = GetXFormAttributes();
  if (xform) xform->SetVector(kWorldPivotId, Sum(xform->GetVector(kWorldPivotId), offset));
}

void Node::MultiplyScale(const Vector& factors) {
  DataContainer* xform = GetXFormAttributes();
  if (!xform) return;
  const Vector s = xform->GetVector(kScaleId);
  xform->SetVector(kScaleId, Vector{s.x * factors.x, s.y * factors.y, s.z * factors.z, s.w});
}

// The given angles are read in XYZ order whatever order the node has; the result is split in the
// node's own order. The turn is applied after the existing rotation, so it goes about the parent's
// axes.
void Node::RotateByAngles(const Vector& angles) {
  DataContainer* xform = GetXFormAttributes();
  if (!xform) return;
  const Transform t(*xform);
  const Matrix delta = Inverse(EulerMatrix(angles, kEulerXYZ));
  // Stored angles E give the rotation E^-1, so storing R^-1 * D turns the node by the
  // delta's Euler matrix on top of what it had.
  const Matrix stored = Product(Inverse(t.Rotation()), delta);
  Vector result = stored.GetEulerAngles(t.order);
  result.w = 0.0;
  xform->SetVector(kRotationId, result);
}

// Axis and centre are in world space. The pivot keeps its place pp in the parent's space while the
// node's origin o swings about the centre to moved; local pivot and translation are then solved so
// that both hold. With o and pp at x 1, the centre at 0, no pivot, offset or scaling and a half
// turn about z, moved is -1, the pivot becomes -2 and the translation 3: 3 - 2 - 2 = -1.
void Node::RotateAroundAxis(const Vector& axis, double angle, const Vector& centre) {
  DataContainer* xform = GetXFormAttributes();
  if (!xform) return;
  const Transform t(*xform);
  const Matrix rotation = t.Rotation();
  Matrix turn;
  turn.SetRotationAxis(axis, angle);
  Vector c = centre;
  if (const Node* parent = GetParent()) {
    c = Apply(parent->GetWorldMatrixInverse(), centre);
    turn.SetRotationAxisInFrame(parent->GetWorldRotationMatrixInverse(), axis, angle);
  }
  const Matrix turned = Product(turn, rotation);
  const Matrix kInverse = Inverse(t.Linear(turned));
  const Matrix local = t.Local(t.Linear(rotation), t.offset, t.pivot);
  const Vector pp = Apply(local, t.pivot);
  const Vector o = TranslationOf(local);
  const Vector moved = Sum(ApplyLinear(turn, Difference(o, c)), c);
  const Vector pivot = ApplyLinear(kInverse, Difference(pp, moved));
  Vector translation = Difference(Difference(pp, pivot), t.offset);
  translation.w = pp.w;
  // Stored angles describe the inverse of the rotation, so the inverse is what gets split into
  // angles.
  Vector angles = Inverse(turned).GetEulerAngles(t.order);
  angles.w = 0.0;
  xform->SetVector(kTranslationId, translation);
  xform->SetVector(kRotationId, angles);
  xform->SetVector(kLocalPivotId, Vector{pivot.x, pivot.y, pivot.z, t.pivot.w});
}

// Solved like RotateAroundAxis, with the pivot held in place, but the factors act along the node's
// own rotated axes. Doubling x about 0 with the origin at x 1 and no pivot gives moved 2, pivot
// -0.5 and translation 1.5.
void Node::ScaleAroundPoint(const Vector& factors, const Vector& centre) {
  DataContainer* xform = GetXFormAttributes();
  if (!xform) return;
  const Transform t(*xform);
  const Matrix rotation = t.Rotation();
  const Matrix f = Diagonal(factors.x, factors.y, factors.z);
  Vector c = centre;
  if (const Node* parent = GetParent()) c = Apply(parent->GetWorldMatrixInverse(), centre);
  // Diagonal matrices commute, so this equals the linear part for the multiplied scale that is
  // stored below.
  const Matrix k = Product(Product(Product(rotation, ShearMatrix(t.shear)), f), t.Scale());
  const Matrix kInverse = Inverse(k);
  const Matrix local = t.Local(t.Linear(rotation), t.offset, t.pivot);
  const Vector pp = Apply(local, t.pivot);
  const Vector o = TranslationOf(local);
  const Matrix along = Product(Product(rotation, f), Inverse(rotation));
  const Vector moved = Sum(ApplyLinear(along, Difference(o, c)), c);
  const Vector pivot = ApplyLinear(kInverse, Difference(pp, moved));
  Vector translation = Difference(Difference(pp, pivot), t.offset);
  translation.w = pp.w;
  const Vector& s = t.scale;
  xform->SetVector(kTranslationId, translation);
  xform->SetVector(kScaleId, Vector{s.x * factors.x, s.y * factors.y, s.z * factors.z, s.w});
  xform->SetVector(kLocalPivotId, Vector{pivot.x, pivot.y, pivot.z, t.pivot.w});
}

namespace {

void UpdateDocumentOf(const Node& node) {
  Document* document = node.GetDocument();
  if (ClassLibrary* library = document ? document->GetClassLibrary() : nullptr) library->Update();
}

}  // namespace

void Node::ResetXForm(Node* node, bool bake, bool translation, bool rotation, bool scale, bool shear,
                      HistoryCommand* command) {
  if (!node) return;
  // The snapshot must come before the first write, or it would hold the reset values.
  RecordSnapshot(command, node, u"Reset XForm");
  DataContainer* xform = node->GetXFormAttributes();
  if (xform) {
    const Transform t(*xform);
    Matrix T = Matrix::Identity();
    Matrix R = Matrix::Identity();
    Matrix H = Matrix::Identity();
    Matrix S = Matrix::Identity();
    const Vector zero{0.0, 0.0, 0.0, 0.0};
    if (translation) {
      T = Translation(t.translation);
      xform->SetVector(kTranslationId, zero);
    }
    if (rotation) {
      R = t.Rotation();
      xform->SetVector(kRotationId, zero);
      xform->SetInt32(kRotationOrderId, 0);
    }
    if (scale) {
      S = t.Scale();
      xform->SetVector(kScaleId, Vector{1.0, 1.0, 1.0, 0.0});
    }
    if (shear) {
      H = ShearMatrix(t.shear);
      xform->SetVector(kShearId, zero);
    }
    // Puts the reset part into the geometry in place of the transform. With only a scale of 2
    // reset, pivot x 1 and no offset, a point at x 2 is moved to 3, where the scale had shown it.
    if (bake) {
      const Matrix moved = Product(T, Product(Translation(t.offset), Translation(t.pivot)));
      const Matrix linear = Product(Product(R, H), S);
      node->TransformGeometry(Product(Product(moved, linear), Translation(Negated(t.pivot))));
    }
    // The pivot still matters while one of the components remains, so it is cleared only when all
    // four are reset.
    if (translation && rotation && scale && shear) {
      const Vector origin{0.0, 0.0, 0.0, 1.0};
      for (std::int32_t id : {kLocalPivotId, kPreviousLocalPivotId, kWorldPivotId, kPreviousWorldPivotId, kPivotOffsetId}) {
        xform->SetVector(id, origin);
      }
    }
  }
  node->SetChangeFlags(kChangeTransform | kChangeGeometry);
  UpdateDocumentOf(*node);
}

void Node::ResetPivot(HistoryCommand* command) {
  RecordSnapshot(command, this, u"Reset Pivot");
  ResetPivotTransform();
  SetChangeFlags(kChangeTransform);
  UpdateDocumentOf(*this);
}

void Node::CenterPivot(HistoryCommand* command) {
  RecordSnapshot(command, this, u"Center Pivot");
  // The cached bounds are in the node's own space: a minimum of (0, 0, 0) and a maximum of (4, 2,
  // 0) give (2, 1, 0), which the world matrix then carries out. Without valid bounds the pivot
  // goes to the node's origin.
  const BoundingBox b = GetCachedBounds();
  const Vector c = b.valid ? Vector{(b.minimum.x + b.maximum.x) / 2.0, (b.minimum.y + b.maximum.y) / 2.0,
                                    (b.minimum.z + b.maximum.z) / 2.0, b.minimum.w}
                           : Vector{0.0, 0.0, 0.0, 1.0};
  if (DataContainer* xform = GetXFormAttributes()) {
    xform->SetVector(kWorldPivotId, Apply(GetWorldMatrix(), c));
    UpdatePivotFromWorld();
  }
  SetChangeFlags(kChangeTransform);
  UpdateDocumentOf(*this);
}

}  // namespace QEL
