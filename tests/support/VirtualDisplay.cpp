/*
 * Starts an Xvfb process as a child and connects to it over Xlib. The first Open does all the work
 * and records the outcome in file-level state, which later calls return as it stands. A registered
 * test environment calls Stop after the last test, closing the connection and reaping the child.
 */
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <X11/Xlib.h>

namespace {

std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // An entry that ends at the string's end sets start past size(), which ends the loop.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
    if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

std::string display;
pid_t server = -1;
Display* connection = nullptr;
bool tried = false;

struct ServerStop : ::testing::Environment {
  void TearDown() override { VirtualDisplay::Stop(); }
};

// Runs during static initialisation, before the tests start; googletest owns the environment and
// deletes it.
const auto* const kServerStop = ::testing::AddGlobalTestEnvironment(new ServerStop);

}  // namespace

_XDisplay* VirtualDisplay::Open() {
  if (tried) return connection;
  tried = true;
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) return nullptr;
  // Test programs may run side by side: each starts its search elsewhere and keeps only a server of its own.
  for (int step = 0; step < 40 && !connection; ++step) {
    // The range is 97 to 136, and 40 steps try each number once: process 1234 starts at 97 + 34 =
    // 131.
    int number = 97 + (static_cast<int>(getpid()) + step) % 40;
    std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
    display = ":" + std::to_string(number);
    server = fork();
    if (server == 0) {
      // The server ends with the test program, however it ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const char* arguments[] = {xvfb.c_str(), display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                 nullptr};
      execv(xvfb.c_str(), const_cast<char* const*>(arguments));
      // Reached only if execv fails; _exit skips the exit handlers copied from the parent.
      _exit(127);
    }
    for (int attempt = 0; attempt < 100 && !connection; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Zero means the child still runs; anything else ends the wait for this number early.
      if (waitpid(server, nullptr, WNOHANG) != 0) break;
      connection = XOpenDisplay(display.c_str());
    }
    if (!connection) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
      server = -1;
    }
  }
  if (!connection) return nullptr;
  setenv("DISPLAY", display.c_str(), 1);
  return connection;
}

const std::string& VirtualDisplay::Name() { return display; }

void VirtualDisplay::Stop() {
  // Closed while the server still runs, since Xlib by default exits the program on a lost
  // connection.
  if (connection) XCloseDisplay(connection);
  connection = nullptr;
  if (server > 0) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  server = -1;
}
