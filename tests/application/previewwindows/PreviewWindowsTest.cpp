/*
 * Exercises the material and texture preview windows: their layout, their background render, the
 * toning of its result for display, and how they restart and close. A window starts rendering on
 * worker threads as soon as it is made, and WaitForRender polls until that work ends. The finished
 * render then reaches the display image through UpdateImage or a timer tick, so the tests wait
 * first and tone second. GetRenderCount tells a new render from a mere retoning. The thread
 * starter is shared by the whole process, so a test that replaces it does so before making its
 * window, and TearDown puts it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "../files/RunningLibrary.h"
#include "application/windows/PreviewRenderThreads.h"
#include "application/windows/WindowManagerShading.h"
#include "application/windows/WindowPreview.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/CQELWinWindow.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ManagerWindow.h"
#include "library/gui/WindowServices.h"
#include "library/image/Bitmap.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

using Clock = std::chrono::steady_clock;

// Gives the tests a running library with one material and one checker texture to preview. The
// previews refer to them by object id, so both must be in the document before a window is made.
class PreviewWindows : public RunningLibrary {
 protected:
  void SetUp() override {
    RunningLibrary::SetUp();
    Start();
    material = AddObject(0x3010);
    checker = AddObject(0x2060);
    ASSERT_TRUE(material && checker);
  }
  // The starter is reset before the library goes down, so a gate or a refusing starter installed
  // by one test cannot reach the windows of the next.
  void TearDown() override {
    SetPreviewThreadStarter(nullptr);
    RunningLibrary::TearDown();
  }

  // Returns null when the class cannot be created, which SetUp turns into a failure. Otherwise the
  // object is handed to the current document's class library, and the tests keep a plain pointer
  // to it without deleting it.
  BaseClass* AddObject(std::int32_t classId) const {
    BaseClass* object = CreateObjectOfClass(Current(), nullptr, classId);
    if (!object) return nullptr;
    Current()->GetClassLibrary()->AddObject(object, nullptr);
    Current()->GetClassLibrary()->Update();
    return object;
  }
  // False when the render is still running after the time limit.
  static bool WaitForRender(const WindowPreview& window) {
    // The loop sleeps without pumping messages, so no timer tick reaches the window while it
    // waits. A render that ends here is therefore finished but not yet shown.
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (window.IsRendering()) {
      if (Clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static SizeInt ClientOf(const Window& window) {
    const RectInt client = window.GetClientRect();
    return SizeInt{client.right - client.left, client.bottom - client.top};
  }
  static Color PixelOf(const Bitmap* image, std::int32_t x, std::int32_t y) {
    Color color;
    return image->GetPixel(color, PointInt{x, y});
  }
  // Sums the differences of the three colour channels and ignores alpha: equal colours give 0, and
  // black against white gives 3.
  static double Distance(const Color& a, const Color& b) {
    return std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue);
  }
  // Samples every fourth pixel in both directions, so a single lit pixel between the samples would
  // be missed. That is enough to tell a rendered image from a black one.
  static bool AnyLit(const Bitmap* image) {
    for (std::int32_t y = 0; y < image->GetHeight(); y += 4) {
      for (std::int32_t x = 0; x < image->GetWidth(); x += 4) {
        const Color c = PixelOf(image, x, y);
        if (c.red + c.green + c.blue > 0.0) return true;
      }
    }
    return false;
  }

  BaseClass* material = nullptr;
  BaseClass* checker = nullptr;
};

// The client is larger than the image by a fixed margin: 278 - 256 = 22 across for both kinds, and
// 410 - 256 = 154 down for the material. The texture window needs 494 - 256 = 238 down, since its
// panel holds more fields.
TEST_F(PreviewWindows, ClientAndImageSizesFollowThePreviewSize) {
  auto* materialWindow = new WindowPreviewMaterial(material->GetObjectId(), 256);
  EXPECT_EQ(ClientOf(*materialWindow).cx, 278);
  EXPECT_EQ(ClientOf(*materialWindow).cy, 410);
  EXPECT_EQ(materialWindow->GetImageWidth(), 256);
  EXPECT_EQ(materialWindow->GetImageHeight(), 256);
  auto* textureWindow = new WindowPreviewTexture(checker->GetObjectId(), 256);
  EXPECT_EQ(ClientOf(*textureWindow).cx, 278);
  EXPECT_EQ(ClientOf(*textureWindow).cy, 494);
  EXPECT_EQ(textureWindow->GetImageHeight(), 256);
  delete materialWindow;
  delete textureWindow;
}

// Every field of the panel shows whole, at the opening size and at the smallest.
TEST_F(PreviewWindows, ThePanelsFieldsShowWholeAtEverySize) {
  for (const bool texture : {false, true}) {
    WindowPreview* window = texture ? static_cast<WindowPreview*>(new WindowPreviewTexture(checker->GetObjectId(), 128))
                                    : new WindowPreviewMaterial(material->GetObjectId(), 128);
    for (const bool smallest : {false, true}) {
      // The first pass leaves the window at its opening size and the second shrinks the same
      // window to its minimum, so the layout is checked after a resize as well as after creation.
      if (smallest) window->OnSize(window->GetMinWidth(), window->GetMinHeight());
      std::int32_t edits = 0;
      for (std::int32_t i = 0; i < window->GetControlCount(); ++i) {
        const Control* control = window->GetControl(i);
        if (control->GetControlType() != Control::kTypeEdit) continue;
        ++edits;
        const RectInt rect = control->GetRect();
        const RectInt visible = control->GetVisibleRect(false);
        // Top and bottom are compared, not left and right: a field counts as whole here when no
        // part of its height is cut off.
        EXPECT_EQ(visible.top, rect.top) << texture << smallest << " " << std::hex << control->GetId();
        EXPECT_EQ(visible.bottom, rect.bottom) << texture << smallest << " " << std::hex << control->GetId();
      }
      // Without this count the loop would pass even if the window had no edit fields at all.
      EXPECT_EQ(edits, texture ? 5 : 2);
    }
    delete window;
  }
}

TEST_F(PreviewWindows, AFinishedRenderIsShownAndTonedWithoutRenderingAgain) {
  auto* window = new WindowPreviewMaterial(material->GetObjectId(), 128);
  ASSERT_TRUE(WaitForRender(*window));
  // Tones the finished render directly, in place of the timer tick that would do it in a running
  // message loop.
  window->UpdateImage();
  ASSERT_NE(window->GetDisplayImage(), nullptr);
  EXPECT_TRUE(AnyLit(window->GetDisplayImage()));
  EXPECT_EQ(window->GetValues()->GetFloat64(WindowPreview::kProgressId), 1.0);
  // The count is taken after the render has ended, so the comparison below catches a restart
  // caused by the intensity change.
  const std::int32_t renders = window->GetRenderCount();
  window->GetValues()->SetFloat64(WindowPreview::kIntensityId, 0.0);
  // Passing no control still makes the window tone its image again. With intensity 0 the result is
  // black, although the render behind it is unchanged.
  window->ControlNotifyChange(nullptr);
  EXPECT_FALSE(AnyLit(window->GetDisplayImage()));
  EXPECT_EQ(window->GetRenderCount(), renders);
  EXPECT_FALSE(window->IsRendering());
  delete window;
}

TEST_F(PreviewWindows, TheMessageLoopTimerPaintsAFinishedRenderAndTonesItForFourTicksOnly) {
  // Moves the virtual clock on by one timer period and then pumps, because the timer message is
  // handled in the pump and not by the clock itself.
  const auto tick = [] {
    VirtualScreen::AdvanceClock(WindowPreview::kTimerMilliseconds);
    VirtualScreen::Pump();
  };
  for (const bool isMaterial : {true, false}) {
    SCOPED_TRACE(isMaterial ? "material" : "texture");
    WindowPreview* window = isMaterial
                                ? static_cast<WindowPreview*>(new WindowPreviewMaterial(material->GetObjectId(), 128))
                                : new WindowPreviewTexture(checker->GetObjectId(), 128);
    ASSERT_TRUE(WaitForRender(*window));
    ASSERT_NE(window->GetDisplayImage(), nullptr);
    // The render is done but no message has been pumped since the window opened, so the display
    // image must still be black.
    EXPECT_FALSE(AnyLit(window->GetDisplayImage()));
    tick();
    EXPECT_TRUE(AnyLit(window->GetDisplayImage()));
    EXPECT_EQ(window->GetValues()->GetFloat64(WindowPreview::kProgressId), 1.0);
    const Control* image = nullptr;
    // Relies on GetControl returning null past the last control to end the loop.
    for (std::int32_t i = 0; window->GetControl(i); ++i) {
      if (window->GetControl(i)->GetId() == WindowPreview::kDisplayId) image = window->GetControl(i);
    }
    ASSERT_NE(image, nullptr);
    // The screen shows the toned image where the image control is.
    const RectInt area = image->GetRect();
    HWND handle = window->GetHostWindow()->m_hWnd;
    for (const PointInt at : {PointInt{40, 40}, PointInt{64, 64}, PointInt{90, 70}}) {
      const Color shown = PixelOf(window->GetDisplayImage(), at.x, at.y);
      // The image starts one pixel inside the control's rectangle, hence the 1 added on both axes.
      // Image pixel (40, 40) is looked up at (left + 41, top + 41).
      const DWORD screen = VirtualScreen::Pixel(handle, area.left + 1 + at.x, area.top + 1 + at.y);
      // All bits set is taken as no pixel. It has to be ruled out first, since unpacking it below
      // would yield plain white.
      ASSERT_NE(screen, 0xFFFFFFFFu);
      // Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest byte. For example
      // 0x00FF8000 gives red 1.0, green 128 / 255 = 0.502 and blue 0.
      const Color painted{((screen >> 16) & 0xFF) / 255.0, ((screen >> 8) & 0xFF) / 255.0, (screen & 0xFF) / 255.0,
                          1.0};
      // Rounding to 8 bits costs at most 0.5 / 255 a channel, about 0.006 over three channels, so
      // 0.02 leaves room for that but not for a different picture.
      EXPECT_LT(Distance(shown, painted), 0.02) << at.x << "," << at.y;
    }
    window->GetValues()->SetFloat64(WindowPreview::kIntensityId, 0.0);
    // Starts at 1 because the tick above has already used one of the kRefreshCount refreshes. The
    // ticks here use up the rest, and the last of them must still pick up the new intensity.
    for (std::int32_t i = 1; i < WindowPreview::kRefreshCount; ++i) tick();
    EXPECT_FALSE(AnyLit(window->GetDisplayImage()));
    // The value changes without a ControlNotifyChange, so a tick would be the one way for it to
    // reach the image. The image staying black shows that the countdown has run out.
    window->GetValues()->SetFloat64(WindowPreview::kIntensityId, 1.0);
    tick();
    EXPECT_FALSE(AnyLit(window->GetDisplayImage())) << "an idle window stops toning after its countdown";
    delete window;
  }
}

TEST_F(PreviewWindows, TextureRepeatsTileTheImageFourAcrossAndTwiceDown) {
  auto* window = new WindowPreviewTexture(checker->GetObjectId(), 128);
  ASSERT_TRUE(WaitForRender(*window));
  const Bitmap* image = window->GetRenderImage();
  ASSERT_NE(image, nullptr);
  // Keeps a copy of the image row by row, so pixel (x, y) is at y * 128 + x. The copy is needed
  // because the second render is read through the same bitmap pointer.
  std::vector<Color> once;
  for (std::int32_t y = 0; y < 128; ++y) {
    for (std::int32_t x = 0; x < 128; ++x) once.push_back(PixelOf(image, x, y));
  }
  window->GetValues()->SetInt32(WindowPreview::kRepeatUId, 4);
  window->GetValues()->SetInt32(WindowPreview::kRepeatVId, 2);
  {
    // A temporary edit carrying the id of the first repeat field stands in for the user's input.
    // Both repeats are set beforehand, so this one notification restarts the render with both.
    ControlEdit edit(window);
    edit.SetId(WindowPreview::kRepeatUId);
    window->ControlNotifyChange(&edit);
  }
  ASSERT_TRUE(WaitForRender(*window));
  // Pixel (x, y) now shows what (4x, 2y) showed, wrapped.
  double apart = 0.0;
  std::int32_t differing = 0;
  for (std::int32_t y = 0; y < 128; y += 3) {
    for (std::int32_t x = 0; x < 128; x += 3) {
      // Multiplication and remainder bind equally and run left to right, so 4 * x % 128 is (4 * x)
      // % 128. For x = 33 and y = 66 both products are 132, which wrap to 4, and the pixel is
      // compared with once[4 * 128 + 4].
      apart += Distance(PixelOf(image, x, y), once[(2 * y % 128) * 128 + 4 * x % 128]);
      if (Distance(PixelOf(image, x, y), once[y * 128 + x]) > 0.1) ++differing;
    }
  }
  // Steps of 3 from 0 to 126 give 43 samples an axis, 1849 in all. The mean is limited rather than
  // each sample, so a few pixels on the edges of the checks may differ.
  EXPECT_LT(apart / (43 * 43), 0.05);
  // Guards against an image that ignores the repeats: more than 184 of the 1849 samples must have
  // changed.
  EXPECT_GT(differing, 43 * 43 / 10) << "the repeats changed the image";
  delete window;
}

// Holds each render thread started while the gate is shut before its body, so a render is
// certainly still running when the window closes, however slow the machine. Threads started
// while it was open are never held: the window waits for them when it restarts its render.
struct GatedStart {
  // Shared by the test and the render threads, hence atomic. It is static because Start and Main
  // are plain function pointers without room for an object.
  static inline std::atomic<bool> open{false};
  struct Run {
    ThreadFunction body;
    void* userData;
    bool held;
  };
  // Takes over the Run made by Start: copies it and frees it before the body runs, so nothing is
  // left to clean up however long the render takes.
  static void Main(void* argument) {
    const Run run = *static_cast<Run*>(argument);
    delete static_cast<Run*>(argument);
    while (run.held && !open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run.body(run.userData);
  }
  static HANDLE Start(ThreadFunction function, void* userData, std::int32_t idealProcessor) {
    // Whether a thread is held is settled here, when it is started. Shutting the gate later does
    // not stop a thread that began while it was open.
    auto* run = new Run{function, userData, !open.load()};
    HANDLE thread = CreateWorkerThread(Main, run, idealProcessor);
    // Main will not run when the thread could not be made, so the Run has to be freed here.
    if (!thread) delete run;
    return thread;
  }
};

TEST_F(PreviewWindows, ClosingDuringALargeRenderReturnsPromptly) {
  GatedStart::open = true;
  SetPreviewThreadStarter(GatedStart::Start);
  auto* window = new WindowPreviewMaterial(material->GetObjectId(), 512);
  // The window restarts its render while it opens; the render held is the one a new size
  // starts afterwards.
  GatedStart::open = false;
  const SizeInt client = ClientOf(*window);
  // The size is the one the window already has. Outside a border drag this is expected to start a
  // render even so.
  window->OnSize(client.cx, client.cy);
  ASSERT_TRUE(window->IsRendering());
  // The gate opens before the window is deleted, because a thread still held could not end while
  // the window waits for it. The time measured is then that of abandoning a 512 by 512 render.
  GatedStart::open = true;
  const auto started = Clock::now();
  delete window;
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
}

TEST_F(PreviewWindows, ABorderDragRendersOnceWhenItEnds) {
  auto* window = new WindowPreviewMaterial(material->GetObjectId(), 128);
  const std::int32_t renders = window->GetRenderCount();
  window->OnEnterSizeMove();
  for (const std::int32_t step : {10, 20, 30}) {
    // The opening render is not waited for, so the check below also requires the drag to have
    // stopped it if it was still running.
    window->OnSize(150 + step, 282 + step);
    EXPECT_FALSE(window->IsRendering());
  }
  EXPECT_EQ(window->GetRenderCount(), renders);
  // The sizes seen during the drag are remembered as one pending restart, which OnExitSizeMove
  // carries out.
  EXPECT_TRUE(window->IsRestartPending());
  window->OnExitSizeMove();
  EXPECT_EQ(window->GetRenderCount(), renders + 1);
  // The last step makes the client 180 by 312. Less the margins of 22 and 154, that leaves an
  // image of 158 by 158.
  EXPECT_EQ(window->GetImageWidth(), 158);
  EXPECT_EQ(window->GetImageHeight(), 158);
  window->OnEnterSizeMove();
  window->OnExitSizeMove();
  EXPECT_EQ(window->GetRenderCount(), renders + 1) << "a move without a size change renders nothing";
  delete window;
}

// Repeats the border drag through the host window's own messages instead of direct calls, so the
// path from the window procedure to the preview is covered too.
TEST_F(PreviewWindows, ADragThroughTheHostWindowRendersOnceAtTheLastSize) {
  auto* window = new WindowPreviewMaterial(material->GetObjectId(), 128);
  ASSERT_TRUE(WaitForRender(*window));
  const std::int32_t renders = window->GetRenderCount();
  const std::int32_t imageWidth = window->GetImageWidth();
  const std::int32_t imageHeight = window->GetImageHeight();
  HWND handle = window->GetHostWindow()->m_hWnd;
  RECT outer;
  ASSERT_TRUE(GetWindowRect(handle, &outer));
  std::vector<RECT> steps;
  // The steps change the outer rectangle. The frame around the client keeps its thickness, so 30
  // more outside is 30 more for the image.
  for (const LONG step : {10, 20, 30})
    steps.push_back(RECT{outer.left, outer.top, outer.right + step, outer.bottom + step});
  VirtualScreen::DragBorder(handle, WMSZ_BOTTOMRIGHT, steps);
  EXPECT_EQ(window->GetRenderCount(), renders + 1);
  EXPECT_FALSE(window->IsRestartPending());
  EXPECT_EQ(window->GetImageWidth(), imageWidth + 30);
  EXPECT_EQ(window->GetImageHeight(), imageHeight + 30);
  ASSERT_TRUE(WaitForRender(*window));
  delete window;
}

// Starts that fail are not counted as renders and leave nothing to wait for, so the window must
// report itself idle and close without delay.
TEST_F(PreviewWindows, AThreadThatCannotStartLeavesTheImageBlackAndClosesAtOnce) {
  SetPreviewThreadStarter([](ThreadFunction, void*, std::int32_t) -> HANDLE { return nullptr; });
  auto* window = new WindowPreviewMaterial(material->GetObjectId(), 128);
  EXPECT_FALSE(window->IsRendering());
  EXPECT_EQ(window->GetRenderCount(), 0);
  window->UpdateImage();
  ASSERT_NE(window->GetDisplayImage(), nullptr);
  EXPECT_FALSE(AnyLit(window->GetDisplayImage()));
  const auto started = Clock::now();
  delete window;
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
}

// Runs the job on the calling thread, without a window. A single row is the edge case for
// progress: a fraction taken as row / (height - 1) would be 0 / 0 here, yet the job must end at
// exactly 1.
TEST_F(PreviewWindows, ASingleRowRenderReportsCompleteProgress) {
  Bitmap* image = Bitmap::CreateNew(RGBAFloat, 8, 1);
  ASSERT_NE(image, nullptr);
  PreviewRenderJob job;
  job.document = Current();
  job.objectId = material->GetObjectId();
  job.width = 8;
  job.height = 1;
  job.image = image;
  ThreadMaterialPreview::Run(&job);
  EXPECT_TRUE(job.done.load());
  EXPECT_EQ(job.progress.load(), 1.0);
  EXPECT_EQ(job.finishedRows.load(), 1);
  delete image;
}

TEST_F(PreviewWindows, TheShadingManagerGivesAnOpenPreviewTheClientOfTheNewSize) {
  WindowManagerShading manager(nullptr);
  // The command carries no object, so the material is selected first for the preview to open on.
  Current()->GetClassLibrary()->SelectOnly(ClassLibrary::kSelectionMaterials, material, nullptr);
  manager.OnWindowCommand(0x6201);
  const ManagerWindow* registry = GetWindowServices().GetWindowRegistry();
  ASSERT_NE(registry, nullptr);
  Window* preview = registry->FindWindow(WindowPreviewMaterial::kClassId);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(ClientOf(*preview).cx, 150);
  manager.OnWindowCommand(0x6202);
  // The second command must resize the window that is already open, not make another, so the same
  // pointer is expected back. The client grows from 128 + 22 = 150 to 256 + 22 = 278.
  EXPECT_EQ(registry->FindWindow(WindowPreviewMaterial::kClassId), preview);
  EXPECT_EQ(ClientOf(*preview).cx, 278);
  EXPECT_EQ(ClientOf(*preview).cy, 410);
  delete preview;
}

}  // namespace
}  // namespace QEL::test
