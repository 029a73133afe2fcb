/*
 * Tests the program's core object headless on a virtual screen: start-up and shut-down, the
 * services it hands to lower layers, preference pages, engines, the main frame, documents, undo,
 * menus, docking and clipboard text. Most tests share a fixture that owns one Library, an
 * application that counts its callbacks, a fresh configuration folder and a list that fills with
 * step names through a callback. A test usually calls Startup, then CreateMainFrame if it needs a
 * window, feeds in keys, dialog answers or messages, and reads the state back. Answers to a
 * question are queued before the close that raises it, and a close takes effect only once the
 * message loop has been pumped.
 */
#include "application/Library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "application/Application.h"
#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/IconTable.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/PreferencesGrid.h"
#include "application/PreferencesPath.h"
#include "application/RenderProperties.h"
#include "application/KeyboardManager.h"
#include "application/LibraryViewServices.h"
#include "application/PreferencesGeneral.h"
#include "application/ProgramGlobals.h"
#include "application/Shortcut.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/CustomData.h"
#include "library/data/CustomDataFont.h"
#include "library/data/DataContainer.h"
#include "library/data/HistoryCommand.h"
#include "library/data/LinkRegistry.h"
#include "library/data/ManagerHistory.h"
#include "library/data/NodeQueries.h"
#include "library/nodes/Node.h"
#include "library/gui/FrameLayout.h"
#include "library/gui/MainFrame.h"
#include "library/gui/ControlEdit.h"
#include "library/gui/ManagerWindow.h"
#include "application/windows/WindowManagerAttributes.h"
#include "library/gui/MenuData.h"
#include "library/gui/ViewWindowServices.h"
#include "library/gui/Window.h"
#include "library/image/BitmapJobs.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11Font.h"
#include "library/d3d/d3d11/Oculus.h"
#include "platform/d3d11/DWrite.h"
#include "platform/d3d11/NativeSurface.h"
#include "platform/hmd/OVRSimulation.h"
#include "platform/mfc/FileDialog.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

// Counts the callbacks the library makes. The answer field is what OnStart returns, and Startup
// passes it on as its own result, so a test sets it to false before starting to see a refused
// start.
struct RecordingApp : App {
  bool OnStart() override {
    ++starts;
    return answer;
  }
  void OnExit() override { ++exits; }
  void OnMainFrameCreated() override { ++frames; }
  bool answer = true;
  int starts = 0;
  int exits = 0;
  int frames = 0;
};

// The context must be the address of a vector of strings, as SetUp passes it, because the cast is
// unchecked. The step text is copied into a std::string, so the pointer need not outlive the call.
void RecordStep(void* context, const char* step) { static_cast<std::vector<std::string>*>(context)->push_back(step); }

// A core object of its own, started headless on the virtual screen with its own
// configuration folder.
class LibraryRun : public ::testing::Test {
 protected:
  // The folder and the observer are both in place before a test can call Startup. An observer set
  // later would miss the first steps, and the tests compare the list from step 1.
  void SetUp() override {
    VirtualScreen::Reset();
    folder = test::UseFreshConfigFolder("vantor-library");
    library.SetStepObserver(RecordStep, &steps);
  }
  // Runs after tests that have already shut down too. That works because a repeated Shutdown
  // records no step and does not call OnExit again. The folder is removed last, since shut-down
  // has a configuration-file step of its own.
  void TearDown() override {
    library.Shutdown();
    std::filesystem::remove_all(folder);
  }

  // Copies the steps recorded from index first onwards, so shut-down can be compared apart from
  // start-up. The index must not exceed the list's size; a value equal to the size gives an empty
  // list.
  std::vector<std::string> StepsFrom(std::size_t first) const {
    return std::vector<std::string>(steps.begin() + static_cast<std::ptrdiff_t>(first), steps.end());
  }

  std::filesystem::path folder;
  // Members are destroyed in reverse order, so steps and app go before the library. TearDown
  // therefore shuts the library down while both still exist for its callbacks.
  Library library;
  RecordingApp app;
  std::vector<std::string> steps;
};

