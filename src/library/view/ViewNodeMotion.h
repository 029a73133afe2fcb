#pragma once
// A Camera or Spotlight node as a view moves it. The node's own values (translation and
// rotation) live in its parent's space, so every world direction and point the view works
// with is carried into that space first: a camera under a moved or turned parent then goes
// where the view shows it going. A move whose result is not finite, or that would leave the
// node without a usable view direction and up vector, keeps the node as it was.
#include "library/core/Matrix.h"
#include "library/core/Vector.h"

namespace QEL {

class Node;

class NodeMotion {
 public:
  // Reads the node's world values as they are now.
  explicit NodeMotion(Node& node);

  Node& node;
  // The parent's inverse world matrix (identity at the top).
  Matrix toParent;
  // World direction, up and position in the parent's space.
  Vector direction;
  Vector up;
  Vector position;
  // The distance of the node's target in front of it.
  double depth = 0.0;

  // A world vector (w 0) or point (w 1) in the parent's space.
  Vector ToParent(const Vector& world) const;
  // The point depth ahead of the node, in the parent's space.
  Vector Target() const;
  // Adds a parent-space offset to the translation.
  bool Translate(const Vector& offset);
  // Rotation := the angles of turn x local rotation (0x1B20), then the node's matrices and
  // the values above recomputed.
  bool TurnLocal(const Matrix& turn);
  // As TurnLocal with local rotation x turn: a turn about the node's own axes.
  bool TurnOwnAxes(const Matrix& turn);
  // Translation := target - direction x depth in the parent's space, w of the position:
  // after a turn the node looks at the target again from the same distance.
  bool PlaceBefore(const Vector& target);
  // Change flag 4 and an update of the node's document.
  static void Announce(Node& node);

 private:
  void Read();
  bool SetRotationFrom(const Matrix& local);
};

}  // namespace QEL
