/*
 * Turns a fixed number or a drag distance into a value that fits the kind of the target attribute.
 * Both paths end in StoreNumber, which converts by kind and leaves non-numeric targets untouched;
 * bools are handled earlier, and just for fixed values.
 */
#include "library/data/CreationValue.h"

#include <cmath>
#include <limits>

#include "library/data/Data.h"

namespace QEL {

namespace {

// A drag can run far past what an Int32 holds; the cut-off saturates instead of wrapping.
std::int32_t TruncateToInt32(double value) {
  // Casting NaN or an out-of-range double to an integer is undefined, so these cases leave first.
  // The rest drops its fraction: 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

bool StoreNumber(Data& target, double value) {
  switch (target.GetKind()) {
    case DataKindInt32:
      target.SetInt32(TruncateToInt32(value));
      return true;
    case DataKindFloat32:
      target.SetFloat32(static_cast<float>(value));
      return true;
    case DataKindFloat64:
      target.SetFloat64(value);
      return true;
    default:
      return false;
  }
}

bool ReadNumber(const Data* data, double& value) {
  if (!data) return false;
  switch (data->GetKind()) {
    case DataKindInt32:
      value = data->GetInt32();
      return true;
    case DataKindFloat32:
      value = data->GetFloat32();
      return true;
    case DataKindFloat64:
      value = data->GetFloat64();
      return true;
    default:
      return false;
  }
}

}  // namespace

void CreationValue::Apply() const {
  if (!target) return;
  if (target->GetKind() == DataKindBool) {
    // Exactly 0.5 stores false.
    target->SetBool(value > 0.5);
    return;
  }
  StoreNumber(*target, value);
}

double CreationDragValue::ClampToLimits(double v) const {
  double limit = 0.0;
  if (ReadNumber(minimum, limit) && v < limit) v = limit;
  // Tested last, so the maximum wins when the two limits cross.
  if (ReadNumber(maximum, limit) && v > limit) v = limit;
  return v;
}

void CreationDragValue::Apply(double distance) const {
  if (!target) return;
  // With scale 2, offset 10 and upper 100, a drag of 50 gives 110, cut to 100; a maximum attribute
  // of 80 then lowers it to 80.
  double v = distance * scale + offset;
  if (v < lower) v = lower;
  if (v > upper) v = upper;
  StoreNumber(*target, ClampToLimits(v));
}

}  // namespace QEL
