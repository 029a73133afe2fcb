/*
 * Stores, edits, serialises and evaluates the keys that animate one number. SetKey keeps the keys
 * in frame order and refreshes the handles through UpdateKeyTangents; Evaluate relies on that
 * order and solves the curve the handles shape. Apply clamps the result and writes it through an
 * untyped pointer, with the value type deciding how the memory is accessed, and AddKeyFromTarget
 * reads the same memory to make a key. The pointer is not part of the stored record, so a track
 * that was read needs SetTarget before Apply has an effect.
 */
#include "library/data/AnimationTrack.h"

#include <cmath>
#include <cstring>

#include "library/core/MemoryStream.h"
#include "library/core/Solvers.h"
#include "library/data/DocumentInterface.h"

namespace QEL {

namespace {

// Bytes of one key in the record: the in-memory layout, padding written as zero.
constexpr std::int64_t kKeyBytes = 56;

double Length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

}  // namespace

AnimationTrack::AnimationTrack() : name(u"Unknown") {}

// The target is borrowed: the track never frees it, so it must stay valid while Apply or
// AddKeyFromTarget may run. A bool track starts with the step flag, so it switches at its keys
// instead of following a curve.
AnimationTrack::AnimationTrack(String trackName, std::int32_t valueType, void* trackTarget, const Color& trackColour,
                               double trackMinimum, double trackMaximum)
    : type(valueType),
      name(static_cast<String&&>(trackName)),
      colour(trackColour),
      minimum(trackMinimum),
      maximum(trackMaximum),
      target(trackTarget),
      flags(valueType == ValueBool ? kFlagStep : 0) {}

AnimationTrack* AnimationTrack::Clone() const {
  auto* copy = new (std::nothrow) AnimationTrack;
  if (!copy) return nullptr;
  if (!copy->CopyFrom(*this)) {
    delete copy;
    return nullptr;
  }
  // CopyFrom leaves the target alone, so it is set here; the clone drives the same number as its
  // source.
  copy->target = target;
  return copy;
}

bool AnimationTrack::CopyFrom(const AnimationTrack& source) {
  // Without this test a self-copy would clear the very keys it is about to read.
  if (&source == this) return true;
  keys.Clear();
  if (source.keys.GetCount() > 0) {
    // A failure here leaves this track without keys but with its old type, name, limits and flags.
    if (!keys.Reserve(source.keys.GetCapacity())) return false;
    for (std::int32_t i = 0; i < source.keys.GetCount(); ++i) keys.Add(source.keys[i]);
  }
  type = source.type;
  name = source.name;
  colour = source.colour;
  minimum = source.minimum;
  maximum = source.maximum;
  flags = source.flags;
  if (type == ValueBool) flags |= kFlagStep;
  return true;
}

bool AnimationTrack::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(type);
  // The call stands left of the && so that a field is still written after an earlier one failed,
  // while ok remembers the failure.
  ok = name.Write(stream) && ok;
  ok = colour.Write(stream) && ok;
  ok = stream.WriteFloat64(minimum) && ok;
  ok = stream.WriteFloat64(maximum) && ok;
  ok = stream.WriteInt32(flags) && ok;
  ok = stream.WriteInt32(keys.GetCapacity()) && ok;
  ok = stream.WriteInt32(keys.GetCount()) && ok;
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    // The padding is cleared in a copy, since the track is const here and equal keys should give
    // equal bytes.
    AnimationKey key = keys[i];
    key.padding0 = 0;
    key.padding1 = 0;
    stream.Write(&key, kKeyBytes);
  }
  return ok;
}

