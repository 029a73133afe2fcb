/*
 * Checks how a scene document keeps its time settings consistent and how playback moves the
 * current frame. Frame numbers and play settings are written straight into the scene's attribute
 * container, the document method under test is called, and the results are read back through the
 * getters. The fixture's recorder collects message ids in the order they are sent, so it is
 * cleared after the setup and before the call that is checked. Real-time playback needs no
 * waiting: the playback timer's stamp is moved into the past, and the next step takes the
 * difference as elapsed time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "DocumentFixture.h"
#include "library/core/Messages.h"
#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "platform/win32/Clock.h"

namespace QEL::test {
namespace {

using DocumentTime = DocumentFixture;

// The member order is the order of the braces in the tables: scene start, scene end, play start,
// play end, current frame. Nothing here enforces start before end.
struct Ranges {
  std::int32_t sceneStart;
  std::int32_t sceneEnd;
  std::int32_t playStart;
  std::int32_t playEnd;
  std::int32_t current;
};

// Writes the values as plain attributes and does not call ApplyTimeRangeChange, so a set that
// contradicts itself is stored as given.
void SetRanges(DocumentScene& document, const Ranges& ranges) {
  DataContainer& a = *document.GetAttributes();
  a.SetInt32(DocumentScene::kSceneStartId, ranges.sceneStart);
  a.SetInt32(DocumentScene::kSceneEndId, ranges.sceneEnd);
  a.SetInt32(DocumentScene::kPlayStartId, ranges.playStart);
  a.SetInt32(DocumentScene::kPlayEndId, ranges.playEnd);
  a.SetInt32(DocumentScene::kCurrentFrameId, ranges.current);
}

// Uses EXPECT, so one wrong value still lets the others be compared; the label names the failing
// table row.
void ExpectRanges(DocumentScene& document, const Ranges& expected, const char* label) {
  EXPECT_EQ(document.GetSceneStartFrame(), expected.sceneStart) << label;
  EXPECT_EQ(document.GetSceneEndFrame(), expected.sceneEnd) << label;
  EXPECT_EQ(document.GetPlayStartFrame(), expected.playStart) << label;
  EXPECT_EQ(document.GetPlayEndFrame(), expected.playEnd) << label;
  EXPECT_EQ(document.GetCurrentFrame(), expected.current) << label;
}

// The playback clock as it stood the given milliseconds ago.
void StepClockBack(DocumentScene& document, std::int64_t milliseconds) {
  // Start comes before the stamp is overwritten, so the chosen time is the one that stays in the
  // timer.
  ElapsedTimer& timer = document.GetPlaybackTimer();
  timer.Start();
  __timeb64 now{};
  _ftime64_s(&now);
  // Whole milliseconds let the subtraction borrow from the seconds: 1000 s and 50 ms less 100 ms
  // is 1000050 - 100 = 999950, stored as 999 s and 950 ms. Subtracting from millitm alone would go
  // below zero.
  const std::int64_t stamp = now.time * 1000 + now.millitm - milliseconds;
  timer.stamp.time = stamp / 1000;
  timer.stamp.millitm = static_cast<std::uint16_t>(stamp % 1000);
}

// A changed start or end pushes the other values out of its way. Scene start 200 moves the scene
// end to 201, the play range to 200..201 and the current frame to 200. An end below 1 is raised to
// 1 in these cases, with the starts at 0. A changed current frame pushes nothing and is clamped
// into the play range, so 95 becomes 90.
TEST_F(DocumentTime, TimeRangeChangesKeepTheRangesConsistent) {
  const struct {
    const char* label;
    Ranges before;
    // Id of the attribute that is written and then passed to ApplyTimeRangeChange, which has to
    // know which value the others must follow.
    std::int32_t changed;
    std::int32_t value;
    Ranges after;
  } cases[] = {
      {"scene start past the end", {1, 100, 1, 100, 50}, DocumentScene::kSceneStartId, 200, {200, 201, 200, 201, 200}},
      {"play end 0", {1, 100, 1, 100, 1}, DocumentScene::kPlayEndId, 0, {0, 100, 0, 1, 1}},
      {"play start past the end", {1, 100, 1, 100, 50}, DocumentScene::kPlayStartId, 150, {1, 151, 150, 151, 150}},
      {"scene end before the play range", {1, 100, 20, 80, 70}, DocumentScene::kSceneEndId, 10, {1, 10, 9, 10, 10}},
      {"scene end below 1", {1, 100, 1, 100, 1}, DocumentScene::kSceneEndId, -5, {0, 1, 0, 1, 1}},
      {"current frame before the play start", {1, 100, 10, 90, 50}, DocumentScene::kCurrentFrameId, 3,
       {1, 100, 10, 90, 10}},
      {"current frame after the play end", {1, 100, 10, 90, 50}, DocumentScene::kCurrentFrameId, 95,
       {1, 100, 10, 90, 90}},
      {"consistent values stay", {1, 100, 10, 90, 50}, DocumentScene::kPlayStartId, 20, {1, 100, 20, 90, 50}},
  };
  for (const auto& test : cases) {
    auto document = NewScene();
    SetRanges(*document, test.before);
    // The raw value goes in first, and the ranges may contradict each other until
    // ApplyTimeRangeChange runs. Clearing the recorder in between leaves only the messages of that
    // call.
    document->GetAttributes()->SetInt32(test.changed, test.value);
    recorder->ids.clear();
    document->ApplyTimeRangeChange(test.changed);
    ExpectRanges(*document, test.after, test.label);
    // Calling back() on an empty container is undefined, so this has to be an ASSERT. A failure
    // ends the whole test and the remaining cases do not run.
    ASSERT_FALSE(recorder->ids.empty()) << test.label;
    EXPECT_EQ(recorder->ids.back(), MESSAGE_UI_VIEW_UPDATE) << test.label;
  }
}

// Playback goes one frame beyond the play end before it wraps: 100, then 101, then 1. Without
// looping, the wrapping step also sets the play state to 0 and asks for a timeline rebuild, yet it
// still returns true.
TEST_F(DocumentTime, ForwardPlaybackShowsTheFramePastTheEndThenWraps) {
  for (const bool loop : {true, false}) {
    auto document = NewScene();
    DataContainer& a = *document->GetAttributes();
    a.SetBool(DocumentScene::kLoopId, loop);
    a.SetInt32(DocumentScene::kCurrentFrameId, 100);
    a.SetInt32(DocumentScene::kPlayStateId, 1);
    EXPECT_TRUE(document->StepPlayback());
    EXPECT_EQ(document->GetCurrentFrame(), 101);
    // Drops the messages of the step to 101, so a rebuild found below can only come from the
    // wrapping step.
    recorder->ids.clear();
    EXPECT_TRUE(document->StepPlayback());
    EXPECT_EQ(document->GetCurrentFrame(), 1);
    EXPECT_EQ(document->GetPlayState(), loop ? 1 : 0);
    const bool rebuilt = std::find(recorder->ids.begin(), recorder->ids.end(), MESSAGE_UI_TOOLBAR_TIMELINE_REBUILD) !=
                         recorder->ids.end();
    EXPECT_EQ(rebuilt, !loop);
    EXPECT_EQ(recorder->ids.back(), MESSAGE_UI_VIEW_UPDATE);
  }
}

// Mirrors the forward case: 2 goes to 1, then to 0, one frame before the start, and only then to
// 100. Without looping, playback stops there, so the scene rests on its last frame.
TEST_F(DocumentTime, BackwardPlaybackAtTheStartJumpsToTheEndOrStops) {
  for (const bool loop : {true, false}) {
    auto document = NewScene();
    DataContainer& a = *document->GetAttributes();
    a.SetBool(DocumentScene::kLoopId, loop);
    a.SetInt32(DocumentScene::kCurrentFrameId, 2);
    a.SetInt32(DocumentScene::kPlayStateId, -1);
    EXPECT_TRUE(document->StepPlayback());
    EXPECT_EQ(document->GetCurrentFrame(), 1);
    EXPECT_TRUE(document->StepPlayback());
    EXPECT_EQ(document->GetCurrentFrame(), 0);
    EXPECT_TRUE(document->StepPlayback());
    EXPECT_EQ(document->GetCurrentFrame(), 100);
    EXPECT_EQ(document->GetPlayState(), loop ? -1 : 0);
  }
}

TEST_F(DocumentTime, AStoppedOrMissingPlayStateChangesNothing) {
  auto document = NewScene();
  document->GetAttributes()->SetInt32(DocumentScene::kCurrentFrameId, 7);
  recorder->ids.clear();
  EXPECT_FALSE(document->StepPlayback());
  // A bool under the play state id must not be read as the int32 1, which would mean forward
  // playback.
  document->GetAttributes()->SetBool(DocumentScene::kPlayStateId, true);
  EXPECT_FALSE(document->StepPlayback()) << "a play state that is not an int32";
  EXPECT_EQ(document->GetCurrentFrame(), 7);
  EXPECT_TRUE(recorder->ids.empty());
}

// The distance is fps * speed * seconds plus the remainder of the previous step; the whole part
// moves the frame and the fraction is kept. 25 fps for 100 ms gives 2.5, so 2 frames and 0.5, or
// 2.75 with 0.25 carried in. A gap of 1.5 s or a rate of 0 moves nothing and keeps the old
// remainder, but the step still returns true.
TEST_F(DocumentTime, RealTimePlaybackMovesByTheElapsedTime) {
  const struct {
    const char* label;
    std::int32_t fps;
    double speed;
    std::int64_t milliseconds;
    double remainder;
    std::int32_t moved;
    double remainderAfter;
  } cases[] = {
      {"25 fps, 100 ms", 25, 1.0, 100, 0.0, 2, 0.5},
      {"25 fps, 100 ms with an earlier remainder", 25, 1.0, 100, 0.25, 2, 0.75},
      {"30 fps at speed 2, 50 ms", 30, 2.0, 50, 0.0, 3, 0.0},
      {"a stall of 1.5 s", 25, 1.0, 1500, 0.25, 0, 0.25},
      {"a rate of 0", 0, 1.0, 100, 0.25, 0, 0.25},
  };
  for (const auto& test : cases) {
    auto document = NewScene();
    DataContainer& a = *document->GetAttributes();
    a.SetBool(DocumentScene::kRealTimeId, true);
    a.SetInt32(DocumentScene::kFramesPerSecondId, test.fps);
    a.SetFloat64(DocumentScene::kPlaybackSpeedId, test.speed);
    a.SetInt32(DocumentScene::kCurrentFrameId, 10);
    a.SetInt32(DocumentScene::kPlayStateId, 1);
    document->SetFrameRemainder(test.remainder);
    // Set back last, so that the time spent on the setup above does not count as elapsed.
    StepClockBack(*document, test.milliseconds);
    EXPECT_TRUE(document->StepPlayback()) << test.label;
    // The whole frame count tolerates a small clock drift: at 25 fps a millisecond is 0.025
    // frames, so 2.5 needs another 20 ms to reach 3.
    EXPECT_EQ(document->GetCurrentFrame(), 10 + test.moved) << test.label;
    // The clock may have moved by a millisecond or two since it was set back.
    EXPECT_NEAR(document->GetFrameRemainder(), test.remainderAfter, 0.1) << test.label;
  }
}

TEST_F(DocumentTime, RealTimeValuesFromAFileThatAreNoNumberMoveNothing) {
  // 1e300 is finite, but the frame count it leads to fits no int32. Converting such a value, a NaN
  // or an infinity to an integer is undefined in C++, so it has to be rejected before the
  // conversion.
  for (const double speed : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    auto document = NewScene();
    DataContainer& a = *document->GetAttributes();
    a.SetBool(DocumentScene::kRealTimeId, true);
    a.SetFloat64(DocumentScene::kPlaybackSpeedId, speed);
    a.SetInt32(DocumentScene::kCurrentFrameId, 10);
    a.SetInt32(DocumentScene::kPlayStateId, 1);
    StepClockBack(*document, 100);
    EXPECT_TRUE(document->StepPlayback());
    EXPECT_EQ(document->GetCurrentFrame(), 10) << speed;
    // The comparison is exact because no part of the elapsed time may reach the remainder. A NaN
    // kept there would spoil later steps too, and it would fail this check.
    EXPECT_EQ(document->GetFrameRemainder(), 0.0) << speed;
  }
}

TEST_F(DocumentTime, FrameNumbersAtTheEndsOfTheInt32RangeStopThere) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  auto document = NewScene();
  // With the play end at the maximum, the usual extra frame past the end has no number. Signed
  // overflow is undefined, so the frame has to stay where it is.
  SetRanges(*document, {1, kMax, 1, kMax, kMax});
  document->GetAttributes()->SetInt32(DocumentScene::kPlayStateId, 1);
  EXPECT_TRUE(document->StepPlayback());
  EXPECT_EQ(document->GetCurrentFrame(), kMax);

  // A changed scene start normally pushes the end to start + 1, as 200 gave 201 above; at the
  // maximum both are equal.
  SetRanges(*document, {kMax, kMax, kMax, kMax, kMax});
  document->ApplyTimeRangeChange(DocumentScene::kSceneStartId);
  EXPECT_EQ(document->GetSceneEndFrame(), kMax);
  // A play end of 0 was raised to 1 above, but here the scene end lies lower and wins.
  SetRanges(*document, {kMin, kMin, kMin, kMin, kMin});
  document->ApplyTimeRangeChange(DocumentScene::kPlayEndId);
  EXPECT_EQ(document->GetPlayEndFrame(), kMin) << "pulled down to the scene end";
  EXPECT_EQ(document->GetPlayStartFrame(), kMin) << "one below the play end stops at the range's end";
}

// 400 ms at 25 fps would be 10 frames. After the restart the step sees almost no elapsed time, so
// the frame stays at 10.
TEST_F(DocumentTime, RestartingTheTimerForgetsTheTimeSpentStopped) {
  auto document = NewScene();
  DataContainer& a = *document->GetAttributes();
  a.SetBool(DocumentScene::kRealTimeId, true);
  a.SetInt32(DocumentScene::kFramesPerSecondId, 25);
  a.SetInt32(DocumentScene::kCurrentFrameId, 10);
  a.SetInt32(DocumentScene::kPlayStateId, 1);
  StepClockBack(*document, 400);
  document->RestartPlaybackTimer();
  EXPECT_TRUE(document->StepPlayback());
  EXPECT_EQ(document->GetCurrentFrame(), 10);
}

TEST_F(DocumentTime, EvaluationSetsAnimatedValuesAndKeysTheSelectedTransforms) {
  auto document = NewScene();
  Node* root = Node::FromObject(document->GetRootNode());
  Node* group = AddGroup(*document, root, Vector{1.0, 0.0, 0.0, 0.0});
  ASSERT_NE(group, nullptr);
  ClassLibrary& objects = *document->GetClassLibrary();
  objects.AddToSelection(ClassLibrary::kSelectionNodes, group, nullptr);
  // The root is selected as well, to show that KeySelectedTransforms passes over it.
  objects.AddToSelection(ClassLibrary::kSelectionNodes, root, nullptr);

  document->GetAttributes()->SetInt32(DocumentScene::kCurrentFrameId, 1);
  document->KeySelectedTransforms();
  // The frame is then written as a plain attribute. Moving with SetCurrentFrame would evaluate the
  // key at frame 1 and could put x back to 1.0 before it is keyed at 11.
  group->GetXFormAttributes()->SetVector(Node::kTranslationId, Vector{5.0, 0.0, 0.0, 0.0});
  document->GetAttributes()->SetInt32(DocumentScene::kCurrentFrameId, 11);
  document->KeySelectedTransforms();
  for (std::int32_t id : {Node::kTranslationId, Node::kRotationId, Node::kScaleId, Node::kShearId}) {
    EXPECT_TRUE(group->GetXFormAttributes()->Find(id)->HasKeyAt(1)) << std::hex << id;
    EXPECT_TRUE(group->GetXFormAttributes()->Find(id)->HasKeyAt(11)) << std::hex << id;
  }
  // The root may lack transform attributes or a translation value; each pointer is tested before
  // use, and either case counts as having no key.
  EXPECT_FALSE(root->GetXFormAttributes() && root->GetXFormAttributes()->Find(Node::kTranslationId) &&
               root->GetXFormAttributes()->Find(Node::kTranslationId)->HasKeyAt(1))
      << "the root takes no keys";

  EXPECT_TRUE(document->SetCurrentFrame(6, false));
  EXPECT_EQ(document->GetCurrentFrame(), 6);
  const double x = group->GetXFormAttributes()->GetVector(Node::kTranslationId).x;
  // x stood at 5.0 after the second keying, so a value strictly in between shows that the move
  // evaluated the keys. The bounds leave the kind of interpolation open.
  EXPECT_GT(x, 1.0);
  EXPECT_LT(x, 5.0);
}

// The same call on a normal scene ends with a view update, as the range test shows. On the copy
// the ranges are still repaired, with the current frame raised to 500, but no message is recorded.
TEST_F(DocumentTime, APrivateCopyEvaluatesWithoutTellingTheProgram) {
  auto document = NewScene();
  // Keyed before the copy is made, so that the copy can have an animated value to evaluate.
  document->GetAttributes()->Find(DocumentScene::kAudioVolumeId)->AddKey(1, false);
  std::unique_ptr<DocumentScene> copy(document->CreateCopy(DocumentScene::kOfflineRenderer, false));
  ASSERT_NE(copy, nullptr);
  recorder->ids.clear();
  EXPECT_TRUE(copy->EvaluateAtTime(3.5));
  copy->GetAttributes()->SetInt32(DocumentScene::kSceneStartId, 500);
  copy->ApplyTimeRangeChange(DocumentScene::kSceneStartId);
  EXPECT_EQ(copy->GetCurrentFrame(), 500);
  EXPECT_TRUE(recorder->ids.empty());
}

}  // namespace
}  // namespace QEL::test