TEST_F(LibraryRun, StartsInItsThirtyTwoStepsAndReleasesInItsOwnOrder) {
  ASSERT_TRUE(library.Startup(&app));
  const std::vector<std::string> startup = {
      "1 application",       "2 job scheduler",        "3 profiler",
      "4 creation state",    "5 shader cache",         "6 engines 17 and 18",
      "7 Direct3D switches", "8 template registry",    "9 audio",
      "10 drop targets",     "11 event log",           "12 font library",
      "13 icon table",       "14 keyboard manager",    "15 message dispatcher",
      "16 preset store",     "17 resources package",   "18 string table",
      "19 window manager",   "20 shortcut tables",     "21 link kinds",
      "22 custom-data kinds", "23 class table",        "24 templates without a class",
      "25 preference pages", "26 interaction state",   "27 message listener",
      "28 application-data folder", "29 icons",        "30 configuration and presets",
      "31 document",         "32 application start"};
  // Comparing whole lists makes a missing, added, renamed or reordered step fail, so a change to
  // the start-up sequence has to be made here as well.
  EXPECT_EQ(steps, startup);
  EXPECT_EQ(app.starts, 1);
  EXPECT_EQ(&Services(), static_cast<const ProgramServices*>(&library));
  EXPECT_EQ(GetBitmapScheduler(), library.scheduler);
  // A step of -1 means that no interactive creation is under way.
  EXPECT_EQ(library.creation.step, -1);
  EXPECT_TRUE(library.direct3D[0] && library.direct3D[1]);
  EXPECT_EQ(library.documents.GetCount(), 1);
  EXPECT_NE(library.currentDocument, nullptr);
  EXPECT_NE(FindLinkFactory(0x7300), nullptr);
  // Start-up step 22's order, with the geometry kinds after the gradient.
  const std::int32_t kinds[] = {0x2000, 0x2100, 0x2200, 0x2300, 0x2310, 0x2400,
                                0x2600, 0x2700, 0x2800, 0x2500, 0x2900};
  // The count is asserted first, because the loop below dereferences the entry for each of the 11
  // indices.
  ASSERT_EQ(GetCustomDataCount(), 11);
  for (std::int32_t i = 0; i < 11; ++i) EXPECT_EQ(GetCustomDataInfo(i)->classId, kinds[i]) << i;
  EXPECT_EQ(GetClassInfoCount(), 109);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Vantor"));
  // The new document has its root.
  const std::int32_t rootId = library.currentDocument->GetAttributes()->GetInt32(DocumentScene::kRootNodeId);
  // Asserted rather than expected, since the next line dereferences the same lookup.
  ASSERT_NE(library.currentDocument->GetClassLibrary()->FindObject(rootId), nullptr);
  EXPECT_EQ(library.currentDocument->GetClassLibrary()->FindObject(rootId)->GetClassId(), 0x1F00);

  // The observer keeps appending to one list, so the size at this point, 32, is the index of the
  // first shut-down step.
  const std::size_t started = steps.size();
  library.Shutdown();
  const std::vector<std::string> shutdown = {
      "1 closing", "2 application exit", "3 configuration file", "4 main frame closing", "5 preview threads",
      "6 shader-cache thread", "7 head-mounted display", "8 head-mounted-display listener",
      "9 shortcuts, link and custom-data kinds", "10 documents and class registry", "11 message listener",
      "12 frame tree", "13 open windows", "14 command-line path",
      // Not the reverse of the creation order.
      "15 engine 17", "15 engine 18", "15 job scheduler", "15 profiler", "15 preference pages",
      "15 template registry", "15 audio", "15 drop targets", "15 event log", "15 font library",
      "15 icon table", "15 keyboard manager", "15 message dispatcher", "15 resources package",
      "15 string table", "15 preset store", "15 window manager",
      "16 layout frames", "16 shader cache", "16 record store"};
  EXPECT_EQ(StepsFrom(started), shutdown);
  EXPECT_EQ(app.exits, 1);
  EXPECT_EQ(library.documents.GetCount(), 0);
  EXPECT_EQ(library.currentDocument, nullptr);
  EXPECT_EQ(GetBitmapScheduler(), nullptr);
  EXPECT_EQ(GetClassInfoCount(), 0);
  EXPECT_EQ(GetCustomDataCount(), 0);
  // Released members must also be reset to null, so that nothing reached through them later points
  // at freed objects. The casts let pointers of different types share one list.
  for (const void* slot : {static_cast<const void*>(library.scheduler), static_cast<const void*>(library.profiler),
                           static_cast<const void*>(library.templates), static_cast<const void*>(library.events),
                           static_cast<const void*>(library.messages), static_cast<const void*>(library.strings),
                           static_cast<const void*>(library.presets), static_cast<const void*>(library.windows),
                           static_cast<const void*>(library.general), static_cast<const void*>(library.keyboard)}) {
    EXPECT_EQ(slot, nullptr);
  }
  // Services() can still be called after shut-down. It then refers to an object whose getters
  // answer null.
  EXPECT_EQ(Services().GetMessageDispatcher(), nullptr);
  EXPECT_EQ(Services().GetCurrentDocument(), nullptr);

  // The second Shutdown must do nothing: no further step is recorded and the application's exit
  // count stays at 1.
  const std::size_t stopped = steps.size();
  library.Shutdown();
  EXPECT_EQ(steps.size(), stopped);
  EXPECT_EQ(app.exits, 1);
}

// What start-up hands to the libraries below the application and shut-down takes back.
struct Handed {
  const ProgramServices* services;
  Library* library;
  const void* scheduler;
  bool surfaces;
  bool views;
  // True when the installed node queries are the very object Node supplies, which is checked by
  // address.
  bool nodeQueries;
  bool linkKinds;
  std::int32_t classes;
};

// Reads global accessors only and no member of a Library, so the same snapshot can be taken during
// a run and after shut-down. Objects whose identity matters are kept as pointers; the others are
// reduced to whether they are installed.
Handed WhatIsHanded() {
  return {&Services(),
          GetProgramLibrary(),
          GetBitmapScheduler(),
          GetNativeSurfaceProvider() != nullptr,
          GetViewWindowServices() != nullptr,
          &GetNodeQueries() == &Node::GetObjectModelQueries(),
          FindLinkFactory(0x7300) != nullptr,
          GetClassInfoCount()};
}