bool AnimationTrack::Read(MemoryStream& stream) {
  keys.Clear();
  std::int32_t capacity = 0;
  std::int32_t count = 0;
  // The colour, limits, flags and key counts follow the name in one piece: a scene holds a
  // million tracks, and one read in place of ten is most of a track's reading.
  std::uint8_t tail[4 * 8 + 2 * 8 + 3 * 4];
  if (!stream.ReadInt32(type) || !name.Read(stream) || !stream.Read(tail, sizeof tail)) return false;
  // The offsets follow the order in which Write puts the fields: 32 bytes of colour, 16 of limits,
  // then three 4-byte integers, 60 in all. The byte buffer has no promised alignment, hence the
  // copies.
  std::memcpy(&colour.red, tail, 8);
  std::memcpy(&colour.green, tail + 8, 8);
  std::memcpy(&colour.blue, tail + 16, 8);
  std::memcpy(&colour.alpha, tail + 24, 8);
  std::memcpy(&minimum, tail + 32, 8);
  std::memcpy(&maximum, tail + 40, 8);
  std::memcpy(&flags, tail + 48, 4);
  std::memcpy(&capacity, tail + 52, 4);
  std::memcpy(&count, tail + 56, 4);
  // Checked before anything is reserved, so a bad count cannot cause a large allocation. A refusal
  // leaves the keys empty, but the other fields have already been replaced.
  if (count < 0 || count > capacity || count > kMaxKeys || count * kKeyBytes > stream.GetRemaining()) return false;
  // The stored capacity is kept when it is modest, so that a record reads back as written;
  // a larger one is not trusted with an allocation.
  const std::int32_t room = capacity <= 2 * count || capacity <= ArrayGrowth::kMinimum ? capacity : count;
  // With 10 keys, a stored capacity of 20 is reserved as it is, while one of 64 comes down to 10.
  if (room > 0 && !keys.Reserve(room)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    AnimationKey key;
    stream.Read(&key, kKeyBytes);
    keys.Add(key);
  }
  return true;
}

AnimationKey AnimationTrack::GetKey(std::int32_t index) const {
  if (index < 0 || index >= keys.GetCount()) return AnimationKey{};
  return keys[index];
}

bool AnimationTrack::InsertKey(std::int32_t index, const AnimationKey& key) {
  // Adding at the end first means that a failure to grow leaves the existing keys unmoved.
  if (!keys.Add(key)) return false;
  const std::int32_t last = keys.GetCount() - 1;
  if (index >= last) return true;
  // Runs from the end downwards so that each key is copied before its place is overwritten.
  for (std::int32_t i = last; i > index; --i) keys[i] = keys[i - 1];
  keys[index] = key;
  return true;
}

std::int32_t AnimationTrack::SetKey(const AnimationKey& key) {
  const std::int32_t count = keys.GetCount();
  std::int32_t index = count;
  for (std::int32_t i = 0; i < count; ++i) {
    if (keys[i].frame == key.frame) {
      keys[i] = key;
      // A match is coded as a negative number to tell it from an insertion: a match at 0 gives -1
      // and one at 3 gives -4, which -1 - index turns back into 0 and 3.
      index = -1 - i;
      break;
    }
    if (keys[i].frame > key.frame) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    index = -1 - index;
  } else if (!InsertKey(index, key)) {
    return -1;
  }
  // The neighbours' handles depend on this key too. At either end one of these indices lies
  // outside the keys, and UpdateKeyTangents ignores it.
  UpdateKeyTangents(index, true, true);
  UpdateKeyTangents(index - 1, true, true);
  UpdateKeyTangents(index + 1, true, true);
  return index;
}

void AnimationTrack::RemoveKey(std::int32_t index) { keys.RemoveAt(index); }

void AnimationTrack::ClearKeys() {
  keys.Clear();
  keys.Reserve(ArrayGrowth::kMinimum);
}

double AnimationTrack::ReadTarget() const {
  if (!target) return 0.0;
  switch (type) {
    case ValueBool:
      return *static_cast<const std::uint8_t*>(target) ? 1.0 : 0.0;
    case ValueInt32:
      return *static_cast<const std::int32_t*>(target);
    case ValueInt64:
      // A double holds whole numbers exactly only up to 2^53, so larger values may be rounded.
      return static_cast<double>(*static_cast<const std::int64_t*>(target));
    case ValueFloat32:
      return *static_cast<const float*>(target);
    case ValueFloat64:
      return *static_cast<const double*>(target);
    default:
      return 0.0;
  }
}

