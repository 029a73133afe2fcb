/*
 * Drives the render window through starting, saving, refusing, pausing, cancelling and restarting,
 * with a scripted renderer in place of a real one. The fixture writes a small frame range into the
 * document's render settings, makes that document current and installs the renderer factory, so
 * StartRender finds its input there. Frames are made on a render thread while the test thread
 * ticks the window, directly through RunUntilDone or through the virtual message loop, until
 * IsRendering turns false. Results are then read from the log, the window's values and the files
 * in a temporary folder.
 */
#include "application/WindowRender.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "../document/DocumentFixture.h"
#include "RenderWindowRun.h"
#include "library/core/Rect.h"
#include "library/data/CustomDataView.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlGripper.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlImageView.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "library/image/Bitmap.h"
#include "platform/gdiplus/Gdiplus.h"
#include "support/AviReader.h"

namespace QEL::test {
namespace {

using RP = RenderProperties;

// The renderer the tests hand the window: each frame a flat colour, or a failure.
struct Script {
  bool openAnswer = true;
  std::int32_t failFrame = -1;
  // Atomic because the render thread increments it while the test thread may read it.
  std::atomic<std::int32_t> rendered{0};
};
// The factory is a plain function without a context argument, so the renderer reaches the running
// test's script through this pointer. The fixture sets it before a window can start and clears it
// in TearDown.
Script* script = nullptr;

class FlatRenderer : public RenderFrameSource {
 public:
  bool Open(std::int32_t, std::int32_t) override { return script->openAnswer; }
  bool SetUpFrame(std::int32_t frame) override {
    // RenderFrame gets no frame number, so it is kept here for the colour and for the failure
    // check. Frame 5, for example, gives a red of 5 / 10.0 = 0.5.
    current = frame;
    return true;
  }
  bool RenderFrame(Bitmap& target) override {
    target.DrawFill(PointInt{0, 0}, PointInt{target.GetWidth() - 1, target.GetHeight() - 1},
                    Color{current / 10.0, 0.5, 0.25, 1.0});
    // Counted before the result is decided, so a frame that reports failure counts as well.
    ++script->rendered;
    return current != script->failFrame;
  }

 private:
  std::int32_t current = 0;
};

// Written by the factory, so a test can see which camera the window passed after the record itself
// has been deleted.
std::string cameraName;

// The factory takes over the camera and has to delete it, as this renderer has no use for it; its
// name is noted first. The new renderer goes to the caller. A null camera is noted as "none", and
// deleting null does nothing.
RenderFrameSource* MakeFlatRenderer(const RP::Settings&, CustomDataView* camera) {
  cameraName = camera ? camera->GetAttributes()->GetString(CustomDataView::kNameId).ToUtf8() : "none";
  delete camera;
  return new FlatRenderer;
}

// Answers the cancel question with Yes.
class AgreeingWindowRender : public WindowRender {
 protected:
  // Replaces the question to the user, so a cancel command goes through without anybody there to
  // answer.
  bool ConfirmCancel() override { return true; }
};

std::string Utf8(const String& s) { return s.ToUtf8(); }

// Sets up a current document whose settings render frames 1, 5 and 9 at 32 x 16 into a folder of
// its own. Each test creates its window as a local, so the window is gone before TearDown takes
// away the factory, the script and the document it works with.
class WindowRenderTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    GdiplusStartupInput input;
    // GDI+ is started before anything here creates or saves a bitmap, and is shut down near the
    // end of TearDown, after the document has been freed.
    GdiplusStartup(&token, &input, nullptr);
    ASSERT_TRUE(RP::RegisterTemplate());
    document = NewScene();
    services.currentDocument = document.get();
    render = document->GetRenderSettings();
    ASSERT_NE(render, nullptr);
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/vantor-renderXXXXXX";
    folder = mkdtemp(pattern);
    render->SetString(RP::kOutputFolderId, String::FromUtf8(folder.c_str()));
    render->SetInt32(RP::kOutputWidthId, 32);
    render->SetInt32(RP::kOutputHeightId, 16);
    // Counting from 1 in steps of 4 gives frames 1, 5 and 9; the next, 13, lies past the end frame
    // 10. Tests that change the end or the step rely on this start.
    render->SetInt32(RP::kStartFrameId, 1);
    render->SetInt32(RP::kEndFrameId, 10);
    render->SetInt32(RP::kFrameStepId, 4);
    render->SetBool(RP::kSaveOutputId, true);
    script = &current;
    WindowRender::SetRendererFactory(MakeFlatRenderer);
  }
  void TearDown() override {
    WindowRender::SetRendererFactory(nullptr);
    // Drops video option answers that a test queued but did not use up, so they cannot answer the
    // next test's dialog.
    AVISaveOptionsClearAnswers();
    script = nullptr;
    services.currentDocument = nullptr;
    document.reset();
    std::filesystem::remove_all(folder);
    GdiplusShutdown(token);
    DocumentFixture::TearDown();
  }