// Starts and stops the same Library object twice. Anything left registered by the first run would
// show in the second as a wrong pointer, a wrong class count or a failed start, and the trace
// tells which run failed.
TEST_F(LibraryRun, ASecondStartUpFindsNothingOfTheFirstRun) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(library.Startup(&app));
    const Handed started = WhatIsHanded();
    EXPECT_EQ(started.services, static_cast<const ProgramServices*>(&library));
    EXPECT_EQ(started.library, &library);
    EXPECT_EQ(started.scheduler, library.scheduler);
    EXPECT_TRUE(started.surfaces && started.views && started.nodeQueries && started.linkKinds);
    EXPECT_EQ(started.classes, 109);

    // The create tool's operations answer for this run's document and creation.
    EXPECT_EQ(Services().GetInteractiveCreation(), &library.creation);
    // The command id is not the class id: command 0x1290 yields an object of class 0x1300. The
    // lookup further down shows that the object was also entered in the current document's class
    // library.
    BaseClass* light = Services().CreateObjectByCommand(0x1290, -1, false);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetClassId(), 0x1300);
    EXPECT_EQ(library.currentDocument->GetClassLibrary()->FindObject(light->GetObjectId()), light);
    EXPECT_EQ(Services().CreateObjectByCommand(0x1200, -1, false), nullptr) << "an id that creates nothing";
    // An undo step of this run ends this run's creation.
    library.creation.object = light;
    // A creation in progress is set up by hand. The command below is given nothing but a label, so
    // it is executing it, not any particular content, that must clear the object and put the step
    // back to -1.
    library.creation.step = 1;
    HistoryCommand command(u"New Group");
    HistoryCommand inverse(u"");
    command.Execute(&inverse);
    EXPECT_EQ(library.creation.object, nullptr);
    EXPECT_EQ(library.creation.step, -1);

    // Objects were created in this document and no key is queued here, so the changed mark is
    // cleared first; a changed document would raise the save question at shut-down.
    static_cast<DocumentScene*>(library.currentDocument)->SetModified(false);
    library.Shutdown();
    const Handed stopped = WhatIsHanded();
    // The accessor returns a reference and so cannot be null after shut-down. What counts is that
    // it no longer refers to this library.
    EXPECT_NE(stopped.services, static_cast<const ProgramServices*>(&library));
    EXPECT_EQ(stopped.library, nullptr);
    EXPECT_EQ(stopped.scheduler, nullptr);
    EXPECT_FALSE(stopped.surfaces || stopped.views || stopped.nodeQueries || stopped.linkKinds);
    EXPECT_EQ(stopped.classes, 0);
    EXPECT_EQ(Services().GetInteractiveCreation(), nullptr);
    // The command that created a light during the run must answer null once no run is active.
    EXPECT_EQ(Services().CreateObjectByCommand(0x1290, -1, false), nullptr);
  }
  EXPECT_EQ(app.starts, 2);
  EXPECT_EQ(app.exits, 2);
}

// Overrides only the class id, which is enough for the window manager's search and the
// last-active-view tracking to take it for a view, without a real view and its rendering.
struct ViewWindow : Window {
  std::int32_t GetClassId() const override { return kViewClassId; }
};

TEST_F(LibraryRun, ShortcutTablesLastTheRunAndClosedViewsLeaveTheKeyboard) {
  ASSERT_TRUE(library.Startup(&app));
  EXPECT_EQ(GetShortcutStore().shortcutList.GetCount(), 415);
  EXPECT_EQ(GetShortcutStore().shortcutGroups.GetCount(), 14);
  // This window lives on the stack, so the list of open windows must not delete it. Its id is
  // still read after shut-down, when it has gone back to 0.
  Window listed;
  RegisterOpenWindow(&listed);
  auto* view = new ViewWindow;
  library.windows->AddWindow(view);
  library.keyboard->SetFocusWindow(view);
  ASSERT_EQ(library.lastActiveView, view);
  // Deleting a view directly has to detach it in three places: the window manager's list, the last
  // active view and the keyboard focus. A pointer left in any of them would dangle.
  delete view;
  EXPECT_EQ(library.windows->FindWindow(Window::kViewClassId), nullptr);
  EXPECT_EQ(library.lastActiveView, nullptr);
  EXPECT_EQ(library.keyboard->GetFocusWindow(), nullptr);

  auto* laterView = new ViewWindow;
  library.windows->AddWindow(laterView);
  library.keyboard->SetFocusWindow(laterView);
  // Shut-down empties the list without deleting the window and deletes the tables; the
  // window manager's release deletes the view, which lets go of the keyboard.
  library.Shutdown();
  EXPECT_EQ(GetOpenWindows().GetCount(), 0);
  EXPECT_EQ(GetShortcutStore().shortcutList.GetCount(), 0);
  EXPECT_EQ(GetShortcutStore().shortcutGroups.GetCount(), 0);
  EXPECT_EQ(library.lastActiveView, nullptr);
  EXPECT_EQ(listed.GetWindowId(), 0);
}