bool AnimationTrack::AddKeyFromTarget(Document* document, std::int32_t frame, bool append) {
  AnimationKey key;
  key.value = ReadTarget();
  key.frame = frame;
  key.flags = AnimationKey::kFlagSmooth | AnimationKey::kFlagNew;
  if (keys.GetCount() == 0 && document) document->SetKeysAdded(true);
  // Appending skips the search and the handle update: the caller must add frames in rising order,
  // and the key keeps its default handles until UpdateKeyTangents is called.
  if (append) return keys.Add(key);
  return SetKey(key) >= 0;
}

bool AnimationTrack::FindKey(std::int32_t frame, AnimationKey* found) const {
  const std::int32_t count = keys.GetCount();
  if (count == 0 || frame < keys[0].frame || frame > keys[count - 1].frame) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (keys[i].frame != frame) continue;
    if (found) *found = keys[i];
    return true;
  }
  return false;
}

std::int32_t AnimationTrack::GetPreviousKeyFrame(std::int32_t frame) const {
  std::int32_t result = kNoPreviousKey;
  // Stops at the first key at or after the frame, so a key on the frame itself is not its own
  // predecessor.
  for (std::int32_t i = 0; i < keys.GetCount() && keys[i].frame < frame; ++i) result = keys[i].frame;
  return result;
}

std::int32_t AnimationTrack::GetNextKeyFrame(std::int32_t frame) const {
  for (std::int32_t i = 0; i < keys.GetCount(); ++i) {
    if (keys[i].frame > frame) return keys[i].frame;
  }
  return kNoNextKey;
}

double AnimationTrack::Evaluate(double x) const {
  const std::int32_t count = keys.GetCount();
  if (count == 0) return 0.0;
  if (x <= keys[0].frame) return keys[0].value;
  if (x >= keys[count - 1].frame) return keys[count - 1].value;
  // The tests above leave x strictly between the first and last key, so with sorted keys the
  // search ends at a valid n where previous.frame < x <= next.frame.
  std::int32_t n = 1;
  while (n < count && x > keys[n].frame) ++n;
  const AnimationKey& next = keys[n];
  const AnimationKey& previous = keys[n - 1];
  const double span = static_cast<double>(next.frame) - previous.frame;
  if (std::fabs(span) < 1e-14) return previous.value;
  const double e = (x - previous.frame) / span;
  const bool step = (flags & kFlagStep) != 0;
  // A position on the next key, where e is 1, already belongs to that key. With step keys at
  // frames 10 and 20 and a later one, 19 gives the value of key 10 and 20 that of key 20.
  if (e < 0.9999999) {
    if (step || (previous.flags & AnimationKey::kFlagHold)) return previous.value;
  } else if (step || (next.flags & AnimationKey::kFlagHold)) {
    return next.value;
  }
  double l = previous.outDx;
  double v = previous.outDy;
  double m = next.inDx;
  double w = next.inDy;
  const double reach = std::fabs(l) + std::fabs(m);
  // Long handles are shortened to four spans in total, keeping their directions. For a span of 10
  // with l = 30 and m = -30, the reach of 60 exceeds 40, so both shrink by 2/3 to 20 and -20.
  if (reach > 4.0 * std::fabs(span)) {
    const double scale = 4.0 * std::fabs(span) / reach;
    l *= scale;
    v *= scale;
    m *= scale;
    w *= scale;
  }
  // The curve gives frame and value as cubics in t, so the t whose frame equals x must be found
  // first; coefficients run from t cubed down to the constant. The in handle points backwards,
  // hence the sign of m. For frames 10 and 20 with l = 10, m = -10 and x = 15 they are 0, 0, 10
  // and -5, so t is 0.5.
  const double coefficients[4] = {l - m - 2.0 * span, m - 2.0 * l + 3.0 * span, l, previous.frame - x};
  double roots[3];
  const std::int32_t rootCount = SolveCubic(coefficients, roots);
  // The linear fraction stands in when no root lies between 0 and 1.
  double t = e;
  for (std::int32_t i = 0; i < rootCount; ++i) {
    if (roots[i] >= 0.0 && roots[i] <= 1.0) {
      t = roots[i];
      break;
    }
  }
  const double h = next.value - previous.value;
  // The same cubic for the value: it gives previous.value at t = 0 and next.value at t = 1.
  return previous.value + v * t + (3.0 * h - 2.0 * v + w) * t * t + (v - w - 2.0 * h) * t * t * t;
}

