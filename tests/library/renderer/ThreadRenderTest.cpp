/*
 * Tests the render loop of ThreadRender with a window that logs each callback and a source that
 * follows a script. Start takes the window, a new source and a frame range; for each frame the
 * loop announces it to the window, lets the source set it up and render it, then reports it done,
 * and RenderFinished closes the run. The render thread writes the log while the test thread may
 * read it, so the lines are behind a mutex and the finished flag is atomic. The script's plain
 * fields have no such protection and are read only after Stop, join or a refused Start.
 */
#include "library/renderer/ThreadRender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/image/Bitmap.h"
#include "library/renderer/RenderProgress.h"

namespace QEL {
namespace {

// Turns each callback into one line with a fixed first word, so that tests can compare the order
// of events or pick one kind by its prefix.
class RecordingWindow : public RenderProgress {
 public:
  void AddLine(String text) override { Log("line " + text.ToUtf8()); }
  void SetStatus(String text) override { Log("status " + text.ToUtf8()); }
  void SetProgress(double, bool busy) override { Log(busy ? "busy" : "idle"); }
  bool BeginFrame(std::int32_t frame, std::int32_t index, std::int32_t total) override {
    Log("begin " + std::to_string(frame) + " " + std::to_string(index) + "/" + std::to_string(total));
    // False stands for a window that refuses the frame: the range then ends before the source has
    // rendered anything.
    return beginAnswer;
  }
  void FrameDone(std::int32_t frame, const Bitmap& bitmap) override {
    Log("done " + std::to_string(frame) + " " + std::to_string(bitmap.GetWidth()));
  }
  void RenderFinished(bool completed) override {
    // Logged before the flag is set: a test waiting for the flag goes on to read the last line,
    // which must be there by then.
    Log(completed ? "finished" : "finished incomplete");
    finished = true;
  }

  // Hands out a copy made under the lock, so callers can walk through it while the render thread
  // keeps logging.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
  }
  bool Has(const std::string& line) {
    for (const auto& l : Lines()) {
      if (l == line) return true;
    }
    return false;
  }
  // Looks only at the start of a line. "finished" also finds "finished incomplete", so comparing
  // the whole result with one "finished" rules out both a second end and an incomplete one.
  std::vector<std::string> Matching(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : Lines()) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }

  // Not atomic, so it has to be set before Start.
  bool beginAnswer = true;
  std::atomic<bool> finished{false};