TEST_F(LibraryRun, PagesAndRenderSettingsStartWithTheirDefaults) {
  ASSERT_TRUE(library.Startup(&app));
  ASSERT_NE(library.colorScheme, nullptr);
  // The comparison is exact, so the stored channel must be the same double that 48 / 255.0 gives,
  // not a rounded decimal.
  EXPECT_EQ(library.colorScheme->GetColor(0x1100).red, 48 / 255.0);
  ASSERT_NE(library.font, nullptr);
  ASSERT_NE(library.font->GetFont(0x2420), nullptr);
  EXPECT_NE(library.font->GetFont(0x2420)->GetHandle(), nullptr);
  ASSERT_NE(library.grid, nullptr);
  EXPECT_EQ(library.grid->GetGridSpacing(), 1.0);
  EXPECT_EQ(library.grid->GetGridSubdivisions(), 10);
  ASSERT_NE(library.path, nullptr);
  EXPECT_EQ(library.path->GetPathCount(), 0);
  ASSERT_NE(library.icons, nullptr);
  EXPECT_NE(library.icons->GetPixels(1023, 7), nullptr);
  auto* document = static_cast<DocumentScene*>(library.currentDocument);
  ASSERT_NE(document, nullptr);
  const DataContainer* render = document->GetRenderSettings();
  ASSERT_NE(render, nullptr);
  EXPECT_EQ(render->GetInt32(RenderProperties::kSizePresetId), 3);
  EXPECT_EQ(RenderProperties::GetSettings(render).width, 640);
}

TEST_F(LibraryRun, TheViewsReadThePickRadiusWithinItsRange) {
  ASSERT_TRUE(library.Startup(&app));
  ASSERT_NE(library.general, nullptr);
  const LibraryViewServices services(library);
  EXPECT_EQ(services.GetPickRadiusPixels(), 12.0) << "the page's default";
  // The radius is held to the range 1 to 32. So -5.0 reads as 1.0, 1000.0 and infinity read as
  // 32.0, and 7.5 passes unchanged. NaN needs its own row because it compares false with both
  // bounds, so a clamp made of plain comparisons could let it through; it must read as 1.0.
  const struct {
    double stored, read;
  } cases[] = {
      {0.0, 1.0}, {-5.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0}, {1000.0, 32.0},
      {std::numeric_limits<double>::infinity(), 32.0}, {7.5, 7.5},
  };
  for (const auto& c : cases) {
    // The raw value goes straight into the page's attributes, so the limit has to be applied when
    // the radius is read, not when it is stored.
    library.general->GetAttributes()->SetFloat64(PreferencesGeneral::kPickRadiusId, c.stored);
    EXPECT_EQ(services.GetPickRadiusPixels(), c.read) << c.stored;
  }
}

TEST_F(LibraryRun, TheMainFrameInitialisesTheWindowEngineWithThePreferencesFonts) {
  ASSERT_TRUE(library.Startup(&app));
  EXPECT_NE(GetNativeSurfaceProvider(), nullptr);
  ASSERT_NE(library.windowEngine, nullptr);
  EXPECT_EQ(library.windowEngine->GetEngineId(), 17);
  EXPECT_EQ(library.headsetEngine->GetEngineId(), 18);
  // After start-up the engine object exists but has no device yet. Creating the main frame is what
  // initialises it.
  EXPECT_FALSE(library.windowEngine->HasDevice());
  ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
  EXPECT_TRUE(library.windowEngine->IsInitialised());
  EXPECT_TRUE(library.direct3D[0] && library.direct3D[1]);
  // The view font is the font page's entry 0x2700.
  const D3D11Font* font = library.windowEngine->GetViewFont();
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetTextFormat(), nullptr);
  EXPECT_EQ(font->GetTextFormat()->GetFontSize(), 13.0f);
  EXPECT_EQ(font->GetTextFormat()->GetFontWeight(), DWRITE_FONT_WEIGHT_MEDIUM);
  EXPECT_NE(font->GetBrush(), nullptr);
  // The headset engine waits for a headset; without one the session stays closed.
  EXPECT_FALSE(library.headsetEngine->HasDevice());
  EXPECT_EQ(GetOculus().GetProductName(), String(u"Not Found"));
  library.mainFrame->DestroyWindow();
}

TEST_F(LibraryRun, TheMainFrameOpensTheHeadsetSessionWhenAHeadsetIsThere) {
  // The simulated headset is attached before the main frame is created, since that is the moment
  // the session is opened.
  OVRSimulation::Attach(OVRSimulation::DefaultDescription());
  ASSERT_TRUE(library.Startup(&app));
  EXPECT_FALSE(GetOculus().IsConnected()) << "not before the main frame";
  ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
  EXPECT_TRUE(GetOculus().IsConnected());
  EXPECT_EQ(GetOculus().GetProductName(), String(u"Simulated Headset"));
  library.mainFrame->DestroyWindow();
  // Shut down here rather than in TearDown, so that the closed session can be checked and the
  // headset is detached only afterwards.
  library.Shutdown();
  EXPECT_FALSE(GetOculus().IsConnected()) << "closed at shut-down";
  // The simulation is reached through static calls and is not part of the fixture, so it is
  // detached here to keep the headset from staying attached for later tests.
  OVRSimulation::Detach();
}

