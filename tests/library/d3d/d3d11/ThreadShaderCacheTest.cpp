/*
 * Checks how ThreadShaderCache stops its thread through the command and status words of a shared
 * record, and what a few engine objects report without hardware. TestThread plays the other side
 * of that exchange: it polls the record while the test calls Stop. Depending on its flag it
 * answers the command or ignores it, which gives the successful stop and the timed-out one.
 */
#include "library/d3d/d3d11/ThreadShaderCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/Oculus.h"

namespace QEL {
namespace {

// A thread that owns the words as the shader-cache thread does: it polls the command and
// acknowledges a stop by resetting it, unless it is told to hang.
class TestThread {
 public:
  TestThread(ShaderCacheCommandRecord* record, bool answers) : record(record), answers(answers) {
    // Started in the body, when the flags that Run reads are already initialised.
    thread = std::thread([this] { Run(); });
  }
  ~TestThread() {
    // A thread that never answers leaves its loop only through this flag; without it the join
    // would block forever.
    quit = true;
    thread.join();
  }
  bool SawStop() const { return sawStop; }

 private:
  void Run() {
    while (!quit) {
      if (record->command.load() == ShaderCacheCommandRecord::kCommandStop) {
        // Set before the command is reset, so a test that saw Stop succeed can rely on SawStop.
        sawStop = true;
        if (answers) {
          record->status.store(ShaderCacheCommandRecord::kStatusStopped);
          record->command.store(ShaderCacheCommandRecord::kCommandNone);
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  ShaderCacheCommandRecord* record;
  bool answers;
  std::atomic<bool> quit{false};
  std::atomic<bool> sawStop{false};
  std::thread thread;
};

TEST(ThreadShaderCache, StopWaitsForTheThreadToResetTheCommand) {
  ThreadShaderCache cache;
  auto* record = new ShaderCacheCommandRecord;
  cache.SetRecord(record);
  TestThread thread(record, true);
  EXPECT_TRUE(cache.Stop());
  EXPECT_TRUE(thread.SawStop());
  EXPECT_EQ(cache.GetRecord(), nullptr);
}

TEST(ThreadShaderCache, AStuckThreadDoesNotHangTheStopAndKeepsItsRecord) {
  // Declared outside the inner scope, so the record outlives the thread that polls it.
  ShaderCacheCommandRecord record;
  ThreadShaderCache cache;
  cache.SetRecord(&record);
  {
    TestThread thread(&record, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(cache.Stop(50));
    // A generous bound: it tells a wait that ends from one that hangs, and tolerates a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(thread.SawStop());
  }
  // The record was left to its thread: freeing it under a running thread would be worse.
  EXPECT_EQ(cache.GetRecord(), nullptr);
  EXPECT_EQ(record.command.load(), ShaderCacheCommandRecord::kCommandStop);
}

TEST(ThreadShaderCache, AStoppedOrMissingThreadIsNotCommanded) {
  ThreadShaderCache none;
  // No thread answers here and the limit is 0, so success means that Stop had nothing to wait for.
  EXPECT_TRUE(none.Stop(0));
  ThreadShaderCache cache;
  auto* record = new ShaderCacheCommandRecord;
  record->status.store(ShaderCacheCommandRecord::kStatusStopped);
  cache.SetRecord(record);
  EXPECT_TRUE(cache.Stop(0));
}

TEST(D3D11StandIns, EnginesWithoutADeviceAndAHeadsetNeverConnected) {
  D3D11Engine window(D3D11Engine::kWindowEngineId);
  D3D11Engine headset(D3D11Engine::kHeadsetEngineId);
  EXPECT_EQ(window.GetEngineId(), 17);
  EXPECT_EQ(headset.GetEngineId(), 18);
  EXPECT_FALSE(window.HasDevice());
  Oculus oculus;
  EXPECT_FALSE(oculus.IsConnected());
  EXPECT_EQ(oculus.GetProductName(), String(u"Not Found"));
  EXPECT_EQ(oculus.GetManufacturer(), String(u" ---"));
  EXPECT_EQ(oculus.GetFirmwareVersion(), String(u" ---"));
}

}  // namespace
}  // namespace QEL
