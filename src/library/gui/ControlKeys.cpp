// The animation keys of a control's bound values: component -1 works on whole values, a
// component on the value's track of that index.
#include <cmath>

#include "library/core/ProgramServices.h"
#include "library/data/AnimationTrack.h"
#include "library/data/Data.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/Control.h"
#include "library/gui/DrawContext.h"

namespace QEL {

namespace {

// Frames this far from zero hold no key: the sentinels of the key queries.
bool IsKeyFrame(std::int32_t frame) { return frame != Control::kNoNextKey && frame != Control::kNoPreviousKey; }

// Without a current document the frame reads as 0, so callers need no check of their own.
std::int32_t CurrentFrame() {
  Document* document = Services().GetCurrentDocument();
  return document ? document->GetCurrentFrame() : 0;
}

// Null for a missing value, a negative component or one past the last track. The whole-value
// marker -1 therefore finds no track here, and callers branch on it before asking.
AnimationTrack* TrackOf(const Data* value, std::int32_t component) {
  if (!value || component < 0 || component >= value->GetTrackCount()) return nullptr;
  return value->GetTrack(component);
}

// The null argument drops the index of the key, since only its existence matters here.
bool TrackHasKeyAt(const AnimationTrack& track, std::int32_t frame) { return track.FindKey(frame, nullptr); }

// The number a track drives, as the key stores it; a value that is not a number reads as 0.
double TargetValue(const AnimationTrack& track) {
  const void* target = track.GetTarget();
  if (!target) return 0.0;
  double value = 0.0;
  switch (track.GetType()) {
    case AnimationTrack::ValueBool:
      // A bool target is read as one byte, and any nonzero byte becomes exactly 1.0.
      value = *static_cast<const std::uint8_t*>(target) ? 1.0 : 0.0;
      break;
    case AnimationTrack::ValueInt32:
      value = *static_cast<const std::int32_t*>(target);
      break;
    case AnimationTrack::ValueInt64:
      // Doubles hold whole numbers exactly only up to 2^53, so a larger 64-bit value may be
      // rounded in its key.
      value = static_cast<double>(*static_cast<const std::int64_t*>(target));
      break;
    case AnimationTrack::ValueFloat32:
      value = *static_cast<const float*>(target);
      break;
    case AnimationTrack::ValueFloat64:
      value = *static_cast<const double*>(target);
      break;
    default:
      break;
  }
  // NaN is turned into 0, but an infinite value passes through unchanged.
  return std::isnan(value) ? 0.0 : value;
}

}  // namespace

// Each value scores 0 when it cannot be animated, 1 when it can but has no keys, 2 when it has
// keys elsewhere and 3 when one lies on the current frame. The highest score wins: an unkeyed
// value beside one keyed at this frame gives 3.
std::int32_t Control::GetKeyState() {
  const std::int32_t frame = CurrentFrame();
  std::int32_t state = 0;
  for (std::int32_t i = 0; i < valueCount; ++i) {
    Data* value = values[i];
    if (!value) continue;
    std::int32_t valueState = 0;
    if (component < 0) {
      if (value->IsAnimatable()) {
        valueState = 1;
        if (value->IsAnimated()) valueState = value->HasKeyAt(frame) ? 3 : 2;
      }
    } else if (const AnimationTrack* track = TrackOf(value, component)) {
      valueState = 1;
      if (track->GetKeyCount() > 0) valueState = TrackHasKeyAt(*track, frame) ? 3 : 2;
    }
    if (valueState > state) state = valueState;
  }
  return state;
}

std::uint32_t Control::GetKeyStateColor() {
  static constexpr std::int32_t kKeys[] = {0x1600, 0x1700, 0x1710, 0x1720};
  const std::int32_t state = GetKeyState();
  // The state indexes the table directly, so state 2 picks 0x1710; the range test falls back to
  // the first entry.
  return GetColorSchemeColorRef(kKeys[state >= 0 && state < 4 ? state : 0]);
}

// Only the first bound value answers, unlike GetKeyState, which looks through all of them.
bool Control::IsAnimatable(std::int32_t part) {
  const Data* value = GetData(0);
  if (!value) return false;
  return part < 0 ? value->IsAnimatable() : TrackOf(value, part) != nullptr;
}

bool Control::HasKeyAt(std::int32_t frame, std::int32_t part) {
  const Data* value = GetData(0);
  if (!value) return false;
  if (part < 0) return value->HasKeyAt(frame);
  const AnimationTrack* track = TrackOf(value, part);
  return track && TrackHasKeyAt(*track, frame);
}

// A missing value or track yields the sentinel, which HasNextKey then reads as no key.
std::int32_t Control::GetNextKeyFrame(std::int32_t frame, std::int32_t part) {
  const Data* value = GetData(0);
  if (!value) return kNoNextKey;
  if (part < 0) return value->GetNextKeyFrame(frame);
  const AnimationTrack* track = TrackOf(value, part);
  return track ? track->GetNextKeyFrame(frame) : kNoNextKey;
}

std::int32_t Control::GetPreviousKeyFrame(std::int32_t frame, std::int32_t part) {
  const Data* value = GetData(0);
  if (!value) return kNoPreviousKey;
  if (part < 0) return value->GetPreviousKeyFrame(frame);
  const AnimationTrack* track = TrackOf(value, part);
  return track ? track->GetPreviousKeyFrame(frame) : kNoPreviousKey;
}

bool Control::HasNextKey(std::int32_t frame, std::int32_t part) { return IsKeyFrame(GetNextKeyFrame(frame, part)); }

bool Control::HasPreviousKey(std::int32_t frame, std::int32_t part) {
  return IsKeyFrame(GetPreviousKeyFrame(frame, part));
}

// For whole values every bound value gets a key. For a component only the first bound value that
// has such a track gets one, and the loop ends there.
void Control::SetKey(std::int32_t frame, std::int32_t part) {
  if (part < 0) {
    for (std::int32_t i = 0; i < valueCount; ++i) {
      if (values[i]) values[i]->AddKey(frame, false);
    }
    return;
  }
  for (std::int32_t i = 0; i < valueCount; ++i) {
    AnimationTrack* track = TrackOf(values[i], part);
    if (!track) continue;
    AnimationKey key;
    // The key takes the value the target holds at this moment, whichever frame it is stored under.
    key.value = TargetValue(*track);
    key.frame = frame;
    key.inDx = key.outDx = 1.0;
    key.inDy = key.outDy = 0.0;
    key.flags = AnimationKey::kFlagSmooth | AnimationKey::kFlagNew;
    track->SetKey(key);
    return;
  }
}

void Control::DeleteKey(std::int32_t frame, std::int32_t part) {
  if (part < 0) {
    for (std::int32_t i = 0; i < valueCount; ++i) {
      if (values[i]) values[i]->DeleteKey(frame);
    }
    return;
  }
  for (std::int32_t i = 0; i < valueCount; ++i) {
    AnimationTrack* track = TrackOf(values[i], part);
    if (!track) continue;
    const std::int32_t count = track->GetKeyCount();
    // This shortcut relies on keys sorted by frame. With keys at 10, 20 and 30, frame 40 returns
    // at once, while 15 is searched for and matches nothing.
    if (count == 0 || frame < track->GetKey(0).frame || frame > track->GetKey(count - 1).frame) return;
    // Runs backwards because removing a key shifts those after it; going down, the indexes still
    // to visit stay valid. It does not stop at a match, so several keys on one frame all go.
    for (std::int32_t k = count - 1; k >= 0; --k) {
      if (track->GetKey(k).frame == frame) track->RemoveKey(k);
    }
    return;
  }
}

void Control::SelectAnimation(std::int32_t part) {
  Data* value = GetData(0);
  if (!value) return;
  if (part < 0) {
    value->Select();
  } else if (AnimationTrack* track = TrackOf(value, part)) {
    // Adds the selected bit and keeps the track's other flags.
    track->SetFlags(track->GetFlags() | AnimationTrack::kFlagSelected);
  }
}

}  // namespace QEL