void AnimationTrack::Apply(double frame) const {
  if (keys.GetCount() == 0 || !target) return;
  double value = Evaluate(frame);
  if (value < minimum) {
    value = minimum;
  } else if (value > maximum) {
    value = maximum;
  }
  // Integers lose their fraction towards zero, so 2.9 becomes 2 and -2.9 becomes -2; a bool turns
  // on only above 0.5. The limits must fit the target's type.
  switch (type) {
    case ValueBool:
      *static_cast<std::uint8_t*>(target) = value > 0.5 ? 1 : 0;
      break;
    case ValueInt32:
      *static_cast<std::int32_t*>(target) = static_cast<std::int32_t>(std::trunc(value));
      break;
    case ValueInt64:
      *static_cast<std::int64_t*>(target) = static_cast<std::int64_t>(std::trunc(value));
      break;
    case ValueFloat32:
      *static_cast<float*>(target) = static_cast<float>(value);
      break;
    case ValueFloat64:
      *static_cast<double*>(target) = value;
      break;
    default:
      break;
  }
}

// Works out both handles from the neighbouring keys and stores only the sides asked for. A side
// without a neighbour gets the default handle (1, 0).
void AnimationTrack::UpdateKeyTangents(std::int32_t index, bool in, bool out) {
  const std::int32_t count = keys.GetCount();
  if (index < 0 || index >= count) return;
  AnimationKey& key = keys[index];
  const AnimationKey* previous = index > 0 ? &keys[index - 1] : nullptr;
  const AnimationKey* next = index + 1 < count ? &keys[index + 1] : nullptr;
  const bool smooth = (key.flags & AnimationKey::kFlagSmooth) != 0;
  double inDx = 1.0, inDy = 0.0, outDx = 1.0, outDy = 0.0;
  if (previous && next) {
    if (smooth) {
      // A smooth key between two others takes the direction of the line joining its neighbours,
      // and both handles get the distance to the nearer one. For keys (0, 0), (10, 0) and (40, 0)
      // the middle handles are (-10, 0) and (10, 0).
      const double dx = static_cast<double>(previous->frame) - next->frame;
      const double dy = previous->value - next->value;
      const double norm = Length(dx, dy);
      const double toPrevious = Length(static_cast<double>(key.frame) - previous->frame, key.value - previous->value);
      const double toNext = Length(static_cast<double>(key.frame) - next->frame, key.value - next->value);
      const double reach = toPrevious < toNext ? toPrevious : toNext;
      const double ux = norm > 0.0 ? dx / norm : 0.0;
      const double uy = norm > 0.0 ? dy / norm : 0.0;
      inDx = reach * ux;
      inDy = reach * uy;
      outDx = -reach * ux;
      outDy = -reach * uy;
    } else {
      // These handles reach right to the neighbours; when both ends of a span are made so, the
      // square and cubic terms in Evaluate cancel and the curve is a straight line.
      inDx = static_cast<double>(previous->frame) - key.frame;
      inDy = previous->value - key.value;
      outDx = static_cast<double>(next->frame) - key.frame;
      outDy = next->value - key.value;
    }
  } else if (previous) {
    inDx = static_cast<double>(previous->frame) - key.frame;
    inDy = smooth ? 0.0 : previous->value - key.value;
  } else if (next) {
    outDx = static_cast<double>(next->frame) - key.frame;
    outDy = smooth ? 0.0 : next->value - key.value;
  }
  // Applied last so that it overrides the slopes chosen above; the lengths along the frame axis
  // stay.
  if (key.flags & AnimationKey::kFlagFlat) {
    inDy = 0.0;
    outDy = 0.0;
  }
  if (in) {
    key.inDx = inDx;
    key.inDy = inDy;
  }
  if (out) {
    key.outDx = outDx;
    key.outDy = outDy;
  }
}

}  // namespace QEL
