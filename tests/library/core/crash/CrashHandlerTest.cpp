// Each case runs a copy of this program from a fresh folder, so that the problem log
// lands beside that copy, and lets the copy crash on a guarded thread.
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/core/CrashHandler.h"
#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "platform/win32/Exceptions.h"

using namespace QEL;
namespace fs = std::filesystem;

namespace {

// Carries the mode from the parent test to the crashing copy. Its presence is what turns
// CrashChild.Run from a skipped test into the crash itself.
constexpr const char* kModeVariable = "VANTOR_CRASH_CHILD";
constexpr std::int32_t kSceneMarker = 0x5C3E0001;
constexpr std::int32_t kSceneMagic = 0x66746E76;  // "vntf"

// Through a volatile so that the compiler cannot see the address.
volatile int* Address(std::uintptr_t value) {
  volatile std::uintptr_t hidden = value;
  return reinterpret_cast<volatile int*>(hidden);
}

// The low address is never mapped in a normal process, so the read raises a fault. The same
// address must appear in the text of ProblemInfo.txt that the parent checks.
void ReadAt0x10(void*) { static_cast<void>(*Address(0x10)); }

// The parent reads the marker and then the string from the saved scene, so the order here and
// there must stay the same.
bool WriteKnownScene(MemoryStream& stream) {
  return stream.WriteInt32(kSceneMarker) && String(u"Known scene").Write(stream);
}

// Puts the marker into the stream before faulting, so the handler is left with a half-written
// scene. The return is there only to satisfy the signature.
bool WriteFaultingScene(MemoryStream& stream) {
  stream.WriteInt32(kSceneMarker);
  *Address(0x20) = 1;
  return true;
}

bool ShuttingDown() { return true; }

// False when the handler let the thread's scope handle the fault.
bool FaultOnGuardedThread(const char16_t* name) {
  bool returned = true;
  // The thread's name travels as the filter's untyped argument and ends up in the report.
  // Capturing by reference works because the join comes before the result is read and before the
  // locals go away.
  std::thread thread([&] { returned = RunGuarded(ReadAt0x10, nullptr, CrashFilter, const_cast<char16_t*>(name)); });
  thread.join();
  return returned;
}

std::vector<fs::path> ProblemFolders(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (entry.path().filename().string().rfind("ProblemLog_", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Each byte goes through an unsigned type first; a signed char of 0xE9 would otherwise spread
    // its sign bits over the upper half of the unit. The loop bound drops an odd last byte, which
    // is why the caller checks for an even size beforehand.
    text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                         (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
  }
  return text;
}

std::uint32_t U32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // Copying avoids an unaligned read. Nothing checks the range here, so callers must know that
  // offset + 4 lies within the bytes.
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// The status is the raw value from waitpid and has to be taken apart with the WIFEXITED and
// WIFSIGNALED family of macros.
struct ChildRun {
  fs::path folder;
  int status = 0;
};

// Copies this program into a new folder and runs the copy in the given mode, without a
// desktop session so that the shell does not open the folder.
ChildRun RunChild(const char* mode) {
  ChildRun run;
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/vantor_crash_XXXXXX";
  run.folder = mkdtemp(pattern);
  const fs::path program = run.folder / "test_core_crash";
  fs::copy_file("/proc/self/exe", program);
  fs::permissions(program, fs::perms::owner_all);
  std::string modeEntry = std::string(kModeVariable) + "=" + mode;
  std::vector<std::string> environment{modeEntry};
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    // An inherited mode is dropped so that the entry added above is the only one the copy can
    // find.
    if (text.rfind(kModeVariable, 0) == 0) continue;
    environment.push_back(text);
  }
  std::vector<char*> envp;
  // The pointers are collected only once the list is complete. A later push_back could move the
  // strings and leave earlier pointers dangling.
  for (auto& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  // Limits the copy to the crashing test. Without the filter it would run the parent cases as well
  // and start further copies of itself.
  std::string filter = "--gtest_filter=CrashChild.Run";
  char* argv[] = {path.data(), filter.data(), nullptr};
  pid_t pid = 0;
  // Waiting for the copy to end also means that its files are finished before the caller looks at
  // them.
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) == 0) waitpid(pid, &run.status, 0);
  return run;
}

// Each case stores the folder straight after RunChild, before its first ASSERT, so that the folder
// is removed even when the case stops early.
struct ChildFolder : ::testing::Test {
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }
  fs::path folder;
};

}  // namespace

