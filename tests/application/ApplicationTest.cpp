/*
 * Checks how the application object reads its command line, maps keys, routes input and spends
 * idle time. The routing tests hand messages straight to PreTranslateMessage and compare its
 * answer with what a recording window received. The idle test drives OnIdle by hand through a
 * stopped, a playing and again a stopped timeline. Both work on the one shared library object, so
 * pointers to a test's own objects are taken out of it before those objects go.
 */
#include "application/Application.h"

#include <gtest/gtest.h>

#include <vector>

#include "../library/core/TestServices.h"
#include "application/ClassTable.h"
#include "application/CommandLine.h"
#include "application/DocumentScene.h"
#include "application/KeyboardManager.h"
#include "application/Library.h"
#include "application/ProgramGlobals.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/gui/MainFrame.h"
#include "library/gui/OpenPopup.h"
#include "library/gui/Window.h"
#include "RecordingWindow.h"
#include "library/image/Bitmap.h"
#include "library/shading/Material.h"
#include "library/shading/PreviewThreads.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

// The switch counts only as the whole text in lower case; "-DEBUG" and "-debug x.vnt" come back as
// paths. One pair of quotes is stripped at most, so five quotes leave three.
TEST(CommandLine, DebugSwitchPathsAndQuotes) {
  const struct {
    const char16_t* text;
    bool debugMode;
    const char16_t* path;
  } cases[] = {
      {u"-debug", true, u""},
      {u"-DEBUG", false, u"-DEBUG"},
      {u"-debug x.vnt", false, u"-debug x.vnt"},
      {u"a.vn", false, u""},
      {u"a.vnt", false, u"a.vnt"},
      {u"", false, u""},
      {u"\"My Scenes/x y.vnt\"", false, u"My Scenes/x y.vnt"},
      // Only an opening quote: the quote goes, the path keeps its last character.
      {u"\"My Scenes/x y.vnt", false, u"My Scenes/x y.vnt"},
      {u"\"\"\"\"\"", false, u"\"\"\""},
  };
  for (const auto& row : cases) {
    const CommandLineChoice choice = ReadCommandLine(row.text);
    EXPECT_EQ(choice.debugMode, row.debugMode) << String(row.text).ToUtf8();
    EXPECT_EQ(choice.path, String(row.path)) << String(row.text).ToUtf8();
  }
}

// The rows pin both ends of each run: codes 28 to 53 are the letters 65 to 90, and 54 to 63 the
// keypad digits 96 to 105. Codes outside the table, 0 among them, give -1.
TEST(KeyTable, CodesAndVirtualKeys) {
  const struct {
    std::int32_t code;
    std::int32_t virtualKey;
  } rows[] = {{0, -1},   {1, 16},   {2, 17},   {3, 27},   {4, 13},   {5, 8},    {6, 9},    {7, 32},
              {15, 40},  {16, 45},  {17, 46},  {18, 48},  {27, 57},  {28, 65},  {53, 90},  {54, 96},
              {63, 105}, {64, 106}, {65, 107}, {66, 109}, {68, 111}, {69, 112}, {80, 123}, {81, 186},
              {87, 192}, {88, 219}, {91, 222}, {92, -1},  {-1, -1}};
  for (const auto& row : rows) EXPECT_EQ(GetVirtualKey(row.code), row.virtualKey) << row.code;
  // Starts at 1 because code 0 has no virtual key to map back. The round trip also proves that no
  // two codes share a virtual key.
  for (std::int32_t code = 1; code < kKeyCodeCount; ++code) EXPECT_EQ(GetKeyCode(GetVirtualKey(code)), code);
  // The keypad separator, F13, Alt and the Windows keys have no code.
  for (std::int32_t virtualKey : {108, 124, 18, 91}) EXPECT_EQ(GetKeyCode(virtualKey), 0) << virtualKey;
}

