/*
 * Runs the whole program from start-up to exit, in child processes, and judges it by its exit code
 * and what it writes to its error stream. RunChild starts this test binary again with a filter
 * that picks one ProgramChild test and a variable that allows it to run; in an ordinary run those
 * tests skip themselves. A child ends through _exit, with 2 if an expectation failed and otherwise
 * with the code under test. Children given the same configuration folder run one after another, so
 * one can prepare the settings the next one starts with.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "application/Application.h"
#include "application/Library.h"
#include "application/PreferencesGeneral.h"
#include "library/data/DataContainer.h"
#include "application/ProgramGlobals.h"
#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"
#include "library/gui/MainFrame.h"
#include "platform/win32/Files.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL {
namespace {

// Its presence marks a process as a child; the value is not looked at.
constexpr const char* kChildVariable = "VANTOR_PROGRAM_CHILD";

// The exit code is -1 when the child could not be started or did not exit normally. The output is
// the child's error stream alone.
struct ProgramRun {
  int exitCode;
  std::string output;
};

std::string ThisProgram() {
  // The length returned by the call bounds the conversion, so the unused rest of the buffer does
  // not end up in the string.
  char16_t path[4096] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, 4096);
  return String::FromWide(path, static_cast<std::int32_t>(length)).ToUtf8();
}

// Runs a copy of this test program as the program's one run: its own folder for the
// configuration, the virtual screen.
ProgramRun RunChild(const std::string& program, const std::string& configFolder,
                    const std::string& child = "StartsShowsItsFrameAndEndsWhenTheFrameCloses") {
  ProgramRun run{-1, std::string()};
  // The order of the redirections matters: the error stream is first joined to the pipe, and then
  // the normal output is dropped. The other way round both would be dropped. The test framework's
  // own report goes to the normal output, so it does not mix with the messages compared by the
  // callers.
  const std::string command = "VANTOR_SCREEN=virtual XDG_CONFIG_HOME='" + configFolder + "' " + kChildVariable +
                              "=1 '" + program + "' --gtest_filter=ProgramChild." + child + " 2>&1 >/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe)) run.output += buffer;
  // pclose waits for the child and returns a wait status, not an exit code. A child ended by a
  // signal has no exit code and is reported as -1.
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The child: the program starts, shows its frame, the frame is closed as a user closes it,
// and the loop's exit code ends the process.
TEST(ProgramChild, StartsShowsItsFrameAndEndsWhenTheFrameCloses) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as a child of the tests below";
  VirtualScreen::Reset();
  CWinApp* app = AfxGetApp();
  ASSERT_EQ(app, &GetWinApp());
  ASSERT_TRUE(app->InitApplication());
  ASSERT_TRUE(app->InitInstance());
  Library& library = GetLibrary();
  ASSERT_NE(library.mainFrame, nullptr);
  ASSERT_EQ(app->m_pMainWnd, library.mainFrame);
  ASSERT_TRUE(library.mainFrame->IsWindowVisible());
  EXPECT_EQ(library.mainFrame->GetTitle(), String(u"Vantor x64 - Build 807 - Editing \"New Document\""));
  ASSERT_NE(library.currentDocument, nullptr);

  // Posted rather than sent, so the message waits in the queue and the frame is still there when
  // Run begins. The loop then handles the close itself.
  PostMessageW(library.mainFrame->m_hWnd, WM_CLOSE, 0, 0);
  const int exitCode = app->Run();
  // After the loop has ended the library must have let go of the document, the messages and the
  // main window, although its own object still exists.
  EXPECT_TRUE(library.closing);
  EXPECT_EQ(library.currentDocument, nullptr);
  EXPECT_EQ(library.messages, nullptr);
  EXPECT_EQ(Services().GetMessageDispatcher(), nullptr);
  EXPECT_EQ(app->m_pMainWnd, nullptr);
  // _exit does not flush the standard streams, so anything still buffered would be lost without
  // this call.
  std::fflush(nullptr);
  // A failed EXPECT lets the body run on to this point, where it becomes exit code 2. A failed
  // ASSERT returns from the body earlier and leaves the code to the test program's main.
  if (::testing::Test::HasFailure()) _exit(2);
  _exit(exitCode);
}

// The child that leaves a configuration in which the welcome window stays closed at start-up,
// so that the run after it reaches its frame's loop with nobody to close that window.
TEST(ProgramChild, WritesAConfigurationWithoutTheWelcomeWindow) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as a child of the tests below";
  VirtualScreen::Reset();
  Library library;
  ASSERT_TRUE(library.Startup(nullptr));
  ASSERT_NE(library.general, nullptr);
  // Must come before Shutdown, the last step in which the library can store the setting for the
  // next process.
  library.general->GetAttributes()->SetBool(PreferencesGeneral::kShowWelcomeId, false);
  library.Shutdown();
  std::fflush(nullptr);
  _exit(::testing::Test::HasFailure() ? 2 : 0);
}

// Refuses in OnStart, which makes start-up fail at a known point without damaging anything.
struct RefusingApp : QELMyApp {
  explicit RefusingApp(Library* library) : QELMyApp(library) {}
  bool OnStart() override { return false; }
};

// The child of a start-up that fails: it stops before the main frame and reports it in
// its exit code, with what it had made released again.
TEST(ProgramChild, AFailedStartUpStopsBeforeTheFrame) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs as a child of the tests below";
  VirtualScreen::Reset();
  Library library;
  RefusingApp app(&library);
  // Constructing the app is enough to make it the current one, and AfxWinMain below relies on that
  // to find it.
  ASSERT_EQ(AfxGetApp(), &app.GetWinApp());
  char name[] = "vantor";
  char* argv[] = {name, nullptr};
  const int exitCode = AfxWinMain(1, argv);
  EXPECT_EQ(library.mainFrame, nullptr);
  EXPECT_TRUE(library.closing);
  EXPECT_EQ(library.scheduler, nullptr);
  EXPECT_EQ(library.documents.GetCount(), 0);
  EXPECT_EQ(Services().GetMessageDispatcher(), nullptr);
  std::fflush(nullptr);
  if (::testing::Test::HasFailure()) _exit(2);
  _exit(exitCode);
}

class ProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    folder = std::filesystem::temp_directory_path() / ("vantor-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "config");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
};

TEST_F(ProgramRunTest, StartsOnTheVirtualScreenAndExitsWithZeroWhenTheFrameCloses) {
  ASSERT_EQ(RunChild(ThisProgram(), (folder / "config").string(), "WritesAConfigurationWithoutTheWelcomeWindow").exitCode,
            0);
  ProgramRun run = RunChild(ThisProgram(), (folder / "config").string());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Any message on the error stream fails the test, so a clean start must also be a silent one.
  EXPECT_EQ(run.output, "");
  // The application-data folder is made at start-up.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "config" / "Vantor"));
}

TEST_F(ProgramRunTest, AFailedStartUpEndsWithItsOwnExitCode) {
  ProgramRun run = RunChild(ThisProgram(), (folder / "config").string(), "AFailedStartUpStopsBeforeTheFrame");
  EXPECT_EQ(run.exitCode, CQELWinApp::kStartFailedExitCode) << run.output;
}

TEST_F(ProgramRunTest, ReportsAMissingOrDamagedStringTableAndStillRunsAndExitsCleanly) {
  std::filesystem::path program = folder / "test_program";
  // The string table is looked for beside the running program. A copy in an otherwise empty folder
  // therefore has none, while the original keeps its own.
  std::filesystem::copy_file(ThisProgram(), program, std::filesystem::copy_options::overwrite_existing);
  std::string strings = (folder / "Vantor.strings").string();
  ASSERT_EQ(RunChild(ThisProgram(), (folder / "config").string(), "WritesAConfigurationWithoutTheWelcomeWindow").exitCode,
            0);

  ProgramRun missing = RunChild(program.string(), (folder / "config").string());
  EXPECT_EQ(missing.exitCode, 0);
  // The whole output is compared, so the message must appear exactly once and with nothing else
  // around it.
  EXPECT_EQ(missing.output, strings + ": The file could not be open.\n");

  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // next child reads it.
  std::ofstream(strings, std::ios::binary) << "vnts and not much else";
  ProgramRun damaged = RunChild(program.string(), (folder / "config").string());
  EXPECT_EQ(damaged.exitCode, 0);
  EXPECT_EQ(damaged.output, strings + ": Corrupted or incorrect file.\n");
}

// Opens the table at the path the build supplies and looks up one pair of ids, which must give a
// text and a separate tooltip.
TEST(ProgramStrings, TheBuildWritesTheStringTableBesideTheProgram) {
  StringTable table{String::FromUtf8(VANTOR_STRINGS_FILE)};
  EXPECT_EQ(table.GetLoadError(), 0);
  EXPECT_EQ(table.GetText(0x640, 0x1030), String(u"Close"));
  EXPECT_EQ(table.GetTooltip(0x640, 0x1030), String(u"Closes the welcome window"));
}

}  // namespace
}  // namespace QEL