// The crashing side of the cases below; skipped when run directly.
TEST(CrashChild, Run) {
  const char* mode = std::getenv(kModeVariable);
  if (!mode) GTEST_SKIP() << "runs only as the crashing copy";
  CrashReportHooks hooks;
  hooks.buildText = u"Build 807";
  hooks.writeScene = std::strcmp(mode, "scene-fault") == 0 ? WriteFaultingScene : WriteKnownScene;
  // Two faults in one process. The first must come back as false from the guarded thread,
  // otherwise exit code 10 reports it; code 11 is reached only if the process outlives the second.
  if (std::strcmp(mode, "second") == 0) {
    hooks.isShuttingDown = ShuttingDown;
    SetCrashReportHooks(hooks);
    if (FaultOnGuardedThread(u"Render Thread")) std::_Exit(10);
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    // Removes the log of the first fault, so that a folder found by the parent can only come from
    // the second.
    for (const fs::path& log : ProblemFolders(here)) fs::remove_all(log);
    FaultOnGuardedThread(u"Material Thread");
    std::_Exit(11);
  }
  if (std::strcmp(mode, "no-pointers") == 0) {
    hooks.isShuttingDown = ShuttingDown;
    SetCrashReportHooks(hooks);
    // Calls the handler directly with no fault behind it. The exit code tells the parent whether
    // the handler asked for the fault to be handled.
    std::_Exit(CrashHandler(nullptr, u"Vantor Main Thread") == EXCEPTION_EXECUTE_HANDLER ? 0 : 13);
  }
  SetCrashReportHooks(hooks);
  FaultOnGuardedThread(u"Render Thread");
  // Reached only if the handler lets the thread finish. The parent expects kCrashExitCode, so 12
  // shows up as a failure.
  std::_Exit(12);
}

TEST_F(ChildFolder, FaultOnGuardedThreadWritesTheProblemLogAndEndsWithFailure) {
  ChildRun run = RunChild("fault");
  folder = run.folder;
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), static_cast<int>(kCrashExitCode));
  const auto logs = ProblemFolders(folder);
  ASSERT_EQ(logs.size(), 1u);

  const std::string infoBytes = ReadBytes(logs[0] / "ProblemInfo.txt");
  ASSERT_EQ(infoBytes.size() % 2, 0u);
  const std::u16string info = FromUtf16Le(infoBytes);
  EXPECT_EQ(info.rfind(u"\r\nVantor - 3D Modeling and Animation caused an Access Violation (0xc0000005)\r\n\r\n", 0),
            0u);
  EXPECT_NE(info.find(u"Version: Build 807\r\n"), std::u16string::npos);
  EXPECT_NE(info.find(u"Exception handler called in Render Thread.\r\n"), std::u16string::npos);
  EXPECT_NE(info.find(u"processor(s), type "), std::u16string::npos);
  EXPECT_NE(info.find(u"\r\n\r\nRead from location 0x00000010 caused an access violation.\r\n\r\n"),
            std::u16string::npos);

  std::int32_t error = -1;
  // The packed file is opened with the scene's magic and yields a stream that this test owns and
  // must destroy.
  MemoryStream* scene = ReadPackedFile(String::FromUtf8((logs[0] / "ProblemScene.vnt").c_str()), kSceneMagic, &error);
  ASSERT_NE(scene, nullptr) << "error " << error;
  std::int32_t marker = 0;
  String name;
  EXPECT_TRUE(scene->ReadInt32(marker) && name.Read(*scene));
  EXPECT_EQ(marker, kSceneMarker);
  EXPECT_TRUE(name == String(u"Known scene"));
  scene->Destroy();

  const std::string dump = ReadBytes(logs[0] / "ProblemDump.dmp");
  ASSERT_GE(dump.size(), 32u);
  EXPECT_EQ(U32(dump, 0), 0x504D444Du);
  EXPECT_EQ(U32(dump, 4) & 0xFFFF, 0xA793u);
  // The minidump header holds the number of streams at offset 8 and the directory's position at
  // 12. Each directory entry takes 12 bytes: type, size and position.
  const std::uint32_t streams = U32(dump, 8);
  const std::uint32_t directory = U32(dump, 12);
  ASSERT_GT(streams, 0u);
  // The ull suffix makes the sum 64 bits wide, so a huge count cannot wrap around and pass the
  // check. The cast in the loop below serves the same purpose.
  ASSERT_LE(directory + streams * 12ull, dump.size());
  bool exception = false;
  for (std::uint32_t i = 0; i < streams; ++i) {
    const std::size_t entry = directory + i * 12;
    EXPECT_LE(static_cast<std::uint64_t>(U32(dump, entry + 8)) + U32(dump, entry + 4), dump.size());
    // Stream type 6 is the one that holds the exception.
    exception = exception || U32(dump, entry) == 6;
  }
  EXPECT_TRUE(exception);
}