TEST_F(LibraryRun, TheMainFrameGivesTheKeyboardItsActiveView) {
  ASSERT_TRUE(library.Startup(&app));
  ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
  Window* focused = library.keyboard->GetFocusWindow();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused, library.mainFrame->GetStartFocusWindow());
  EXPECT_EQ(focused->GetClassId(), Window::kViewClassId);
  // The focus window has the view class id, so giving it the keyboard also makes it the last
  // active view.
  EXPECT_EQ(library.lastActiveView, focused) << "view shortcuts reach it before any click";
  library.mainFrame->DestroyWindow();
  EXPECT_EQ(library.keyboard->GetFocusWindow(), nullptr) << "forgotten with its window";
}

TEST_F(LibraryRun, StartUpAnswersWhatTheApplicationAnswers) {
  app.answer = false;
  EXPECT_FALSE(library.Startup(&app));
  // A refused start does not cut the sequence short. All 32 steps run, and the answer only becomes
  // the return value, so the library still has to be shut down.
  EXPECT_EQ(steps.size(), 32u);
}

// Feeds in one whole stroke, down and then up. Callers press before the question appears, and the
// key waits until the dialog reads it.
void Press(int key) {
  VirtualScreen::Key(key, true);
  VirtualScreen::Key(key, false);
}

// Closes the same frame five times. The first four attempts are cancelled or fail to save and must
// leave frame, document and changed mark as they were; the fifth answers N, which discards the
// changes and lets the program end.
TEST_F(LibraryRun, ClosingTheFrameWithAChangedDocumentEndsOnlyWhenTheUserGivesTheChangesUp) {
  ASSERT_TRUE(library.Startup(&app));
  ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
  // The handle is copied because the frame object cannot be relied on after the last close, while
  // IsWindow can still be asked about the handle.
  const HWND frame = library.mainFrame->m_hWnd;
  auto* document = static_cast<DocumentScene*>(library.currentDocument);
  document->SetModified(true);
  // Paths no save can write, whoever runs the test: a folder stands at the first, a file
  // stands where the second's folder would be.
  const std::filesystem::path scenes = folder / "scenes";
  std::filesystem::create_directories(scenes / "taken.vnt");
  std::ofstream(scenes / "plain") << "x";
  struct Case {
    const char* what;
    std::vector<int> keys;  // the question's answer, then the save error's OK
    const char* chosen;     // null: no dialog
  };
  const Case kept[] = {
      {"Cancel", {VK_ESCAPE}, nullptr},
      {"Yes, the save dialog cancelled", {VK_RETURN}, ""},
      {"Yes, a folder where the file goes", {VK_RETURN, VK_RETURN}, "taken.vnt"},
      {"Yes, a file where the folder goes", {VK_RETURN, VK_RETURN}, "plain/scene.vnt"},
  };
  for (const Case& c : kept) {
    // Keys are queued in the order the dialogs come up. For taken.vnt the first Return answers
    // Yes, the file dialog then takes the queued path, and the second Return dismisses the save
    // error.
    for (int key : c.keys) Press(key);
    if (c.chosen) {
      // An empty string stands for a cancelled file dialog and stays empty; any other text is
      // placed under the scenes folder.
      const std::string path = *c.chosen ? (scenes / c.chosen).string() : std::string();
      // Each byte of the path becomes one UTF-16 unit, which is right only for ASCII paths.
      CFileDialog::QueueAnswer(std::u16string(path.begin(), path.end()));
    }
    library.mainFrame->CWnd::SendMessage(WM_CLOSE);
    // The close is carried out from the message loop, so nothing may be checked before the queue
    // has been pumped.
    VirtualScreen::Pump();
    // Asserted because the next case sends its close to this same frame.
    ASSERT_TRUE(IsWindow(frame)) << c.what;
    EXPECT_FALSE(library.closing) << c.what;
    EXPECT_EQ(library.documents.GetCount(), 1) << c.what;
    EXPECT_EQ(library.currentDocument, document) << c.what;
    EXPECT_TRUE(document->IsModified()) << c.what;
    // A failed save must not adopt the chosen path, or the untitled document would afterwards
    // claim a file that was never written.
    EXPECT_TRUE(document->GetFilePath().IsEmpty()) << c.what;
  }
  // The failed writes left nothing behind: no temporary, and what stood there is untouched.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scenes))
    left.push_back(std::filesystem::relative(entry.path(), scenes).string());
  // Directory iteration has no guaranteed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"plain", "taken.vnt"}));
  EXPECT_EQ(std::filesystem::file_size(scenes / "plain"), 1u);

  Press('N');
  library.mainFrame->CWnd::SendMessage(WM_CLOSE);
  VirtualScreen::Pump();
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_TRUE(library.closing);
  EXPECT_EQ(library.documents.GetCount(), 0);
}

