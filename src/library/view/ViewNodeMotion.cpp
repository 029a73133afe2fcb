/*
 * Moves and turns a node from values read once into its parent's space. The constructor fills
 * these values through Read, and a successful turn reads them again, which lets PlaceBefore use
 * the new direction right after it. Translations do not refresh them. Callers finish a series of
 * moves with Announce, which flags the transform and updates the document.
 */
#include "library/view/ViewNodeMotion.h"

#include <cmath>

#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/nodes/Node.h"
#include "library/view/ViewVectors.h"

namespace QEL {

NodeMotion::NodeMotion(Node& node) : node(node) { Read(); }

void NodeMotion::Read() {
  toParent = node.GetParentWorldMatrixInverse();
  // Direction and up are not normalised: under a parent scaled by 2, a unit world direction gets
  // length 0.5, so a depth of 100 spans 50 parent units and Target still hits the world target.
  direction = ToParent(node.GetViewDirection());
  up = ToParent(node.GetViewUp());
  const Vector world = node.GetWorldPosition();
  position = ToParent(Vector{world.x, world.y, world.z, 1.0});
  position.w = world.w;
  depth = node.GetViewDepth();
}

Vector NodeMotion::ToParent(const Vector& world) const { return ViewTransformed(toParent, world); }

Vector NodeMotion::Target() const { return ViewSum(position, ViewScaled(direction, depth)); }

bool NodeMotion::Translate(const Vector& offset) {
  DataContainer* xform = node.GetXFormAttributes();
  if (!xform || !IsFiniteVector(offset) || !IsFiniteVector(ViewSum(xform->GetVector(Node::kTranslationId), offset))) {
    return false;
  }
  node.Translate(offset);
  return true;
}

// Whether the view survives shows only in the recomputed matrices, so the angles are written
// first, then tested, and on failure put back with the matrices recomputed again. The values read
// earlier then still fit the node.
bool NodeMotion::SetRotationFrom(const Matrix& local) {
  DataContainer* xform = node.GetXFormAttributes();
  if (!xform) return false;
  Vector angles = local.GetEulerAnglesOrthonormal(node.GetRotationOrder());
  if (!IsFiniteVector(angles)) return false;
  angles.w = 0.0;
  const Vector previous = xform->GetVector(Node::kRotationId);
  xform->SetVector(Node::kRotationId, angles);
  node.UpdateLocalMatrices();
  node.UpdateWorldMatrices();
  if (!SpansView(node.GetViewDirection(), node.GetViewUp())) {
    xform->SetVector(Node::kRotationId, previous);
    node.UpdateLocalMatrices();
    node.UpdateWorldMatrices();
    return false;
  }
  Read();
  return true;
}

namespace {

// The local rotation, identity where the node has none stored.
Matrix LocalRotation(const Node& node) {
  const DataContainer* xform = node.GetXFormAttributes();
  return xform && xform->Find(Node::kLocalRotationId) ? xform->GetMatrix(Node::kLocalRotationId) : Matrix::Identity();
}

}  // namespace

bool NodeMotion::TurnLocal(const Matrix& turn) { return SetRotationFrom(ViewProduct(turn, LocalRotation(node))); }

bool NodeMotion::TurnOwnAxes(const Matrix& turn) { return SetRotationFrom(ViewProduct(LocalRotation(node), turn)); }

// With target (0, 0, 100), depth 100 and a direction turned to (1, 0, 0), the translation becomes
// (-100, 0, 100). Matrices are not recomputed here.
bool NodeMotion::PlaceBefore(const Vector& target) {
  DataContainer* xform = node.GetXFormAttributes();
  Vector translation = ViewSum(target, ViewScaled(direction, -depth));
  translation.w = position.w;
  if (!xform || !IsFiniteVector(translation)) return false;
  xform->SetVector(Node::kTranslationId, translation);
  return true;
}

void NodeMotion::Announce(Node& node) {
  node.SetChangeFlags(Node::kChangeTransform);
  Document* document = node.GetDocument();
  if (ClassLibrary* library = document ? document->GetClassLibrary() : nullptr) library->Update();
}

}  // namespace QEL
