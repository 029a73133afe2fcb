/*
 * Checks the process-wide shader cache: how entries are keyed, when a shader is compiled, and how
 * the cache is written to disk and read back. GetShader answers from the cache or compiles from
 * the effect package and marks the cache dirty; SaveShaderCache writes a dirty cache,
 * LoadShaderCache reads it, and DropStaleShaders then removes entries whose sources have changed.
 * As this state is global, the fixture clears the cache around each test and gives it a fresh
 * folder. The last tests cover the saving thread, failed saves and lookups during a slow save.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "ShaderFixtures.h"
#include "library/core/File.h"
#include "library/core/Folders.h"
#include "library/core/MemoryStream.h"
#include "library/d3d/d3d11/ShaderCache.h"
#include "library/d3d/d3d11/ShaderCompiler.h"
#include "library/d3d/d3d11/ShaderDefinition.h"
#include "library/d3d/d3d11/ThreadShaderCache.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

ShaderDefinition Defines(std::initializer_list<std::pair<const char16_t*, bool>> list) {
  // SetDefine appends, so the definition keeps the order of the list, and ToMacros passes that
  // order on.
  ShaderDefinition definition;
  for (const auto& [name, value] : list) definition.SetDefine(name, value);
  return definition;
}

TEST(ShaderDefinitions, MacrosEqualityAndValues) {
  ShaderDefinition ab = Defines({{u"A", true}, {u"B", false}});
  D3D_SHADER_MACRO* macros = ab.ToMacros();
  ASSERT_NE(macros, nullptr);
  EXPECT_STREQ(macros[0].Name, "A");
  EXPECT_STREQ(macros[0].Definition, "1");
  EXPECT_STREQ(macros[1].Name, "B");
  EXPECT_STREQ(macros[1].Definition, "0");
  // The array ends with a pair of nulls, as the D3D compiler expects. It belongs to the caller and
  // goes back through FreeMacros. An empty definition gives null and not an array with just the
  // end mark.
  EXPECT_EQ(macros[2].Name, nullptr);
  EXPECT_EQ(macros[2].Definition, nullptr);
  ShaderDefinition::FreeMacros(macros);
  EXPECT_EQ(ShaderDefinition().ToMacros(), nullptr);

  struct Case {
    const char* what;
    ShaderDefinition other;
    bool equal;
  };
  const Case cases[] = {
      {"same", Defines({{u"A", true}, {u"B", false}}), true},
      {"values swapped", Defines({{u"A", false}, {u"B", true}}), false},
      {"other names, same values", Defines({{u"X", true}, {u"Y", false}}), false},
      {"shorter", Defines({{u"A", true}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ab.Equals(c.other), c.equal) << c.what;

  ShaderDefinition values = Defines({{u"A", false}});
  // SetValue changes names that exist and ignores others, while SetDefine appends without looking.
  // A added twice therefore makes two entries, {false, true}, and SetValue then writes true to
  // both of them.
  values.SetValue(u"Missing", true);
  EXPECT_EQ(values.GetCount(), 1);
  values.SetDefine(u"A", true);
  EXPECT_EQ(values.GetCount(), 2) << "SetDefine does not look for the name";
  values.SetValue(u"A", true);
  EXPECT_TRUE(values.GetDefine(0).value);
  EXPECT_TRUE(values.GetDefine(1).value);
}

class ShaderCaching : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder comes first, because the cache file's path is derived from it.
    folder = test::UseFreshConfigFolder("shader-cache");
    std::filesystem::create_directories(std::filesystem::path(GetAppDataFolder().ToUtf8()));
    package.Put("d3d11shader_tiny.fx", test::kTinyEffect);
    package.Put("d3d11shader_common.fxh", test::kTinyInclude);
    // The package is handed over by pointer, so TearDown must take it back before the fixture is
    // destroyed.
    SetShaderResources(&package);
    ClearShaderCache();
  }
  void TearDown() override {
    // The notices are locals of the tests and already gone here, so the pointer must not reach the
    // next test.
    SetShaderCacheNotice(nullptr);
    ClearShaderCache();
    SetShaderResources(nullptr);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path CacheFile() const {
    // The names are joined without a separator, as the folder's path already ends with one.
    return std::filesystem::path((GetAppDataFolder() + kShaderCacheFileName).ToUtf8());
  }

  std::filesystem::path folder;
  test::EffectPackage package;
};

// A key is made of file, entry point and defines, where null and an empty definition count as
// different. The entries have no code, which a lookup does not need.
TEST_F(ShaderCaching, KeysSeparateDefinesFromNone) {
  ShaderDefinition empty;
  ShaderDefinition on = Defines({{u"RED", true}});
  ShaderDefinition off = Defines({{u"RED", false}});
  ShaderCacheEntry* plain = AddShader(u"d3d11shader_tiny.fx", u"VS", nullptr, nullptr);
  ShaderCacheEntry* withEmpty = AddShader(u"d3d11shader_tiny.fx", u"VS", &empty, nullptr);
  ShaderCacheEntry* red = AddShader(u"d3d11shader_tiny.fx", u"PS", &on, nullptr);
  EXPECT_EQ(FindShader(u"d3d11shader_tiny.fx", u"VS", nullptr), plain);
  EXPECT_EQ(FindShader(u"d3d11shader_tiny.fx", u"VS", &empty), withEmpty);
  EXPECT_EQ(FindShader(u"d3d11shader_tiny.fx", u"PS", &on), red);
  EXPECT_EQ(FindShader(u"d3d11shader_tiny.fx", u"PS", &off), nullptr);
  EXPECT_EQ(FindShader(u"d3d11shader_tiny.fx", u"ps", &on), nullptr) << "names compare exactly";
  EXPECT_EQ(FindShader(u"d3d11shader_tiny.fx", u"GS", nullptr), nullptr);
}

// The compile notice counts what it is shown, and on which thread.
class CountingNotice final : public ShaderCacheNotice {
 public:
  void BeginCompile() override { ++begins; }
  void EndCompile() override { ++ends; }
  void SaveFailed(const String&) override { ++failures; }
  // Atomic because compiles and saves can come from other threads.
  std::atomic<int> begins{0}, ends{0}, failures{0};
};

TEST_F(ShaderCaching, CompilesOnceFromThePackageWithItsIncludes) {
  CountingNotice notice;
  SetShaderCacheNotice(&notice);
  ShaderDefinition red = Defines({{u"RED", true}});
  // Two compiles reach the notice: this one and the red pixel shader. The repeated request in
  // between is answered from the cache and adds none.
  ShaderCacheEntry* vs = GetShader(u"d3d11shader_tiny.fx", "VS", "vs_5_0", nullptr, true);
  ASSERT_NE(vs, nullptr);
  EXPECT_GT(vs->codeSize, 0);
  EXPECT_TRUE(IsShaderCacheDirty());
  EXPECT_EQ(GetShader(u"d3d11shader_tiny.fx", "VS", "vs_5_0", nullptr, true), vs) << "the second request hits";
  EXPECT_NE(GetShader(u"d3d11shader_tiny.fx", "PS", "ps_5_0", &red, true), nullptr);
  EXPECT_EQ(notice.begins, 2);
  EXPECT_EQ(notice.ends, 2);

  // Another thread compiles without a window.
  std::thread other([&] {
    ShaderDefinition blue = Defines({{u"RED", false}});
    // Asks for the notice like the calls above, yet the count stays at 2: off the main thread the
    // request has no effect on it. The compiled shader still goes into the shared cache as the
    // third entry.
    EXPECT_NE(GetShader(u"d3d11shader_tiny.fx", "PS", "ps_5_0", &blue, true), nullptr);
  });
  other.join();
  EXPECT_EQ(notice.begins, 2);
  EXPECT_EQ(GetShaderCacheCount(), 3);

  EXPECT_EQ(GetShader(u"d3d11shader_missing.fx", "VS", "vs_5_0", nullptr, false), nullptr);
  EXPECT_EQ(GetShader(u"d3d11shader_tiny.fx", "XS", "ps_5_0", nullptr, false), nullptr)
      << "no such entry point: the compile fails";
  EXPECT_EQ(GetShaderCacheCount(), 3) << "failures are not cached";
}

TEST_F(ShaderCaching, SavesOnlyWhenChangedAndReloadsWhatItSaved) {
  // Saving an unchanged cache counts as success but leaves no file.
  ASSERT_TRUE(SaveShaderCache());
  EXPECT_FALSE(std::filesystem::exists(CacheFile())) << "nothing to save";
  ShaderDefinition red = Defines({{u"RED", true}});
  ASSERT_NE(GetShader(u"d3d11shader_tiny.fx", "PS", "ps_5_0", &red, false), nullptr);
  ASSERT_NE(GetShader(u"d3d11shader_tiny.fx", "VS", "vs_5_0", nullptr, false), nullptr);
  // Copied out before the clear, after which the entry's pointer must not be used.
  const std::int32_t size = FindShader(u"d3d11shader_tiny.fx", u"PS", &red)->codeSize;
  SaveShaderCache();
  EXPECT_TRUE(std::filesystem::exists(CacheFile()));
  EXPECT_FALSE(IsShaderCacheDirty());

  ClearShaderCache();
  LoadShaderCache();
  // Loading takes what the file holds; this separate step compares it with the sources. Nothing
  // has changed yet, so both entries stay.
  DropStaleShaders();
  EXPECT_EQ(GetShaderCacheCount(), 2);
  ShaderCacheEntry* loaded = FindShader(u"d3d11shader_tiny.fx", u"PS", &red);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->codeSize, size);
  EXPECT_NE(FindShader(u"d3d11shader_tiny.fx", u"VS", nullptr), nullptr);

  // Code compiled from other sources is not reused.
  package.Put("d3d11shader_common.fxh", "#define SCALE 3.0\n");
  // The effect file itself is unchanged, only its include. Both shaders are loaded again and then
  // dropped, so included files count as sources too.
  ClearShaderCache();
  LoadShaderCache();
  EXPECT_EQ(GetShaderCacheCount(), 2);
  DropStaleShaders();
  EXPECT_EQ(GetShaderCacheCount(), 0);
}

TEST_F(ShaderCaching, TheThreadStartsSavesAndStopsWithALastSave) {
  ThreadShaderCache thread;
  ASSERT_TRUE(thread.Start());
  ASSERT_NE(thread.GetRecord(), nullptr);
  // Start returns after the thread has picked up its command, so the record already reads none.
  EXPECT_EQ(thread.GetRecord()->command.load(), ShaderCacheCommandRecord::kCommandNone) << "the start was taken";
  // Added after the thread's first save: only the stop's save writes it.
  ASSERT_NE(GetShader(u"d3d11shader_tiny.fx", "VS", "vs_5_0", nullptr, false), nullptr);
  EXPECT_TRUE(thread.Stop());
  EXPECT_EQ(thread.GetRecord(), nullptr);
  EXPECT_FALSE(IsShaderCacheDirty());
  // With the memory emptied, the one entry counted below can have come only from the file.
  ClearShaderCache();
  LoadShaderCache();
  EXPECT_EQ(GetShaderCacheCount(), 1);
}

TEST_F(ShaderCaching, AFailedSaveIsToldOnceAndTriedAgain) {
  CountingNotice notice;
  SetShaderCacheNotice(&notice);
  std::filesystem::remove_all(std::filesystem::path(GetAppDataFolder().ToUtf8()));
  // A file where the folder should be: nothing can be written into it.
  std::filesystem::path blocker = std::filesystem::path(GetAppDataFolder().ToUtf8()).parent_path();
  // The folder's path ends with a separator, so its parent_path() is the folder itself without it.
  // What is created here is the level above, where the blocking file goes.
  std::filesystem::create_directories(blocker.parent_path());
  { std::FILE* f = std::fopen(blocker.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  // Makes the cache dirty; a clean one would not try to write at all.
  AddShader(u"d3d11shader_tiny.fx", u"VS", nullptr, nullptr);
  SaveShaderCache();
  // The second failure is silent: the notice counts 1 after two attempts, so a full disk does not
  // bring a message at each save.
  SaveShaderCache();
  EXPECT_EQ(notice.failures, 1);
  EXPECT_TRUE(IsShaderCacheDirty()) << "the next save tries again";
  std::filesystem::remove(blocker);
  std::filesystem::create_directories(blocker);
  SaveShaderCache();
  EXPECT_FALSE(IsShaderCacheDirty());
  EXPECT_TRUE(std::filesystem::exists(CacheFile()));
}

// Whether the thread sits in an open() call (openat), as far as the system tells.
bool WaitsInOpen(pid_t thread) {
  // Linux gives the number of the system call a blocked thread is in as the first word of this
  // file. A running thread or an unreadable file gives false.
  std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
  std::string number;
  return syscall >> number && number == "257";
}

// The save's temporary file is a pipe nobody reads yet, so the save stays in its open()
// call as it would on a slow or hung disk: a lookup meanwhile must not wait for it.
TEST_F(ShaderCaching, LookupsDoNotWaitWhileASaveWaitsForTheDisk) {
  AddShader(u"d3d11shader_tiny.fx", u"VS", nullptr, nullptr);
  // The temporary file's name contains the saving thread's id, so the pipe can be made only once
  // the thread is running. The thread publishes its id, waits for pipeReady and saves after that;
  // without the wait it could create an ordinary file first.
  std::atomic<pid_t> saverId{0};
  std::atomic<bool> pipeReady{false};
  std::thread saver([&] {
    saverId = gettid();
    while (!pipeReady) std::this_thread::yield();
    SaveShaderCache();
  });
  while (saverId == 0) std::this_thread::yield();
  // Must be the very name the save uses, built from process id and thread id, or the save would
  // never meet the pipe.
  const std::string temporary = GetAppDataFolder().ToUtf8() + "Vantor.shaders." + std::to_string(getpid()) + "-" +
                                std::to_string(saverId.load()) + ".tmp";
  ASSERT_EQ(mkfifo(temporary.c_str(), 0600), 0);
  pipeReady = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Gives up after five seconds, so the test goes on even if the waiting cannot be observed.
  while (!WaitsInOpen(saverId) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // Runs on a thread of its own, so a lookup that blocks shows as a timeout after two seconds and
  // does not hang the test here.
  std::future<bool> lookup = std::async(std::launch::async, [] {
    return FindShader(u"d3d11shader_tiny.fx", u"VS", nullptr) != nullptr;
  });
  const bool answered = lookup.wait_for(std::chrono::seconds(2)) == std::future_status::ready;

  // The reader lets the save go on; it then fails (a pipe cannot be flushed to a disk) and
  // is tried again by the next one.
  const int reader = open(temporary.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Opening without blocking returns at once; from here on reads should wait for the save's data,
  // so the flag is removed.
  fcntl(reader, F_SETFL, 0);
  char buffer[4096];
  // Reads until the writer closes its end. Stopping earlier could leave the save stuck on a full
  // pipe, and the join below would not return.
  while (read(reader, buffer, sizeof(buffer)) > 0) {
  }
  close(reader);
  saver.join();
  // Tested after the join, when the save has let go of everything and get() can no longer wait for
  // it.
  EXPECT_TRUE(answered) << "the lookup waited for the save's file";
  EXPECT_TRUE(lookup.get());
  EXPECT_TRUE(IsShaderCacheDirty());
  std::filesystem::remove(temporary);
}

}  // namespace
}  // namespace QEL