TEST_F(LibraryRun, ADocumentSettingTypedIntoThePanelMarksTheDocumentAndIsOneUndoStep) {
  ASSERT_TRUE(library.Startup(&app));
  ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
  auto* document = static_cast<DocumentScene*>(library.currentDocument);
  ASSERT_FALSE(document->IsModified());
  const String before = document->GetName();
  WindowManagerAttributes* panel = nullptr;
  // The cast gives null for windows of other types, and the loop ends at the first attributes
  // panel it finds.
  for (std::int32_t i = 0; i < library.windows->GetWindowCount() && !panel; ++i)
    panel = dynamic_cast<WindowManagerAttributes*>(library.windows->GetWindow(i));
  ASSERT_NE(panel, nullptr);
  // The mode is set before the update. Afterwards the panel's host is the document itself, and the
  // edit helper below can find the document's settings among its controls.
  panel->SetMode(WindowManagerAttributes::kModeProject);
  panel->UpdateAttributes(false);
  ASSERT_EQ(panel->GetHost(), document);
  // Types a value into the control with the given id and commits it. It looks the control up anew
  // on each call, so no pointer is kept across a commit. The result is false when there is no such
  // edit control or its text is not exactly what was typed.
  const auto edit = [&](std::int32_t id, const char16_t* typed) {
    for (std::int32_t i = 0; i < panel->GetControlCount(); ++i) {
      auto* field = dynamic_cast<ControlEdit*>(panel->GetControl(i));
      if (!field || field->GetId() != id) continue;
      // The typed text goes in front of the loaded one, whose characters are then deleted.
      field->LoadText();
      // The length is taken before inserting, so that it counts the old characters only. With "90"
      // loaded and "5" typed, the text becomes "590", and two forward deletions leave "5".
      const std::int32_t loaded = field->GetEditText().GetLength();
      field->InsertText(typed);
      for (std::int32_t j = 0; j < loaded; ++j) field->TakeText(true, false);
      // Checked before the commit, so a wrongly assembled text never reaches the document.
      if (field->GetEditText() != String(typed)) return false;
      field->Commit();
      return true;
    }
    return false;
  };

  ASSERT_TRUE(edit(DocumentScene::kNameId, u"Renamed"));
  const String renamed = u"Renamed";
  EXPECT_EQ(document->GetName(), renamed);
  EXPECT_TRUE(document->IsModified());
  EXPECT_EQ(library.mainFrame->GetTitle(), String(u"Vantor x64 - Build 807 - Editing \"") + renamed + u" *\"");
  ManagerHistory* history = document->GetHistory();
  ASSERT_EQ(history->GetUndoCount(), 1);
  const std::string label = history->GetUndo(0)->GetLabel().ToUtf8();
  // The suffix " Change" is 7 characters long; requiring more than 7 means that some text must
  // stand in front of it.
  EXPECT_TRUE(label.size() > 7 && label.compare(label.size() - 7, 7, " Change") == 0) << label;
  history->Undo();
  EXPECT_EQ(document->GetName(), before);
  // Undo brings the old name back to the title, but the asterisk stays, because undoing does not
  // clear the changed mark.
  EXPECT_EQ(library.mainFrame->GetTitle(), String(u"Vantor x64 - Build 807 - Editing \"") + before + u" *\"");
  history->Redo();
  EXPECT_EQ(document->GetName(), renamed);

  // A scene end typed too small pulls the play range in with it; the undo gives both back.
  const std::int32_t sceneEnd = document->GetSceneEndFrame();
  const std::int32_t playEnd = document->GetPlayEndFrame();
  // Guards the meaning of the check: if the play range already ended at 5 or earlier, typing 5
  // would not have to move it.
  ASSERT_GT(playEnd, 5);
  ASSERT_TRUE(edit(DocumentScene::kSceneEndId, u"5"));
  ASSERT_LE(document->GetPlayEndFrame(), 5);
  // The count goes from 1 to 2, not 3: the scene end and the play range pulled in with it form a
  // single step, so one undo restores both.
  ASSERT_EQ(history->GetUndoCount(), 2);
  history->Undo();
  EXPECT_EQ(document->GetSceneEndFrame(), sceneEnd);
  EXPECT_EQ(document->GetPlayEndFrame(), playEnd);
  library.mainFrame->DestroyWindow();
}

TEST_F(LibraryRun, TitleNamesTheDocumentAndMarksItsChangesInsideTheQuotes) {
  ASSERT_TRUE(library.Startup(&app));
  ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
  EXPECT_EQ(app.frames, 1);
  // Until a title update arrives, the frame shows the plain text it was created with.
  EXPECT_EQ(library.mainFrame->GetTitle(), String(u"Vantor"));
  auto* document = static_cast<DocumentScene*>(library.currentDocument);
  // The name is written straight into the attributes, past the panel, so the title message sent
  // below is what brings it into the title.
  document->GetAttributes()->SetString(DocumentScene::kNameId, u"A");
  document->SetModified(true);
  library.messages->Send(u"App", MESSAGE_UI_TITLEBAR_UPDATE, 0);
  EXPECT_EQ(library.mainFrame->GetTitle(), String(u"Vantor x64 - Build 807 - Editing \"A *\""));
  // The frame's client area holds the first preset's layout.
  ASSERT_NE(library.mainFrame->GetRootFrame(), nullptr);
  EXPECT_EQ(library.mainFrame->GetLayoutPreset(), 0);
  EXPECT_NE(library.windows->FindWindow(0x20), nullptr);
  EXPECT_NE(library.windows->FindWindow(Window::kViewClassId), nullptr);
  document->SetModified(false);
  // A rebuild message refreshes the title too; no separate title update is sent before the check.
  library.messages->Send(u"App", MESSAGE_UI_REBUILD, 0);
  EXPECT_EQ(library.mainFrame->GetTitle(), String(u"Vantor x64 - Build 807 - Editing \"A\""));

  EXPECT_TRUE(CloseDocument(document, false));
  library.messages->Send(u"App", MESSAGE_UI_TITLEBAR_UPDATE, 0);
  // With no document open, the title ends right after the separator, trailing space included.
  EXPECT_EQ(library.mainFrame->GetTitle(), String(u"Vantor x64 - Build 807 - "));
  library.mainFrame->DestroyWindow();
}