  // Compares whole lines, so the expected text has to include the leading blanks and stars of the
  // log line. The lines are copied out on each call, so it can be asked again as the log grows.
  static bool LogHas(WindowRender& window, const std::string& line) {
    Array<String> lines;
    window.GetLogLines(lines);
    for (std::int32_t i = 0; i < lines.GetCount(); ++i) {
      if (Utf8(lines[i]) == line) return true;
    }
    return false;
  }
  static std::string Status(const WindowRender& window) { return Utf8(window.GetValues().GetString(0x1210)); }

  Script current;
  ULONG_PTR token = 0;
  std::unique_ptr<DocumentScene> document;
  DataContainer* render = nullptr;
  std::string folder;
};

TEST(WindowRenderNames, OutputFileNamesAndDurations) {
  RP::Settings s;
  s.outputFile = u"OutputFile";
  s.outputFormat = RP::kFormatPng;
  // The frame number is padded to five digits and grows beyond them: 7 becomes 00007, while 100000
  // keeps its six digits. A slash is added only when the folder lacks one, and an empty folder
  // adds none. Video output is one file for the whole range, so its name carries no number.
  const struct {
    const char16_t* folder;
    std::int32_t format;
    std::int32_t frame;
    const char* expected;
  } names[] = {
      {u"", RP::kFormatPng, 7, "OutputFile_00007.png"},
      {u"", RP::kFormatPng, 10000, "OutputFile_10000.png"},
      {u"", RP::kFormatPng, 100000, "OutputFile_100000.png"},
      {u"/tmp/out", RP::kFormatPng, 7, "/tmp/out/OutputFile_00007.png"},
      {u"/tmp/out/", RP::kFormatPng, 7, "/tmp/out/OutputFile_00007.png"},
      {u"/tmp/out", 10, 12, "/tmp/out/OutputFile_00012.tga"},
      {u"/tmp/out", RP::kFormatVideo, 0, "/tmp/out/OutputFile.avi"},
  };
  for (const auto& n : names) {
    s.outputFolder = n.folder;
    s.outputFormat = n.format;
    EXPECT_EQ(Utf8(WindowRender::BuildOutputFileName(s, n.frame)), n.expected);
  }
  // The fields are days, hours, minutes and seconds: 86400 + 3600 + 60 + 1 has one of each. The
  // day field is not padded, and eleven days and 23 hours are expected as 1:23:00:00, so it does
  // not carry the full day count.
  const struct {
    std::int64_t seconds;
    const char* text;
  } durations[] = {{86400 + 3600 + 60 + 1, "1:01:01:01"}, {0, "0:00:00:00"}, {59, "0:00:00:59"},
                   {11 * 86400 + 23 * 3600, "1:23:00:00"}};
  for (const auto& d : durations) EXPECT_EQ(Utf8(WindowRender::FormatDuration(d.seconds)), d.text);
}

