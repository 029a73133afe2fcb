/*
 * Checks that a bad memory read on the interface thread shows the crash window once and ends the
 * process with the crash exit code. The test copies its own program to a temporary folder and
 * starts the copy with a filter and a variable that let the crashing case run. There the fault
 * passes through CrashFilter to the hook, and a driver presses OK. The copy reports its steps in a
 * text file beside its executable, which the parent reads after the exit.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../library/gui/PickerTesting.h"
#include "application/windows/WindowException.h"
#include "library/core/CrashHandler.h"
#include "library/gui/ControlButton.h"
#include "platform/mfc/FrameWnd.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Exceptions.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "VANTOR_CRASH_WINDOW_CHILD";

// The volatile copy keeps the compiler from seeing a constant address, so the faulting read is
// really carried out.
volatile int* Address(std::uintptr_t value) {
  volatile std::uintptr_t hidden = value;
  return reinterpret_cast<volatile int*>(hidden);
}

void ReadAt0x10(void*) { static_cast<void>(*Address(0x10)); }

// In the copy this link leads to the temporary folder, which is where the parent looks.
fs::path Marker() { return fs::read_symlink("/proc/self/exe").parent_path() / "crash-window.txt"; }

// The stream closes after each line, so the text is written even though the process ends abruptly.
void Note(const std::string& text) { std::ofstream(Marker(), std::ios::app) << text << "\n"; }

void ShowThroughHook(const String& folder, std::int32_t picture) {
  Note("shown " + std::to_string(picture) + " " + folder.ToUtf8());
  ShowExceptionWindow(folder, picture);
  Note("closed");
}

}  // namespace

// The crashing side of the case below; skipped when run directly.
TEST(CrashWindowChild, Run) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs only as the crashing copy";
  VirtualScreen::Reset();
  CWinApp application{u"CrashWindowChild"};
  auto* mainFrame = new CFrameWnd;
  if (!mainFrame->Create(nullptr, u"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600))) std::_Exit(20);
  application.m_pMainWnd = mainFrame;
  PickerDriver driver;
  driver.CreateTopLevel(Window::kPlaceAsGiven, u"Driver", RectInt{900, 600, 1000, 700}, 0, false, false);
  // Armed before the fault, because the window holds the thread until it is closed.
  driver.Arm<WindowException>([](WindowException& window) {
    Note("pressing OK");
    window.ControlNotifyCommand(window.GetOkButton(), 0);
  });
  CrashReportHooks hooks;
  hooks.buildText = u"Build 807";
  hooks.showWindow = ShowThroughHook;
  SetCrashReportHooks(hooks);
  SetCrashUserInterfaceThread(GetCurrentThreadId());
  RunGuarded(ReadAt0x10, nullptr, CrashFilter, const_cast<char16_t*>(u"Vantor Main Thread"));
  // Reached only if RunGuarded returns; 21 then tells the parent so.
  std::_Exit(21);
}

TEST(CrashWindow, AFaultOnTheInterfaceThreadRunsTheWindowOnceThroughTheHookAndEndsTheProgram) {
  char pattern[] = "/tmp/vantor_crash_window_XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  const fs::path program = folder / "test_windows";
  fs::copy_file("/proc/self/exe", program);
  fs::permissions(program, fs::perms::owner_all);
  std::vector<std::string> environment{std::string(kChildVariable) + "=1", "VANTOR_SCREEN=virtual"};
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    if (text.rfind(kChildVariable, 0) == 0 || text.rfind("VANTOR_SCREEN=", 0) == 0) continue;
    environment.push_back(text);
  }
  std::vector<char*> envp;
  // Pointers are taken once the list is complete, since growing it could move the strings.
  for (auto& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  std::string filter = "--gtest_filter=CrashWindowChild.Run";
  char* argv[] = {path.data(), filter.data(), nullptr};
  pid_t pid = 0;
  int status = 0;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(kCrashExitCode));

  std::ifstream marker(folder / "crash-window.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(marker, line);) lines.push_back(line);
  // Exactly three lines means that the window was shown once.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("shown ", 0), 0u);
  EXPECT_EQ(lines[0].back(), '/') << "the folder ends with its separator";
  EXPECT_EQ(lines[1], "pressing OK");
  EXPECT_EQ(lines[2], "closed");
  fs::remove_all(folder);
}

}  // namespace QEL::test