TEST_F(LibraryRun, UndoAndRedoEntriesOfTheHistoryMenusOnly) {
  ASSERT_TRUE(library.Startup(&app));
  // Asks the library for one menu entry's state. The message carries the address of a local
  // variable, so the receiver must fill it in before Send returns. The preset text shows whether
  // the entry was touched at all.
  auto Query = [this](std::int32_t kind, std::int32_t command) {
    MenuItemState state;
    state.menuId = kind;
    state.commandId = command;
    state.text = u"as it was";
    library.messages->Send(u"Menu", MESSAGE_UI_MENU_STATE, reinterpret_cast<std::int64_t>(&state));
    return state;
  };
  for (std::int32_t kind : {0x100, 0x110, 0x111, 0x120, 0x121, 0x160, 0x161}) {
    MenuItemState undo = Query(kind, 0x1100);
    EXPECT_EQ(undo.text, String(u"Undo - Nothing to Undo")) << kind;
    EXPECT_TRUE(undo.disabled);
    MenuItemState redo = Query(kind, 0x1101);
    EXPECT_EQ(redo.text, String(u"Redo - Nothing to Redo"));
    EXPECT_TRUE(redo.disabled);
    EXPECT_TRUE(Query(kind, 0x1102).disabled);
  }
  // The same undo command in a menu outside the list above must come back unchanged, with its text
  // kept and the entry enabled.
  MenuItemState other = Query(0x130, 0x1100);
  EXPECT_EQ(other.text, String(u"as it was"));
  EXPECT_FALSE(other.disabled);

  library.currentDocument->GetHistory()->PushUndo(new HistoryCommand(u"New Group"));
  MenuItemState undo = Query(0x100, 0x1100);
  EXPECT_EQ(undo.text, String(u"Undo - New Group"));
  EXPECT_FALSE(undo.disabled);
  EXPECT_FALSE(Query(0x100, 0x1102).disabled);
  // The layout entries tick the current document's layout, the creation entries the mode.
  EXPECT_TRUE(Query(0x100, 0x1621).checked);
  EXPECT_FALSE(Query(0x100, 0x1622).checked);
  EXPECT_TRUE(Query(0x100, 0x1200).checked);
  // The tick depends on the menu as well as the command: 0x1621 is checked in menu 0x100 but not
  // in 0x110.
  EXPECT_FALSE(Query(0x110, 0x1621).checked);
  // The changed document asks at shut-down; the user discards the change.
  VirtualScreen::Key('N', true);
  VirtualScreen::Key('N', false);
}

TEST_F(LibraryRun, DockItemsAreFoundByInclusiveBoundsAndDroppingWithoutATargetOnlyEndsTheDrag) {
  // Docking needs no start-up; this test and the next work on a library that was never started.
  library.dockingActive = true;
  // The four numbers after the kind are edges, not a size: 10, 10, 20, 20 contains the point 20,
  // 20 but not 21, 20.
  library.AddDockItem(new DockItem{nullptr, nullptr, 0, 10, 10, 20, 20, 0});
  library.AddDockItem(new DockItem{nullptr, nullptr, 4, 0, 0, 100, 100, 1});
  // A null item is ignored, so the count below is 2.
  library.AddDockItem(nullptr);
  EXPECT_EQ(library.dockItems.GetCount(), 2);
  // Both rectangles contain this point, and the item added first wins. At 21, 20 only the larger
  // one matches, and 101, 0 lies just outside that one too.
  EXPECT_EQ(library.FindDockItemAt(20, 20)->kind, 0);
  EXPECT_EQ(library.FindDockItemAt(21, 20)->kind, 4);
  EXPECT_EQ(library.FindDockItemAt(101, 0), nullptr);

  auto* dragged = new Window;
  library.draggedWindow = dragged;
  library.DropDockedWindow();
  // No dock item was hovered, so the window is neither docked nor deleted. The library still
  // refers to it, and the test deletes it itself.
  EXPECT_EQ(library.draggedWindow, dragged);
  EXPECT_FALSE(library.dockingActive);
  EXPECT_EQ(library.dockItems.GetCount(), 0);
  delete dragged;
}