 private:
  void Log(std::string line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(std::move(line));
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

class FakeSource : public RenderFrameSource {
 public:
  // Kept apart from the source because the code under test deletes the source; what it did,
  // including its deletion, must still be readable afterwards.
  struct Script {
    bool openAnswer = true;
    // The ranges rendered here start at 1, so -1 means that no frame fails.
    std::int32_t failFrame = -1;
    // Called on the rendering thread in the middle of a frame, which lets a test change the state
    // at exactly that point.
    std::function<void(std::int32_t)> onRender;
    std::atomic<std::int32_t> deleted{0};
    std::vector<std::int32_t> frames;
    std::int32_t openedWidth = 0;
  };
  explicit FakeSource(Script& script) : script(script) {}
  ~FakeSource() override { ++script.deleted; }
  bool Open(std::int32_t width, std::int32_t) override {
    script.openedWidth = width;
    return script.openAnswer;
  }
  bool SetUpFrame(std::int32_t frame) override {
    // RenderFrame is not told which frame it draws, so the number has to be kept from here.
    current = frame;
    return true;
  }
  bool RenderFrame(Bitmap&) override {
    // Noted before success is decided, so a failing frame still appears in the list.
    script.frames.push_back(current);
    if (script.onRender) script.onRender(current);
    return current != script.failFrame;
  }

 private:
  Script& script;
  std::int32_t current = 0;
};

RenderRange Range(std::int32_t first, std::int32_t last, std::int32_t step) {
  RenderRange range;
  range.width = 64;
  range.height = 32;
  range.firstFrame = first;
  range.lastFrame = last;
  range.frameStep = step;
  return range;
}

// Gives up after 5000 sleeps of a millisecond, so a stuck thread does not block the wait; the
// expectations that follow then report the failure.
void AwaitFinish(RecordingWindow& window) {
  for (std::int32_t i = 0; i < 5000 && !window.finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ThreadRenderTest, StepFourRendersEveryFourthFrameWithItsIndex) {
  RecordingWindow window;
  FakeSource::Script script;
  ThreadRender render;
  String error;
  // The frames are 1, 5 and 9, as 13 lies past 10: (10 - 1) / 4 + 1 = 3, the total shown in each
  // line.
  ASSERT_TRUE(render.Start(&window, new FakeSource(script), Range(1, 10, 4), &error));
  AwaitFinish(window);
  // The finished flag does not tell whether the source is gone yet, so Stop comes before the
  // deletions are counted.
  render.Stop();
  EXPECT_EQ(window.Matching("begin"), (std::vector<std::string>{"begin 1 1/3", "begin 5 2/3", "begin 9 3/3"}));
  EXPECT_EQ(window.Matching("done"), (std::vector<std::string>{"done 1 64", "done 5 64", "done 9 64"}));
  EXPECT_TRUE(window.Has("line  * Rendering frame: 5 (2/3)"));
  EXPECT_TRUE(window.Has("line  * Finished rendering frame 9"));
  EXPECT_TRUE(window.Has("line " + std::string(84, '-')));
  EXPECT_EQ(window.Matching("finished"), (std::vector<std::string>{"finished"}));
  EXPECT_EQ(script.deleted, 1);
  EXPECT_EQ(script.openedWidth, 64);
}

// Step 1 over the full range of int32 gives 4294967296 frames and step 2 gives 2147483648, still
// one more than an int32 can hold. Step 3 gives 4294967295 / 3 + 1 = 1431655766 and is accepted.
TEST(ThreadRenderTest, RangesThatCannotEndAreRefusedBeforeAThreadStarts) {
  const struct {
    RenderRange range;
    const char* reason;
  } cases[] = {
      {Range(1, 10, 0), "The frame step 0 is below 1."},
      {Range(1, 10, -2), "The frame step -2 is below 1."},
      {Range(10, 1, 1), "The last frame 1 is before the first frame 10."},
      {Range(INT32_MIN, INT32_MAX, 1),
       "The range from frame -2147483648 to 2147483647 holds more frames than can be counted."},
      {Range(INT32_MIN, INT32_MAX, 2),
       "The range from frame -2147483648 to 2147483647 holds more frames than can be counted."},
  };
  for (const auto& c : cases) {
    RecordingWindow window;
    FakeSource::Script script;
    ThreadRender render;
    String error;
    EXPECT_FALSE(render.Start(&window, new FakeSource(script), c.range, &error));
    EXPECT_EQ(error.ToUtf8(), c.reason);
    // Start owns the source from the call on, even when it refuses the range, so the caller must
    // not delete it.
    EXPECT_EQ(script.deleted, 1);
    EXPECT_TRUE(window.Lines().empty());
    EXPECT_FALSE(render.IsStarted());
  }
  // One frame with step 1 is a valid range, so a message from Check can only be about the width.
  RenderRange wide = Range(1, 1, 1);
  wide.width = 8193;
  EXPECT_FALSE(wide.Check().IsEmpty());
  wide.width = 15;
  EXPECT_FALSE(wide.Check().IsEmpty());
  const RenderRange longest = Range(INT32_MIN, INT32_MAX, 3);
  EXPECT_TRUE(longest.Check().IsEmpty());
  EXPECT_EQ(longest.GetFrameCount(), 1431655766);
  // Adding the step to the first frame would overflow an int32, so the count must come from the
  // distance: 1 / 5 + 1 = 1.
  EXPECT_EQ(Range(INT32_MAX - 1, INT32_MAX, 5).GetFrameCount(), 1);
}

TEST(ThreadRenderTest, ARendererThatCannotBeMadeDoesNotHangStart) {
  RecordingWindow window;
  FakeSource::Script script;
  script.openAnswer = false;
  ThreadRender render;
  String error;
  // The answer of Open has to reach Start before it returns, because the failure is its own
  // result. Nothing is left running, so neither a wait nor Stop is needed.
  EXPECT_FALSE(render.Start(&window, new FakeSource(script), Range(1, 3, 1), &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_TRUE(window.Has("status Render Failed."));
  EXPECT_TRUE(window.Matching("begin").empty());
  EXPECT_EQ(script.deleted, 1);
  EXPECT_FALSE(render.IsStarted());
}

// Calls Run directly with a record filled by hand, so the test can change the command while a
// frame is being rendered.
TEST(ThreadRenderTest, QuitDuringAFrameEndsTheRangeAndStillFinishes) {
  RecordingWindow window;
  FakeSource::Script script;
  RenderCommandRecord record;
  record.window = &window;
  record.source = new FakeSource(script);
  record.range = Range(1, 10, 1);
  record.command = RenderCommandRecord::kRender;
  script.onRender = [&](std::int32_t frame) {
    if (frame == 2) record.command = RenderCommandRecord::kQuit;
  };
  std::thread body([&] { ThreadRender::Run(&record); });
  body.join();
  // Frame 2 was rendered but is not reported as done, so the command is looked at between
  // rendering and FrameDone. The quit is then acknowledged: the status becomes kQuitted and the
  // command goes back to kNone.
  EXPECT_EQ(script.frames, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(window.Matching("done"), (std::vector<std::string>{"done 1 64"}));
  EXPECT_EQ(window.Matching("finished"), (std::vector<std::string>{"finished incomplete"}));
  EXPECT_EQ(record.status, RenderCommandRecord::kQuitted);
  EXPECT_EQ(record.command, RenderCommandRecord::kNone);
  EXPECT_EQ(script.deleted, 1);
}

TEST(ThreadRenderTest, AFailedFrameEndsTheRangeWithoutCompletion) {
  RecordingWindow window;
  FakeSource::Script script;
  script.failFrame = 2;
  ThreadRender render;
  // The error text is optional: null is accepted here.
  ASSERT_TRUE(render.Start(&window, new FakeSource(script), Range(1, 4, 1), nullptr));
  AwaitFinish(window);
  render.Stop();
  EXPECT_EQ(script.frames, (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(window.Has("line  *** Failed rendering frame 2"));
  // This status appears even though a frame failed, so it is no sign of success. Only the flag
  // given to RenderFinished tells the two apart.
  EXPECT_EQ(window.Matching("status Rendering Completed!").size(), 1u);
  EXPECT_EQ(window.Lines().back(), "finished incomplete");
}

TEST(ThreadRenderTest, StopReachesAPausedThread) {
  RecordingWindow window;
  FakeSource::Script script;
  ThreadRender render;
  std::atomic<bool> paused{false};
  script.onRender = [&](std::int32_t) {
    // The pause is set before the test's own flag, so it is already in force when the test thread
    // sees the flag.
    render.SetPause(true);
    paused = true;
  };
  ASSERT_TRUE(render.Start(&window, new FakeSource(script), Range(1, 100, 1), nullptr));
  for (std::int32_t i = 0; i < 5000 && !paused; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Leaves the thread time to finish the frame and reach its pause, so that Stop meets it waiting
  // there.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The caller does not clear the pause: Stop does.
  render.Stop();
  // The pause asked for during frame 1 holds before frame 2, and Stop releases the thread to end,
  // not to go on with the other 99 frames.
  EXPECT_EQ(script.frames.size(), 1u);
  EXPECT_TRUE(window.Has("status Rendering Paused..."));
  EXPECT_EQ(window.Lines().back(), "finished incomplete");
  EXPECT_EQ(script.deleted, 1);
}

TEST(ThreadRenderTest, AWindowRefusingTheFrameEndsTheRange) {
  RecordingWindow window;
  window.beginAnswer = false;
  FakeSource::Script script;
  ThreadRender render;
  ASSERT_TRUE(render.Start(&window, new FakeSource(script), Range(1, 4, 1), nullptr));
  AwaitFinish(window);
  render.Stop();
  EXPECT_TRUE(script.frames.empty());
  EXPECT_TRUE(window.Has("status Render Failed."));
  EXPECT_EQ(window.Lines().back(), "finished incomplete");
}

}  // namespace
}  // namespace QEL
