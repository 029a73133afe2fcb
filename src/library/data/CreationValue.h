#pragma once
// The creation tool's value mappers: a fixed value, or one measured by the drag, stored into
// an attribute of the object being made, in the attribute's own kind.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class Data;

struct CreationValue {
  Data* target = nullptr;
  double value = 0.0;

  // Bool, Int32, Float32 and Float64 targets take the value; other kinds are left alone.
  void Apply() const;
};

struct CreationDragValue {
  Data* target = nullptr;
  // Optional limits of the attribute; only numeric ones take part.
  Data* minimum = nullptr;
  Data* maximum = nullptr;
  double offset = 0.0;
  double scale = 1.0;
  double lower = 0.0;
  double upper = 0.0;
  // How the tool measures the drag: 0 its length, 1 and 2 one screen component each.
  std::int32_t dragKind = 0;
  // Values of equal phase are dragged together; the tool moves to the next phase at the next
  // button release.
  std::int32_t phase = 0;
  // Read on the first value of a phase: its drag is measured from where the previous phase
  // ended instead of from the creation point.
  bool reanchor = false;
  // The name of the step the tool lists, read on the first value of a phase; a value that
  // continues the step of the one before has an empty label.
  String label;

  // distance × scale + offset within lower..upper and the limits; numeric targets only.
  void Apply(double distance) const;
  double ClampToLimits(double v) const;
};

}  // namespace QEL
