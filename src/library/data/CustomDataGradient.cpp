/*
 * Samples a colour ramp: finds the two keys around a position, turns the distance between them
 * into a shaped weight, and mixes their colours in RGB or HSV. Sampling walks the keys in list
 * order and does not sort them, so they must already be ordered by position; SortGradientKeys
 * provides that order.
 */
#include "library/data/CustomDataGradient.h"

#include <cmath>
#include <new>
#include <numbers>

#include "library/core/MemoryStream.h"

namespace QEL {

namespace {

// The range of exp(u) - 1 for u from 0 to 1; dividing by it scales the exponential curves to 0..1.
constexpr double kEMinusOne = 1.718281828459045;

// Empty slots order after every key.
bool Before(const GradientKey* a, const GradientKey* b) {
  // Two empty slots compare as equal, which keeps the order strict; the sort's scans rely on that
  // to stop.
  if (!a) return false;
  if (!b) return true;
  return a->position < b->position;
}

void Swap(GradientKey** keys, std::int32_t a, std::int32_t b) {
  GradientKey* held = keys[a];
  keys[a] = keys[b];
  keys[b] = held;
}

float Mix(float a, float b, float s) { return (1.0f - s) * a + s * b; }

}  // namespace

bool GradientKey::Write(MemoryStream& stream) const {
  const bool ok = stream.WriteFloat64(position);
  return color.Write(stream) && ok;
}

bool GradientKey::Read(MemoryStream& stream) { return stream.ReadFloat64(position) && color.Read(stream); }

bool GradientKey::CopyFrom(const GradientKey& source) {
  position = source.position;
  color = source.color;
  return true;
}

CustomData* CustomDataGradient::Create() { return new (std::nothrow) CustomDataGradient; }

String CustomDataGradient::GetClassName() const { return u"CustomDataGradient"; }

bool CustomDataGradient::Write(MemoryStream& stream) const {
  bool ok = keys.Write(stream);
  ok = stream.WriteInt32(interpolation) && ok;
  return stream.WriteInt32(colorMode) && ok;
}

bool CustomDataGradient::Read(MemoryStream& stream) {
  return keys.Read(stream) && stream.ReadInt32(interpolation) && stream.ReadInt32(colorMode);
}

void CustomDataGradient::CopyFrom(const CustomData& source) {
  if (&source == this || source.GetClassId() != kClassId) return;
  const auto& other = static_cast<const CustomDataGradient&>(source);
  keys.CopyFrom(other.keys);
  interpolation = other.interpolation;
  colorMode = other.colorMode;
}

CustomData* CustomDataGradient::Clone() const {
  CustomData* copy = Create();
  if (copy) copy->CopyFrom(*this);
  return copy;
}

Color CustomDataGradient::GetColorAt(double x) const {
  // Empty slots are skipped: they carry no colour.
  const GradientKey* present[2] = {nullptr, nullptr};
  const GradientKey* first = nullptr;
  const GradientKey* last = nullptr;
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    if (!keys[i]) continue;
    if (!first) first = keys[i];
    last = keys[i];
  }
  if (!first) return Color{0.0, 0.0, 0.0, 1.0};
  // Outside the keys the end colours hold, without extrapolation.
  if (first == last || x <= first->position) return first->color;
  if (x >= last->position) return last->color;
  const GradientKey* lower = first;
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    const GradientKey* key = keys[i];
    if (!key || key == first) continue;
    // The first key beyond x closes the interval: with keys at 0, 0.4 and 1, x = 0.5 passes 0.4
    // and stops at 1, leaving 0.4 as the lower key.
    if (key->position > x) {
      present[0] = lower;
      present[1] = key;
      break;
    }
    lower = key;
  }
  // Reached when x is NaN, since no comparison with it succeeds.
  if (!present[1]) return last->color;
  const double span = present[1]->position - present[0]->position;
  // Keys 0.001 or less apart would make the division unstable; t = 0 then yields the lower key's
  // colour.
  const double t = std::fabs(span) > 0.001 ? (x - present[0]->position) / span : 0.0;
  return BlendColors(present[0]->color, present[1]->color, ShapeFactor(t));
}

