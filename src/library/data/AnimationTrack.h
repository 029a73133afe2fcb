#pragma once
// The keyframe track of one scalar component of an attribute value: keys sorted by frame,
// cubic curves in the (frame, value) plane between them, and the number the track drives.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Color.h"
#include "library/core/String.h"

namespace QEL {

class Document;
class MemoryStream;

// 56 bytes, written byte for byte in track records.
struct AnimationKey {
  static constexpr std::int32_t kFlagFlat = 0x01;
  static constexpr std::int32_t kFlagSmooth = 0x04;
  static constexpr std::int32_t kFlagNew = 0x08;
  static constexpr std::int32_t kFlagHold = 0x10;

  double value = 0.0;
  std::int32_t frame = 0;
  std::int32_t padding0 = 0;
  double inDx = 1.0;
  double outDx = 1.0;
  double inDy = 0.0;
  double outDy = 0.0;
  std::int32_t flags = 0;
  std::int32_t padding1 = 0;
};
static_assert(sizeof(AnimationKey) == 56);

class AnimationTrack {
 public:
  enum ValueType : std::int32_t {
    ValueNone = 0,
    ValueBool = 1,
    ValueInt32 = 2,
    ValueInt64 = 3,
    ValueFloat32 = 4,
    ValueFloat64 = 5,
  };
  static constexpr std::int32_t kFlagSelected = 0x10;
  static constexpr std::int32_t kFlagCurrent = 0x20;
  static constexpr std::int32_t kFlagStep = 0x40;
  static constexpr std::int32_t kNoPreviousKey = -100000000;
  static constexpr std::int32_t kNoNextKey = 100000000;
  // A key array record may not ask for more keys than this.
  static constexpr std::int32_t kMaxKeys = 1 << 24;

  // Type 0, name "Unknown": what the record reader fills.
  AnimationTrack();
  AnimationTrack(String name, std::int32_t type, void* target, const Color& colour, double minimum, double maximum);
  AnimationTrack(const AnimationTrack&) = delete;
  AnimationTrack& operator=(const AnimationTrack&) = delete;
  ~AnimationTrack() = default;

  // Null when it cannot be allocated.
  AnimationTrack* Clone() const;
  bool CopyFrom(const AnimationTrack& source);

  bool Write(MemoryStream& stream) const;
  // Refuses a key count that is negative, above the capacity or beyond the bytes present.
  bool Read(MemoryStream& stream);

  AnimationKey GetKey(std::int32_t index) const;
  const AnimationKey* GetKeys() const { return keys.GetItems(); }
  // The stored key, changed in place by editors that keep the order of the frames; null
  // outside the keys.
  AnimationKey* EditKey(std::int32_t index) { return index >= 0 && index < keys.GetCount() ? &keys[index] : nullptr; }
  std::int32_t GetKeyCount() const { return keys.GetCount(); }
  // Replaces the key at the same frame or inserts it in order, then recomputes the handles
  // of it and its neighbours; the key's index, or -1 when it could not be stored.
  std::int32_t SetKey(const AnimationKey& key);
  void RemoveKey(std::int32_t index);
  // Leaves room for 16 keys.
  void ClearKeys();
  bool AddKeyFromTarget(Document* document, std::int32_t frame, bool append);
  bool FindKey(std::int32_t frame, AnimationKey* found) const;
  std::int32_t GetPreviousKeyFrame(std::int32_t frame) const;
  std::int32_t GetNextKeyFrame(std::int32_t frame) const;
  double Evaluate(double frame) const;
  // Evaluates, clamps to the limits and writes the target; nothing without keys or target.
  void Apply(double frame) const;
  void UpdateKeyTangents(std::int32_t index, bool in, bool out);

  std::int32_t GetType() const { return type; }
  const String& GetName() const { return name; }
  const Color& GetColour() const { return colour; }
  double GetMinimum() const { return minimum; }
  double GetMaximum() const { return maximum; }
  void* GetTarget() const { return target; }
  void SetTarget(void* newTarget) { target = newTarget; }
  std::int32_t GetFlags() const { return flags; }
  void SetFlags(std::int32_t value) { flags = value; }

 private:
  bool InsertKey(std::int32_t index, const AnimationKey& key);
  double ReadTarget() const;

  std::int32_t type = ValueNone;
  String name;
  Color colour{0.0, 0.0, 0.0, 1.0};
  double minimum = 0.0;
  double maximum = 0.0;
  void* target = nullptr;
  std::int32_t flags = 0;
  Array<AnimationKey> keys;
};

}  // namespace QEL
