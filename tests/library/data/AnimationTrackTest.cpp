/*
 * Checks AnimationTrack from its keys to the value it writes: interpolation, automatic handles of
 * smooth keys, conversion to the target's type, key lookup and the stored record. Tests mostly
 * build tracks with SetKey, which also updates handles. Where handles must keep chosen values,
 * PlaceKeys puts the keys in through the record format instead.
 */
#include "library/data/AnimationTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "library/core/MemoryStream.h"

namespace QEL {
namespace {

AnimationKey Key(std::int32_t frame, double value, std::int32_t flags) {
  AnimationKey key;
  key.frame = frame;
  key.value = value;
  key.flags = flags;
  return key;
}

TEST(AnimationTrackTest, InterpolationBetweenKeys) {
  struct Sample {
    double frame;
    double expected;
  };
  struct Case {
    const char* name;
    std::int32_t type;
    std::vector<AnimationKey> keys;
    std::vector<Sample> samples;
  };
  // Frames outside the keys take the nearest end value: -3 gives 0 and 12 gives 10. The bool track
  // goes from 0 to 1 over ten frames, so frame 9.9999989 stands at 0.99999989 and is still off,
  // while 9.9999995 stands at 0.99999995 and counts as on. The hold key keeps 3 right up to the
  // next key.
  const std::vector<Case> cases = {
      {"straight line", AnimationTrack::ValueFloat64, {Key(0, 0, 0), Key(10, 10, 0)},
       {{5, 5.0}, {2.5, 2.5}, {-3, 0.0}, {12, 10.0}}},
      {"bool switches at the end of the span", AnimationTrack::ValueBool, {Key(0, 0, 0), Key(10, 1, 0)},
       {{9.99, 0.0}, {9.9999989, 0.0}, {9.9999995, 1.0}, {10, 1.0}}},
      {"hold key", AnimationTrack::ValueFloat64, {Key(0, 3, AnimationKey::kFlagHold), Key(10, 7, 0)},
       {{0.5, 3.0}, {9.9, 3.0}}},
      {"smooth peak is symmetric", AnimationTrack::ValueFloat64,
       {Key(0, 0, AnimationKey::kFlagSmooth), Key(10, 10, AnimationKey::kFlagSmooth),
        Key(20, 0, AnimationKey::kFlagSmooth)},
       {{10, 10.0}, {0, 0.0}, {20, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimationTrack track(u"t", c.type, nullptr, Color{0, 0, 0, 1}, 0, 100);
    for (const AnimationKey& key : c.keys) track.SetKey(key);
    for (const Sample& s : c.samples) EXPECT_NEAR(track.Evaluate(s.frame), s.expected, 1e-9) << s.frame;
  }
  AnimationTrack smooth(u"s", AnimationTrack::ValueFloat64, nullptr, Color{}, 0, 100);
  // Uses the fourth case by its position, so the order of the table matters. Frames 7 and 13 lie
  // three frames either side of the peak.
  for (const AnimationKey& key : cases[3].keys) smooth.SetKey(key);
  EXPECT_NEAR(smooth.Evaluate(7), smooth.Evaluate(13), 1e-9);
}

TEST(AnimationTrackTest, SmoothMiddleKeyGetsLevelHandlesOfTheShorterReach) {
  AnimationTrack track(u"t", AnimationTrack::ValueFloat64, nullptr, Color{}, 0, 100);
  for (std::int32_t i = 0; i < 3; ++i) track.SetKey(Key(i * 10, i == 1 ? 10 : 0, AnimationKey::kFlagSmooth));
  const AnimationKey middle = track.GetKey(1);
  // The neighbours are 10 frames and 10 units away, so both distances are the square root of 200,
  // about 14.14. The handle has that full length but lies level, hence the zero heights.
  const double reach = 10 * std::sqrt(2.0);
  EXPECT_NEAR(middle.inDx, -reach, 1e-12);
  EXPECT_NEAR(middle.outDx, reach, 1e-12);
  EXPECT_EQ(middle.inDy, 0.0);
  EXPECT_EQ(middle.outDy, 0.0);
  // End keys of a smooth track get level handles towards their neighbour.
  EXPECT_EQ(track.GetKey(0).outDx, 10);
  EXPECT_EQ(track.GetKey(0).outDy, 0);
  EXPECT_EQ(track.GetKey(2).inDx, -10);
  EXPECT_EQ(track.GetKey(2).inDy, 0);
}

// Places the keys as a record does, without the handle update of SetKey.
void PlaceKeys(AnimationTrack& track, const AnimationKey& k0, const AnimationKey& k1) {
  // The track must have no keys yet: its record then ends with the capacity and the count, 4 bytes
  // each. Those last 8 bytes are overwritten with 16 and 2, and the two keys of 56 bytes follow.
  MemoryStream stream;
  track.Write(stream);
  stream.SetPosition(stream.GetSize() - 8);
  stream.WriteInt32(16);
  stream.WriteInt32(2);
  stream.Write(&k0, 56);
  stream.Write(&k1, 56);
  stream.SetPosition(0);
  ASSERT_TRUE(track.Read(stream));
}

TEST(AnimationTrackTest, LongHandlesAreScaledToTheSpan) {
  // Handles of 30 over a span of 10 give the same curve as handles of 20.
  AnimationKey first = Key(0, 0, 0);
  AnimationKey last = Key(10, 10, 0);
  first.outDx = first.outDy = 30;
  last.inDx = last.inDy = -30;
  // Copies that differ just in handle length, so any difference between the curves comes from the
  // scaling.
  AnimationKey shortFirst = first, shortLast = last;
  shortFirst.outDx = shortFirst.outDy = 20;
  shortLast.inDx = shortLast.inDy = -20;
  AnimationTrack a(u"a", AnimationTrack::ValueFloat64, nullptr, Color{}, -100, 100);
  AnimationTrack b(u"b", AnimationTrack::ValueFloat64, nullptr, Color{}, -100, 100);
  PlaceKeys(a, first, last);
  PlaceKeys(b, shortFirst, shortLast);
  for (double x : {1.0, 3.3, 5.0, 8.7}) EXPECT_NEAR(a.Evaluate(x), b.Evaluate(x), 1e-9) << x;
  // Shows that the curve is not a straight line, for which the comparison above would hold
  // whatever the handles were.
  EXPECT_NE(a.Evaluate(1.0), 1.0);
}

TEST(AnimationTrackTest, ApplyClampsAndConvertsByType) {
  struct Case {
    std::int32_t type;
    double key0, key1, frame;
    double expected;
  };
  // The range is 0 to 1. Halfway between 2 and 3 the value 2.5 is clamped to 1, and -2.5 to 0. The
  // integer case ends at 0.99 and expects 0, so the conversion truncates and doesn't round.
  const std::vector<Case> cases = {
      {AnimationTrack::ValueFloat64, 2, 3, 5, 1.0},
      {AnimationTrack::ValueFloat64, -2, -3, 5, 0.0},
      {AnimationTrack::ValueInt32, 0.0, 0.99, 10, 0.0},
      {AnimationTrack::ValueBool, 0, 1, 10, 1.0},
  };
  for (const Case& c : cases) {
    union {
      double f64;
      std::int32_t i32;
      std::uint8_t b;
    } target{};
    AnimationTrack track(u"t", c.type, &target, Color{}, 0, 1);
    track.SetKey(Key(0, c.key0, 0));
    track.SetKey(Key(10, c.key1, 0));
    track.Apply(c.frame);
    // Reads the union member that matches the track's type, as Apply writes in that form.
    const double written = c.type == AnimationTrack::ValueFloat64 ? target.f64
                           : c.type == AnimationTrack::ValueInt32 ? target.i32
                                                                  : target.b;
    EXPECT_EQ(written, c.expected) << c.type;
  }
  // Without target nothing is written and nothing breaks.
  AnimationTrack unbound(u"t", AnimationTrack::ValueFloat64, nullptr, Color{}, 0, 1);
  unbound.SetKey(Key(0, 1, 0));
  unbound.Apply(0);
}

TEST(AnimationTrackTest, KeyBookkeeping) {
  AnimationTrack track(u"t", AnimationTrack::ValueFloat64, nullptr, Color{}, 0, 100);
  // A track without keys evaluates to 0.
  EXPECT_EQ(track.Evaluate(3), 0.0);
  // Added out of order on purpose: the track sorts its keys by frame.
  for (std::int32_t frame : {20, 0, 10}) track.SetKey(Key(frame, frame, 0));
  EXPECT_EQ(track.GetKeyCount(), 3);
  EXPECT_EQ(track.GetKey(0).frame, 0);
  EXPECT_EQ(track.GetKey(2).frame, 20);
  // A key at an existing frame replaces the old one, so the count stays at 3.
  track.SetKey(Key(10, 50, 0));
  EXPECT_EQ(track.GetKeyCount(), 3);
  EXPECT_EQ(track.GetKey(1).value, 50);
  EXPECT_EQ(track.GetPreviousKeyFrame(0), AnimationTrack::kNoPreviousKey);
  EXPECT_EQ(track.GetNextKeyFrame(20), AnimationTrack::kNoNextKey);
  // The frame asked about need not hold a key, and one that does is not its own neighbour: after
  // 10 comes 20.
  EXPECT_EQ(track.GetPreviousKeyFrame(15), 10);
  EXPECT_EQ(track.GetNextKeyFrame(10), 20);
  EXPECT_TRUE(track.FindKey(10, nullptr));
  EXPECT_FALSE(track.FindKey(11, nullptr));
  EXPECT_EQ(AnimationTrack(u"b", AnimationTrack::ValueBool, nullptr, Color{}, 0, 1).GetFlags(),
            AnimationTrack::kFlagStep);
}

TEST(AnimationTrackTest, RecordRoundTripsAndRefusesImpossibleKeyCounts) {
  AnimationTrack track(u"Red Component", AnimationTrack::ValueFloat64, nullptr, Color{1, 0, 0, 1}, -1, 2);
  for (std::int32_t frame : {0, 5, 9}) track.SetKey(Key(frame, frame * 0.1, AnimationKey::kFlagSmooth));
  MemoryStream stream;
  ASSERT_TRUE(track.Write(stream));
  stream.SetPosition(0);
  AnimationTrack back;
  ASSERT_TRUE(back.Read(stream));
  EXPECT_EQ(back.GetName(), String(u"Red Component"));
  EXPECT_EQ(back.GetKeyCount(), 3);
  EXPECT_EQ(back.GetMaximum(), 2);
  EXPECT_DOUBLE_EQ(back.Evaluate(7), track.Evaluate(7));
  MemoryStream again;
  back.Write(again);
  // Writing the track that was read must give the same bytes again, which also covers fields that
  // the checks above don't look at.
  ASSERT_EQ(again.GetSize(), stream.GetSize());
  EXPECT_EQ(std::memcmp(again.GetData(), stream.GetData(), static_cast<std::size_t>(stream.GetSize())), 0);

  struct Mutation {
    std::int32_t capacity, count;
  };
  // In turn: more keys than capacity, a negative count, a count whose size in bytes overflows 32
  // bits, and a fourth key for which the record has no bytes.
  for (const Mutation m : {Mutation{2, 3}, Mutation{16, -1}, Mutation{INT32_MAX, INT32_MAX}, Mutation{16, 4}}) {
    MemoryStream damaged;
    damaged.Write(stream.GetData(), stream.GetSize());
    // Counts back from the end over three keys of 56 bytes and the two 4-byte numbers, which lands
    // on the capacity.
    const std::int64_t header = stream.GetSize() - 3 * 56 - 8;
    damaged.SetPosition(header);
    damaged.WriteInt32(m.capacity);
    damaged.WriteInt32(m.count);
    damaged.SetPosition(0);
    AnimationTrack refused;
    EXPECT_FALSE(refused.Read(damaged)) << m.capacity << " " << m.count;
  }
}

}  // namespace
}  // namespace QEL