// The program's application object with a keyboard manager and a focused window of the
// test's own.
class KeyRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    GetLibrary().keyboard = &keyboard;
    // Setting the focus already records a GotFocus in the window, so inputs[0] is that entry in
    // every routing test and the expected counts include it.
    keyboard.SetFocusWindow(&focus);
  }
  void TearDown() override {
    // The window is destroyed before the manager, being declared after it, so the manager must let
    // go of it first.
    keyboard.SetFocusWindow(nullptr);
    GetLibrary().keyboard = nullptr;
    GetLibrary().inputBlocked = false;
  }
  // TRUE means the message was consumed here; FALSE lets it go on to the platform.
  BOOL Route(UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{nullptr, message, wParam, lParam, 0, POINT{0, 0}};
    return GetWinApp().PreTranslateMessage(&msg);
  }

  KeyboardManager keyboard{GetLibrary()};
  InputRecordingWindow focus;
};

TEST_F(KeyRouting, KeyUpGoesToTheFocusedWindowAndOnlyShiftAndControlGoOn) {
  // Bit 24 of lParam is the extended-key flag and arrives as values[1]. The virtual key 'A' (65)
  // arrives as code 28, with the raw 65 kept in values[2].
  EXPECT_TRUE(Route(WM_KEYUP, 'A', 1 << 24));
  EXPECT_FALSE(Route(WM_KEYUP, 16, 0));
  EXPECT_FALSE(Route(WM_KEYUP, 17, 0));
  EXPECT_TRUE(Route(WM_KEYUP, 124, 0));
  const Array<WindowInput>& inputs = focus.GetInputs();
  // One focus entry and four key-ups: Shift and Control reach the window even though Route
  // returned FALSE for them, and key 124 arrives as code 0.
  ASSERT_EQ(inputs.GetCount(), 5);
  EXPECT_EQ(inputs[0].kind, WindowInput::GotFocus);
  EXPECT_EQ(inputs[1].kind, WindowInput::KeyUp);
  EXPECT_EQ(inputs[1].values[0], 28);
  EXPECT_EQ(inputs[1].values[1], 1);
  EXPECT_EQ(inputs[1].values[2], 'A');
  EXPECT_EQ(inputs[2].values[0], kKeyShift);
  EXPECT_EQ(inputs[3].values[0], kKeyControl);
  EXPECT_EQ(inputs[4].values[0], 0);
}

TEST_F(KeyRouting, KeyDownGoesToTheKeyboardManagerWithItsCharacterTakenFromTheQueue) {
  EXPECT_TRUE(Route(WM_KEYDOWN, 'A', 0x001E0001));
  EXPECT_TRUE(Route(WM_KEYDOWN, 124, 1 << 24));
  // A modifier the window did not handle goes on to the platform.
  EXPECT_FALSE(Route(WM_KEYDOWN, 16, 0));
  const Array<WindowInput>& inputs = focus.GetInputs();
  ASSERT_EQ(inputs.GetCount(), 4);
  EXPECT_EQ(inputs[1].kind, WindowInput::KeyDown);
  EXPECT_EQ(inputs[1].values[0], 28);
  EXPECT_EQ(inputs[1].values[1], 'a');
  EXPECT_EQ(inputs[1].values[2], 0);
  // A key outside the table is code 0; it made no character.
  EXPECT_EQ(inputs[2].values[0], 0);
  EXPECT_EQ(inputs[2].values[1], -1);
  EXPECT_EQ(inputs[2].values[2], 1);
  EXPECT_EQ(inputs[3].values[0], kKeyShift);
  // A WM_CHAR still queued here would reach the program a second time as a message of its own.
  MSG left{};
  EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));
}

TEST_F(KeyRouting, EscapeIsTakenOnKeyDownAndWindowsSeeOnlyItsKeyUp) {
  // The key-down is consumed yet leaves no record, so the only entry after the focus is the
  // key-up.
  EXPECT_TRUE(Route(WM_KEYDOWN, 27, 0x00010001));
  EXPECT_TRUE(Route(WM_KEYUP, 27, 0xC0010001));
  const Array<WindowInput>& inputs = focus.GetInputs();
  ASSERT_EQ(inputs.GetCount(), 2);
  EXPECT_EQ(inputs[1].kind, WindowInput::KeyUp);
  EXPECT_EQ(inputs[1].values[0], kKeyEscape);
}