TEST_F(LibraryRun, DroppingAWindowWithoutADockedCopyLeavesItFloatingAndEndsTheDrag) {
  FrameGroup group(nullptr, Frame::kRow);
  library.dockingActive = true;
  auto* item = new DockItem{&group, nullptr, 4, 0, 0, 10, 10, 3};
  library.AddDockItem(item);
  // Unlike the test above, the drop now has a hovered target with a frame group. The group must
  // still stay empty, and the hovered pointer must be cleared along with the drag.
  library.hoveredDockItem = item;
  auto* dragged = new Window;
  library.draggedWindow = dragged;
  library.DropDockedWindow();
  EXPECT_EQ(group.GetItemCount(), 0);
  EXPECT_EQ(library.draggedWindow, dragged);
  EXPECT_EQ(library.hoveredDockItem, nullptr);
  EXPECT_FALSE(library.dockingActive);
  delete dragged;
}

TEST_F(LibraryRun, MainFrameLayoutFollowsTheDocumentsLayoutAttributes) {
  ASSERT_TRUE(library.Startup(&app));
  ASSERT_NE(library.CreateMainFrame(u"Vantor"), nullptr);
  DataContainer* attributes = library.currentDocument->GetAttributes();
  // Attribute 0x1380 holds the view layout, 0x1390 the layout to toggle back to, 0x13A0 the active
  // view and 0x1980 the frame preset. After the update 0x1390 holds 0x3721, the layout just
  // applied, in place of the 0x3745 written here.
  attributes->SetInt32(0x1390, 0x3745);
  attributes->SetInt32(0x13A0, 1);
  attributes->SetInt32(0x1980, 3);
  attributes->SetInt32(0x1380, 0x3721);
  library.UpdateMainFrameLayout();
  EXPECT_EQ(library.mainFrame->GetLayoutPreset(), 3);
  EXPECT_EQ(library.mainFrame->GetViewLayout(), 0x3721);
  EXPECT_EQ(library.mainFrame->GetActiveView(), 1);
  EXPECT_EQ(attributes->GetInt32(0x1390), 0x3721);
  // Values from a scene file that name no preset, view or layout build the defaults; a stored
  // toggle is no layout to return to.
  struct Case {
    std::int32_t preset, active, layout, stored;
    std::int32_t wantPreset, wantActive, wantLayout, wantToggleBack;
  };
  for (const Case& c : {Case{9, 7, 0x3705, 0x3700, 0, 0, 0x3740, 0x3740}, Case{-1, -2, 0x3700, 0x3700, 0, 0, 0x3700, 0x3740},
                        Case{1, 2, 0x3725, 0x3742, 1, 2, 0x3725, 0x3725}}) {
    attributes->SetInt32(0x1980, c.preset);
    attributes->SetInt32(0x13A0, c.active);
    attributes->SetInt32(0x1380, c.layout);
    attributes->SetInt32(0x1390, c.stored);
    library.UpdateMainFrameLayout();
    EXPECT_EQ(library.mainFrame->GetLayoutPreset(), c.wantPreset);
    EXPECT_EQ(attributes->GetInt32(0x13A0), c.wantActive);
    EXPECT_EQ(attributes->GetInt32(0x1380), c.wantLayout);
    // Asking for 0x3700 while it is already shown toggles back to the stored layout. In the second
    // case the stored value is 0x3700 itself, which cannot be returned to, so the default 0x3740
    // is used.
    library.mainFrame->SetViewLayout(0, 0x3700, true);
    // Only the second case reaches this check, because the other two end up in a layout other than
    // 0x3700.
    if (c.wantLayout == 0x3700) {
      EXPECT_EQ(attributes->GetInt32(0x1380), c.wantToggleBack);
    }
  }
  library.UpdateFrameEdges();
  // A close runs the shut-down before the frame goes, and the slot does not outlive it. The
  // shut-down runs when the close comes again from the program's loop.
  library.mainFrame->CWnd::SendMessage(WM_CLOSE);
  EXPECT_FALSE(library.closing);
  VirtualScreen::Pump();
  EXPECT_TRUE(library.closing);
  EXPECT_EQ(library.mainFrame, nullptr);
}

TEST(LibraryTexts, BuildApplicationAndDateTexts) {
  EXPECT_EQ(GetBuildText(), String(u"Build 807"));
  EXPECT_EQ(GetApplicationText(), String(u"Vantor Build 807"));
  const std::string date = GetLocalDateTimeText().ToUtf8();
  // The text follows the clock, so only its separators are checked: a comma with a space, and a
  // colon.
  EXPECT_NE(date.find(", "), std::string::npos) << date;
  EXPECT_NE(date.find(':'), std::string::npos) << date;
}

TEST(LibraryClipboard, TextRoundTripsUpToItsFirstNul) {
  VirtualScreen::Reset();
  SetClipboardText(u"cube 1");
  EXPECT_EQ(GetClipboardText(), String(u"cube 1"));
  const char16_t withNul[] = {u'a', u'b', 0, u'c'};
  // The explicit length hands over the NUL and the character behind it. Only "ab" comes back,
  // since clipboard text ends at its first NUL.
  SetClipboardText(String::FromWide(withNul, 4));
  EXPECT_EQ(GetClipboardText(), String(u"ab"));
}

}  // namespace
}  // namespace QEL