TEST_F(WindowRenderTest, RendersTheRangeAndSavesNumberedImages) {
  CustomDataView active;
  active.InitDefaultAttributes();
  active.GetAttributes()->SetString(CustomDataView::kNameId, u"active");
  // The active record is shared by the class and not held by one window. It is needed while the
  // render starts and is withdrawn right after, so the frames rendered later must not depend on
  // it.
  WindowRender::SetActiveViewRecord(&active);
  WindowRender window;
  EXPECT_TRUE(window.StartRender());
  WindowRender::SetActiveViewRecord(nullptr);
  ASSERT_TRUE(window.IsRendering());
  RunUntilDone(window);
  for (const char* name : {"OutputFile_00001.png", "OutputFile_00005.png", "OutputFile_00009.png"}) {
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
  }
  // Frame 2 lies inside the range but is skipped by the step of 4. File names carry the scene's
  // frame number, not the running count.
  EXPECT_FALSE(std::filesystem::exists(folder + "/OutputFile_00002.png"));
  // The log says where the files went.
  EXPECT_TRUE(LogHas(window, " * Saved " + folder + "/OutputFile_00009.png"));
  EXPECT_EQ(Status(window), "Rendering Completed!");
  // Index and count are in rendered frames, not scene frames: 1, 5 and 9 make three, and the index
  // equals the count once the last is done.
  EXPECT_EQ(window.GetValues().GetInt32(WindowRender::kFrameIndexId), 3);
  EXPECT_EQ(window.GetValues().GetInt32(WindowRender::kFrameCountId), 3);
  EXPECT_EQ(window.GetValues().GetInt32(WindowRender::kOutputWidthId), 32);
  EXPECT_EQ(Utf8(window.GetValues().GetString(WindowRender::kOutputFormatId)), "PNG");
  ASSERT_NE(window.GetLastFrame(), nullptr);
  EXPECT_TRUE(window.IsCommandEnabled(WindowRender::kCommandLastFrame));
  // The default setting renders through a copy of the active view's record.
  EXPECT_EQ(cameraName, "active");
  EXPECT_FALSE(window.IsCommandEnabled(WindowRender::kCommandCancel));
}