TEST_F(KeyRouting, WheelReachesTheFocusedWindowWithToolkitFlagsAndSignedValuesAndGoesOn) {
  // Going through uint16_t keeps the sign bits inside the high word: -120 becomes 0xFF88, with the
  // key bits below it. The router must widen both high words as signed, or -5 would arrive as
  // 65531.
  const WPARAM wParam = (static_cast<WPARAM>(static_cast<std::uint16_t>(-120)) << 16) | MK_LBUTTON | MK_SHIFT;
  const LPARAM lParam = (static_cast<LPARAM>(static_cast<std::uint16_t>(-5)) << 16) | 300;
  EXPECT_FALSE(Route(WM_MOUSEWHEEL, wParam, lParam));
  const Array<WindowInput>& inputs = focus.GetInputs();
  ASSERT_EQ(inputs.GetCount(), 2);
  EXPECT_EQ(inputs[1].kind, WindowInput::MouseWheel);
  EXPECT_EQ(inputs[1].values[0], 0x21);
  EXPECT_EQ(inputs[1].values[1], 300);
  EXPECT_EQ(inputs[1].values[2], -5);
  EXPECT_EQ(inputs[1].values[3], -120);
}

TEST_F(KeyRouting, SystemKeysAndBlockedInputAreNotRouted) {
  // Input is not blocked yet, so these two are refused for being system keys; only the WM_KEYUP
  // below tests the block.
  EXPECT_FALSE(Route(WM_SYSKEYUP, 'A', 0));
  EXPECT_FALSE(Route(WM_SYSKEYDOWN, 'A', 0));
  GetLibrary().inputBlocked = true;
  EXPECT_FALSE(Route(WM_KEYUP, 'A', 0));
  EXPECT_EQ(focus.GetInputs().GetCount(), 1);
}

// Input is blocked while a modal pop-up menu runs; Escape still ends the run.
TEST_F(KeyRouting, EscapeEndsTheRunningPopupMenuWhileInputIsBlocked) {
  // Stands in for a running menu and notes each result its modal loop is ended with.
  struct Menu : Window {
    void EndModalLoop(std::int32_t result) override { results.push_back(result); }
    std::vector<std::int32_t> results;
  };
  Menu menu;
  GetLibrary().inputBlocked = true;
  EXPECT_EQ(SetModalPopupMenu(&menu), nullptr);
  EXPECT_FALSE(Route(WM_KEYDOWN, 'A', 0x001E0001));
  EXPECT_TRUE(menu.results.empty()) << "other keys stay blocked";
  EXPECT_TRUE(Route(WM_KEYDOWN, 27, 0x00010001));
  // Escape ends the menu with -1 and also unregisters it, which the second Escape proves by adding
  // no result.
  EXPECT_EQ(menu.results, std::vector<std::int32_t>{-1});
  // Nothing runs any more: the key goes on as every blocked key does.
  EXPECT_FALSE(Route(WM_KEYDOWN, 27, 0x00010001));
  EXPECT_EQ(menu.results.size(), 1u);
  EXPECT_EQ(focus.GetInputs().GetCount(), 1);
}

// Counts idle messages and ignores all others the dispatcher sends.
struct IdleRecorder : CoreClass {
  String GetClassName() const override { return u"IdleRecorder"; }
  void OnMessage(std::int32_t id, std::int64_t) override {
    if (id == MESSAGE_IDLE) ++idles;
  }
  int idles = 0;
};