// The curves run from 0 at t = 0 to 1 at t = 1. At t = 0.5 the cosine gives 0.5, kExponentialOut
// about 0.35 and kExponentialIn about 0.17.
double CustomDataGradient::ShapeFactor(double t) const {
  switch (interpolation) {
    case kCosine: return (1.0 - std::cos(std::numbers::pi * t)) / 2.0;
    case kExponentialOut: return 1.0 - (std::exp(1.0 - t * t) - 1.0) / kEMinusOne;
    case kExponentialIn: return (std::exp(t * t) - 1.0) / kEMinusOne;
    default: return t;
  }
}

Color CustomDataGradient::BlendColors(const Color& lower, const Color& upper, double s) const {
  const double alpha = (1.0 - s) * lower.alpha + s * upper.alpha;
  if (colorMode == kBlendRgb) {
    return Color{(1.0 - s) * lower.red + s * upper.red, (1.0 - s) * lower.green + s * upper.green,
                 (1.0 - s) * lower.blue + s * upper.blue, alpha};
  }
  // An unknown mode, which Read lets through, gives opaque black.
  if (colorMode != kBlendHsv) return Color{0.0, 0.0, 0.0, 1.0};
  const ColorHSV a = lower.GetHSV();
  const ColorHSV b = upper.GetHSV();
  const float weight = static_cast<float>(s);
  // Hue is an angle: blend along the shorter arc so that red to red never passes cyan.
  float turn = b.hue - a.hue;
  // From hue 350 to 10 the turn is -340, corrected to 20; half way that gives 360, which the wrap
  // below brings to 0.
  if (turn > 180.0f) turn -= 360.0f;
  if (turn < -180.0f) turn += 360.0f;
  ColorHSV mixed;
  mixed.hue = a.hue + weight * turn;
  if (mixed.hue < 0.0f) mixed.hue += 360.0f;
  if (mixed.hue >= 360.0f) mixed.hue -= 360.0f;
  mixed.saturation = Mix(a.saturation, b.saturation, weight);
  mixed.value = Mix(a.value, b.value, weight);
  Color result;
  result.SetFromHSV(mixed);
  result.alpha = alpha;
  return result;
}

// Null is refused first because the list would match it with an empty slot and remove that.
bool CustomDataGradient::RemoveKey(GradientKey* key) { return key && keys.Remove(key); }

// Quicksort with a median-of-three pivot for ranges of 11 keys or more, recursing into the left
// part and looping on the right; a closing insertion sort orders the short ranges left over.
void SortGradientKeys(GradientKey** keys, std::int32_t first, std::int32_t last) {
  const std::int32_t start = first;
  const std::int32_t end = last;
  while (last - first >= 10) {
    const std::int32_t middle = first + (last - first) / 2;
    if (Before(keys[middle], keys[first])) Swap(keys, middle, first);
    if (Before(keys[last], keys[first])) Swap(keys, last, first);
    if (Before(keys[last], keys[middle])) Swap(keys, last, middle);
    Swap(keys, middle, last - 1);
    // The three swaps leave keys[first] not after the pivot and keys[last] not before it. With the
    // pivot parked at last - 1, both scans below stop inside the range without an index test.
    const GradientKey* pivot = keys[last - 1];
    std::int32_t i = first;
    std::int32_t j = last - 1;
    for (;;) {
      while (Before(keys[++i], pivot)) {
      }
      while (Before(pivot, keys[--j])) {
      }
      if (i >= j) break;
      Swap(keys, i, j);
    }
    // Puts the pivot in its final place, so neither part includes it.
    Swap(keys, i, last - 1);
    SortGradientKeys(keys, first, i - 1);
    first = i + 1;
  }
  // Keys are already near their places here, so the shifts stay short.
  for (std::int32_t i = start + 1; i <= end; ++i) {
    GradientKey* key = keys[i];
    std::int32_t j = i - 1;
    for (; j >= start && Before(key, keys[j]); --j) keys[j + 1] = keys[j];
    keys[j + 1] = key;
  }
}

}  // namespace QEL
