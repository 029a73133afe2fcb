// A start-up that cannot make its core services. The program's nothrow allocation is
// replaced so that a test can refuse one allocation of a given size; every other one passes
// straight to the C library.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "application/Application.h"
#include "application/Library.h"
#include "application/SettingsFiles.h"
#include "library/core/Folders.h"
#include "library/core/JobScheduler.h"
#include "library/core/Profiler.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace {

std::atomic<std::size_t> refusedSize{0};

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  std::size_t refused = size;
  if (size != 0 && refusedSize.compare_exchange_strong(refused, 0)) return nullptr;
  return std::malloc(size ? size : 1);
}

namespace QEL {
namespace {

struct CountingApp : App {
  bool OnStart() override {
    ++starts;
    return true;
  }
  void OnExit() override {}
  void OnMainFrameCreated() override {}
  int starts = 0;
};

void RecordStep(void* context, const char* step) { static_cast<std::vector<std::string>*>(context)->push_back(step); }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The settings files hold what an earlier run wrote; the failed start-up says why once, on
// standard error, shows no message box (a key waits for one) and writes no settings file.
TEST(StartupFailure, AStartUpThatEndsEarlyReportsItsCauseOnceAndKeepsTheSettingsFiles) {
  const struct {
    std::size_t size;
    const char* report;
    std::size_t steps;
  } cases[] = {
      {sizeof(JobScheduler), "Vantor cannot start: the job scheduler could not be made (out of memory).\n", 1},
      {sizeof(Profiler), "Vantor cannot start: the profiler could not be made (out of memory).\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    VirtualScreen::Reset();
    const std::filesystem::path folder = test::UseFreshConfigFolder("vantor-failed-start");
    const std::filesystem::path appData(GetAppDataFolder().ToUtf8());
    std::filesystem::create_directories(appData);
    const std::filesystem::path config = appData / std::filesystem::path(String(kConfigFileName).ToUtf8());
    std::ofstream(config, std::ios::binary) << "an earlier run's settings";

    std::vector<std::string> steps;
    CountingApp app;
    {
      Library library;
      library.SetStepObserver(RecordStep, &steps);
      VirtualScreen::StartRecording();
      VirtualScreen::Key(VK_RETURN, true);
      VirtualScreen::Key(VK_RETURN, false);
      testing::internal::CaptureStderr();
      refusedSize = c.size;
      const bool started = library.Startup(&app);
      refusedSize = 0;
      library.Shutdown();
      const std::string report = testing::internal::GetCapturedStderr();
      const std::vector<MSG> delivered = VirtualScreen::StopRecording();
      EXPECT_FALSE(started);
      EXPECT_EQ(app.starts, 0);
      ASSERT_GT(steps.size(), c.steps);
      EXPECT_EQ(steps[c.steps - 1], c.steps == 1 ? "1 application" : "2 job scheduler");
      EXPECT_EQ(steps[c.steps], "1 closing");
      EXPECT_EQ(report, c.report);
      bool boxAnswered = false;
      for (const MSG& message : delivered) boxAnswered = boxAnswered || message.message == WM_KEYDOWN;
      EXPECT_FALSE(boxAnswered) << "a message box was shown";
    }
    EXPECT_EQ(ReadFile(config), "an earlier run's settings");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(appData), std::filesystem::directory_iterator()), 1)
        << "no other settings file was written";
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace QEL