TEST(IdlePass, PreviewsStepWhileStoppedAndIdleIsSentWithADocumentOnly) {
  TestServices services;
  services.templates = new TemplateRegistry;
  RegisterAllClasses();
  ASSERT_TRUE(DocumentScene::RegisterTemplate());
  DocumentScene document(DocumentScene::kUser);
  ASSERT_TRUE(document.InitDefaults());
  MessageDispatcher dispatcher;
  IdleRecorder recorder;
  dispatcher.AddListener(&recorder);
  CQELWinMainFrame frame;
  Library& library = GetLibrary();
  library.messages = &dispatcher;
  BaseClass* material = CreateObjectOfClass(&document, nullptr, Material::kClassId);
  ASSERT_NE(material, nullptr);
  document.GetClassLibrary()->AddObject(material, nullptr);
  // Reads the attribute afresh on each call, since the idle passes change it.
  const auto previewState = [&] { return material->GetAttributes()->GetInt32(Material::kPreviewStateId); };
  GetThreadMaterial().Start();
  ASSERT_NE(GetThreadMaterial().GetState(), nullptr);

  // The platform's first pass wants more idle time: nothing of the program's runs.
  EXPECT_TRUE(GetWinApp().OnIdle(0));
  EXPECT_FALSE(GetWinApp().OnIdle(1));
  EXPECT_EQ(recorder.idles, 0);
  EXPECT_NE(previewState(), Material::kPreviewQueued);

  // With a frame and a document in place, the next pass sends one idle message and queues the
  // material's preview.
  library.mainFrame = &frame;
  library.currentDocument = &document;
  services.currentDocument = &document;
  EXPECT_FALSE(GetWinApp().OnIdle(1));
  EXPECT_EQ(recorder.idles, 1);
  EXPECT_EQ(previewState(), Material::kPreviewQueued);
  // The preview is rendered on another thread, so this polls for at least five seconds before
  // giving up; the assertion after it tells success from a timeout.
  for (int i = 0; i < 5000 && GetThreadMaterial().GetState()->status.load() != kStatusReady; ++i) Sleep(1);
  ASSERT_EQ(GetThreadMaterial().GetState()->status.load(), kStatusReady);
  // Kept to compare by pointer: the finished preview must not replace this thumbnail until a pass
  // runs with the timeline stopped.
  const Bitmap* pending = material->GetAttributes()->GetBitmap(Material::kThumbnailId);

  // While the timeline plays, each pass steps it and the previews wait.
  document.GetAttributes()->SetInt32(DocumentScene::kPlayStateId, 1);
  // TRUE asks for another idle pass at once, which keeps playback moving. The finished preview
  // stays ready but uncollected.
  EXPECT_TRUE(GetWinApp().OnIdle(1));
  EXPECT_EQ(document.GetCurrentFrame(), 2);
  EXPECT_EQ(recorder.idles, 2);
  EXPECT_EQ(GetThreadMaterial().GetState()->status.load(), kStatusReady);
  EXPECT_EQ(material->GetAttributes()->GetBitmap(Material::kThumbnailId), pending);

  document.GetAttributes()->SetInt32(DocumentScene::kPlayStateId, 0);
  // Stopped again, this pass collects the waiting result, so the material now holds a different
  // bitmap.
  EXPECT_FALSE(GetWinApp().OnIdle(1));
  EXPECT_NE(material->GetAttributes()->GetBitmap(Material::kThumbnailId), pending);

  // The worker stops first, while the document and material still exist. Then the shared library
  // drops its pointers to this test's local objects.
  GetThreadMaterial().Stop();
  services.currentDocument = nullptr;
  library.mainFrame = nullptr;
  library.currentDocument = nullptr;
  library.messages = nullptr;
  dispatcher.RemoveListener(&recorder);
  ClearClassRegistry();
  DeleteTemplateRegistry(services.templates);
}

TEST(MouseFlags, WindowsKeyBitsBecomeToolkitFlags) {
  // The two sets of bits overlap with different meanings, so raw flags can't be passed on:
  // MK_SHIFT is 4, which is the toolkit's middle button, and MK_MBUTTON is 0x10, its Control. All
  // five together give 1 + 2 + 4 + 0x10 + 0x20 = 0x37.
  EXPECT_EQ(ConvertMouseKeyFlags(MK_LBUTTON), 1);
  EXPECT_EQ(ConvertMouseKeyFlags(MK_RBUTTON), 2);
  EXPECT_EQ(ConvertMouseKeyFlags(MK_MBUTTON), 4);
  EXPECT_EQ(ConvertMouseKeyFlags(MK_CONTROL), 0x10);
  EXPECT_EQ(ConvertMouseKeyFlags(MK_SHIFT), 0x20);
  EXPECT_EQ(ConvertMouseKeyFlags(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_CONTROL | MK_SHIFT), 0x37);
}

}  // namespace
}  // namespace QEL