// Without exception pointers the dump is taken at a breakpoint raised for the purpose.
TEST_F(ChildFolder, ReportWithoutPointersDumpsARaisedBreakpoint) {
  ChildRun run = RunChild("no-pointers");
  folder = run.folder;
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  const auto logs = ProblemFolders(folder);
  ASSERT_EQ(logs.size(), 1u);
  const std::u16string info = FromUtf16Le(ReadBytes(logs[0] / "ProblemInfo.txt"));
  // The text reports code 0, as no exception was passed in, while the dump below carries the
  // breakpoint's code.
  EXPECT_NE(info.find(u"caused an Unknown exception type (0x00000000)"), std::u16string::npos);
  EXPECT_NE(info.find(u"Exception handler called in Vantor Main Thread.\r\n"), std::u16string::npos);
  EXPECT_EQ(info.find(u"access violation"), std::u16string::npos);
  const std::string dump = ReadBytes(logs[0] / "ProblemDump.dmp");
  ASSERT_GE(dump.size(), 32u);
  ASSERT_EQ(U32(dump, 0), 0x504D444Du);
  const std::uint32_t streams = U32(dump, 8);
  const std::uint32_t directory = U32(dump, 12);
  ASSERT_LE(directory + streams * 12ull, dump.size());
  std::uint32_t code = 0;
  for (std::uint32_t i = 0; i < streams; ++i) {
    const std::size_t entry = directory + i * 12;
    const std::uint32_t at = U32(dump, entry + 8);
    // The exception code sits 8 bytes into the stream and is 4 bytes long, so 12 bytes must be
    // present before it is read.
    if (U32(dump, entry) == 6 && at + 12ull <= dump.size()) code = U32(dump, at + 8);
  }
  EXPECT_EQ(code, 0x80000003u);
}

// The scene writer runs inside the handler, so its fault must be contained there: the process
// still ends with the crash code and the other two files are still written.
TEST_F(ChildFolder, SceneWriterThatFaultsLeavesOnlyTheSceneOut) {
  ChildRun run = RunChild("scene-fault");
  folder = run.folder;
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), static_cast<int>(kCrashExitCode));
  const auto logs = ProblemFolders(folder);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(fs::exists(logs[0] / "ProblemInfo.txt"));
  EXPECT_TRUE(fs::exists(logs[0] / "ProblemDump.dmp"));
  EXPECT_FALSE(fs::exists(logs[0] / "ProblemScene.vnt"));
}

TEST_F(ChildFolder, SecondFaultPassesOnAndWritesNothing) {
  ChildRun run = RunChild("second");
  folder = run.folder;
  // The first fault came during shut-down: logged, then handled by its thread. The second
  // one reaches the default handling of the signal.
  ASSERT_TRUE(WIFSIGNALED(run.status)) << "exit status " << WEXITSTATUS(run.status);
  // Death by signal, not by exit code, shows that the handler declined the second fault instead of
  // reporting it.
  EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
  EXPECT_TRUE(ProblemFolders(folder).empty());
}

// Codes without an entry of their own, 0 among them, share one fallback text.
TEST(CrashHandler, DescribesExceptionCodes) {
  const struct {
    std::uint32_t code;
    const char16_t* text;
  } cases[] = {
      {0xC0000005u, u"an Access Violation"},      {0x40010005u, u"a Control-C"},
      {0xE06D7363u, u"a Microsoft C++ Exception"}, {0xC00000FDu, u"a Stack Overflow"},
      {0x12345678u, u"an Unknown exception type"}, {0u, u"an Unknown exception type"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::u16string(GetExceptionDescription(c.code)), c.text) << std::hex << c.code;
}