// The render thread calls the window's virtual operations: a window still being built (a
// derived one above all) starts nothing.
TEST_F(WindowRenderTest, AWindowRendersOnlyOnceStarted) {
  {
    // The inner block destroys the window before the counter and the folder are checked, so a
    // thread started during construction would have left its traces by then.
    AgreeingWindowRender window;
    EXPECT_FALSE(window.IsRendering());
    EXPECT_FALSE(window.IsCommandEnabled(WindowRender::kCommandCancel));
  }
  EXPECT_EQ(current.rendered, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(WindowRenderTest, AFrameThatCannotBeSavedFailsTheRender) {
  // This subfolder is never created, so the renderer delivers its frame but writing the file
  // fails. That separates a failed save from a failed frame.
  render->SetString(RP::kOutputFolderId, String::FromUtf8((folder + "/missing").c_str()));
  WindowRender window;
  ASSERT_TRUE(window.StartRender());
  RunUntilDone(window);
  EXPECT_EQ(Status(window), "Render Failed.");
  EXPECT_TRUE(LogHas(window, " *** The render did not complete."));
}

TEST_F(WindowRenderTest, SettingsThatCannotBeRenderedAreRefused) {
  // Each case spoils one setting of an otherwise valid set. In the second the height of 16 sits
  // exactly on the lower limit and is accepted, so the width of 9000 is what gets refused.
  const struct {
    std::int32_t id;
    std::int32_t value;
    const char* line;
  } cases[] = {
      {RP::kFrameStepId, 0, " *** Render settings refused: The frame step 0 is below 1."},
      {RP::kOutputWidthId, 9000, " *** Render settings refused: The output size 9000 x 16 is outside 16 to 8192."},
  };
  for (const auto& c : cases) {
    render->SetInt32(c.id, c.value);
    WindowRender window;
    EXPECT_FALSE(window.StartRender());
    EXPECT_FALSE(window.IsRendering());
    EXPECT_TRUE(LogHas(window, c.line)) << c.line;
    EXPECT_EQ(current.rendered, 0);
    // Both settings are put back whichever one was changed, so the next case again has a single
    // bad value.
    render->SetInt32(RP::kFrameStepId, 4);
    render->SetInt32(RP::kOutputWidthId, 32);
  }
}

TEST_F(WindowRenderTest, ARendererThatCannotBeMadeLeavesTheWindowIdle) {
  // The factory does return a renderer here, but its Open refuses. The window has to drop back to
  // idle as it does for a missing renderer.
  current.openAnswer = false;
  WindowRender window;
  EXPECT_FALSE(window.StartRender());
  EXPECT_FALSE(window.IsRendering());
  EXPECT_EQ(Status(window), "Render Failed.");
  // Without a factory no renderer can be created at all. The same window is used again, which
  // shows that a failed start does not block a later attempt.
  WindowRender::SetRendererFactory(nullptr);
  EXPECT_FALSE(window.RestartRenderer());
  EXPECT_TRUE(LogHas(window, " *** No renderer is available for offline rendering."));
}

TEST_F(WindowRenderTest, VideoOutputHasOneKeyFrameAFrameAlsoAfterARestart) {
  render->SetInt32(RP::kOutputFormatId, RP::kFormatVideo);
  // One answer is queued for each time the video file is opened: the first for StartRender, the
  // second for RestartRenderer. The choice is uncompressed frames.
  AVISaveOptionsQueueAnswer(comptypeDIB);
  AVISaveOptionsQueueAnswer(comptypeDIB);
  const std::string path = folder + "/OutputFile.avi";
  WindowRender window;
  ASSERT_TRUE(window.StartRender());
  RunUntilDone(window);
  ParsedAvi first = ParseAvi(path);
  ASSERT_TRUE(first.valid);
  EXPECT_EQ(first.frames.size(), 3u);
  ASSERT_EQ(first.index.size(), 3u);
  // 0x10 is the AVI index flag for a key frame, so each indexed frame can be decoded without the
  // ones before it.
  for (const auto& entry : first.index) EXPECT_EQ(entry.flags & 0x10, 0x10u);

  // With the end at 5 the range is frames 1 and 5. The restart writes to the same path, so finding
  // 2 frames and not 3 + 2 = 5 shows that the old video was replaced.
  render->SetInt32(RP::kEndFrameId, 5);
  ASSERT_TRUE(window.RestartRenderer());
  RunUntilDone(window);
  ParsedAvi second = ParseAvi(path);
  ASSERT_TRUE(second.valid);
  EXPECT_EQ(second.frames.size(), 2u);
  EXPECT_EQ(Status(window), "Rendering Completed!");
}

TEST_F(WindowRenderTest, CancellingTheVideoOptionsStartsNoRender) {
  render->SetInt32(RP::kOutputFormatId, RP::kFormatVideo);
  // An answer of 0 stands for a cancelled options dialog. The file is set up before the render
  // begins, so the refusal comes before a single frame is rendered.
  AVISaveOptionsQueueAnswer(0);
  WindowRender window;
  EXPECT_FALSE(window.StartRender());
  EXPECT_FALSE(window.IsRendering());
  EXPECT_TRUE(LogHas(window, " *** Failed creating AVI file: Failed to get codec information."));
  EXPECT_EQ(current.rendered, 0);
}

TEST_F(WindowRenderTest, CancelWhilePausedStopsTheThread) {
  // A range of 100000 frames cannot finish within the test, so the render can end only through the
  // cancel. Saving is off to keep those frames from being written to disk.
  render->SetInt32(RP::kEndFrameId, 100000);
  render->SetInt32(RP::kFrameStepId, 1);
  render->SetBool(RP::kSaveOutputId, false);
  AgreeingWindowRender window;
  ASSERT_TRUE(window.StartRender());
  ASSERT_TRUE(window.IsRendering());
  window.OnWindowCommand(WindowRender::kCommandPause);
  EXPECT_TRUE(window.IsPaused());
  EXPECT_TRUE(window.IsCommandEnabled(WindowRender::kCommandResume));
  // Gives the render thread time to notice the pause and settle into waiting. The cancel then has
  // to wake a waiting thread, not merely stop a busy one.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  window.OnWindowCommand(WindowRender::kCommandCancel);
  // No timer tick is run after the command, so the cancel itself has to end the render before it
  // returns.
  EXPECT_FALSE(window.IsRendering());
  EXPECT_FALSE(window.IsPaused());
  EXPECT_TRUE(LogHas(window, "Stopped"));
  EXPECT_EQ(Status(window), "Stopped");
  EXPECT_LT(current.rendered, 100000);
}

// Returns the first control bound to the attribute id, or null when the window has none. The
// window keeps ownership of the control.
Control* ControlOf(const Window& window, std::int32_t attributeId) {
  for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
    if (window.GetControl(i)->GetAttributeId() == attributeId) return window.GetControl(i);
  }
  return nullptr;
}

// What the render command opens: a top-level window of its class at its place, whose own
// 50 ms timer, run by the message loop, shows the frames, the log and the progress and
// saves the files.
TEST_F(WindowRenderTest, TheOpenedWindowShowsAndSavesItsFramesOnItsOwnTimer) {
  VirtualScreen::Reset();
  // Leaves frames 1 and 5, so two files are expected below.
  render->SetInt32(RP::kEndFrameId, 5);
  auto window = std::make_unique<WindowRender>();
  ASSERT_TRUE(window->Open(19));
  ASSERT_NE(window->GetHostWindow(), nullptr);
  // A native handle shows that a real top-level window was created; the other tests that only
  // start a render do without one.
  HWND handle = window->GetHostWindow()->m_hWnd;
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(window->IsChild());
  EXPECT_EQ(Utf8(window->GetClassName()), "WindowRender");
  EXPECT_EQ(window->GetWindowId(), 19) << "the render shortcuts apply while it has the focus";
  // Placed at (100, 20) with a client area of the initial rectangle's size.
  const RectInt placed = window->GetHostWindow()->GetNativeWindowRect();
  const RectInt client = window->GetClientRect();
  const RectInt wanted = WindowRender::GetInitialRect();
  // Position and size come from different rectangles on purpose: left and top from the native
  // window, width and height from the client area, since the frame and menu bar make the outer
  // window larger. Comparing vectors reports the four numbers together on a mismatch.
  EXPECT_EQ(std::vector<std::int32_t>({placed.left, placed.top, client.right - client.left, client.bottom - client.top}),
            std::vector<std::int32_t>({wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top}));
  ASSERT_NE(window->GetMenuBar(), nullptr);
  EXPECT_TRUE(window->IsTimerRunning());
  ASSERT_NE(window->GetImageView(), nullptr);
  ASSERT_NE(window->GetLogControl(), nullptr);
  ASSERT_NE(window->GetPanelGroup(), nullptr);
  for (std::int32_t id : {WindowRender::kFrameProgressId, WindowRender::kProgressId, WindowRender::kStatusId,
                          WindowRender::kCancelButtonId, WindowRender::kPauseButtonId}) {
    EXPECT_NE(ControlOf(*window, id), nullptr) << std::hex << id;
  }
  // The panel sits at the right, the image and the log at the left.
  const std::int32_t w = client.right - client.left, h = client.bottom - client.top;
  EXPECT_EQ(window->GetPanelGroup()->GetX(), w - 360);
  EXPECT_EQ(window->GetImageView()->GetRect().bottom - window->GetImageView()->GetY(), h - 240);
  EXPECT_EQ(window->GetLogControl()->GetY(), h - 200);

  ASSERT_TRUE(window->StartRender());
  // A guard against a hang only, long enough for a loaded machine under the thread checker.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (window->IsRendering() && std::chrono::steady_clock::now() < limit) {
    // The timer runs on the virtual clock: advancing it by one period makes the timer due, and
    // Pump delivers its message to the window. The sleep below is real time and lets the render
    // thread get on with its frame.
    VirtualScreen::AdvanceClock(WindowRender::kTimerMilliseconds);
    VirtualScreen::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(window->IsRendering());
  EXPECT_TRUE(std::filesystem::exists(folder + "/OutputFile_00001.png"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/OutputFile_00005.png"));
  // Counts the folder's entries, so a stray or misnumbered file fails the test even though both
  // expected names exist.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
  const Data* shown = window->GetValues().Find(WindowRender::kFrameImageId);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->GetBitmap(), nullptr) << "the image view shows the last frame";
  EXPECT_EQ(shown->GetBitmap()->GetWidth(), 32);
  // Each line gets a newline, so the search below matches only when the saved path runs to the end
  // of its line.
  std::string shownLog;
  for (std::int32_t i = 0; i < window->GetLogControl()->GetLineCount(); ++i)
    shownLog += Utf8(window->GetLogControl()->GetLine(i)) + "\n";
  EXPECT_NE(shownLog.find(" * Saved " + folder + "/OutputFile_00005.png\n"), std::string::npos) << shownLog;
  EXPECT_EQ(Status(*window), "Rendering Completed!");
}

TEST_F(WindowRenderTest, ItsButtonsPauseResumeAndCancelTheRender) {
  VirtualScreen::Reset();
  render->SetInt32(RP::kEndFrameId, 100000);
  render->SetInt32(RP::kFrameStepId, 1);
  render->SetBool(RP::kSaveOutputId, false);
  AgreeingWindowRender window;
  ASSERT_TRUE(window.Open(19));
  Control* pause = window.GetPauseButton();
  Control* cancel = ControlOf(window, WindowRender::kCancelButtonId);
  ASSERT_NE(pause, nullptr);
  ASSERT_NE(cancel, nullptr);
  // The same cancel button is checked before and after StartRender, so its state has to follow the
  // render and not stay as it was when the window opened.
  EXPECT_FALSE(window.IsControlEnabled(cancel)) << "nothing to cancel before the render";
  ASSERT_TRUE(window.StartRender());
  EXPECT_TRUE(window.IsControlEnabled(cancel));
  // While frames are running the button carries the string of kPauseTextId, and while paused that
  // of kPauseButtonId. The checks below follow it through one full round.
  EXPECT_EQ(pause->GetText(), window.GetString(WindowRender::kPauseTextId));
  // The same command pauses a running render and resumes a paused one, so three presses in this
  // test leave it paused.
  window.ControlNotifyCommand(pause, 0);
  EXPECT_TRUE(window.IsPaused());
  EXPECT_TRUE(window.IsControlChecked(pause));
  EXPECT_EQ(pause->GetText(), window.GetString(WindowRender::kPauseButtonId));
  window.ControlNotifyCommand(pause, 0);
  EXPECT_FALSE(window.IsPaused());
  EXPECT_EQ(pause->GetText(), window.GetString(WindowRender::kPauseTextId));
  window.ControlNotifyCommand(pause, 0);
  // Cancelled while paused, so the cancel has to clear the paused state as well as end the render.
  window.ControlNotifyCommand(cancel, 0);
  EXPECT_FALSE(window.IsRendering());
  EXPECT_FALSE(window.IsPaused());
  EXPECT_EQ(Status(window), "Stopped");
  EXPECT_LT(current.rendered, 100000);
}

}  // namespace
}  // namespace QEL::test
