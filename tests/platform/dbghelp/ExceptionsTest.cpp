/*
 * Exercises RunGuarded, which runs a body and passes faults, signals and raised exceptions to a
 * filter in the Windows form, and MiniDumpWriteDump, which is called from such a filter. The small
 * fault functions are the bodies; Record and WriteDump are the filters, and they copy what they
 * see into a context object that the test examines afterwards. The filter's answer decides what
 * follows: the scope ends and RunGuarded returns false, the search moves to an outer scope, or the
 * body carries on. The dump test then reads the written file back as raw bytes and follows its
 * offsets by hand.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/dbghelp/DbgHelp.h"
#include "platform/win32/Exceptions.h"
#include "platform/win32/Files.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Text.h"

namespace {

// Context for Record. The test sets answer beforehand to choose what the filter returns; calls
// adds up over several runs while the other fields keep the latest exception.
struct Seen {
  int calls = 0;
  DWORD code = 0;
  DWORD parameters = 0;
  ULONG_PTR info[2] = {};
  ULONGLONG rip = 0;
  LONG answer = EXCEPTION_EXECUTE_HANDLER;
};

LONG Record(EXCEPTION_POINTERS* pointers, void* context) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->calls;
  seen->code = pointers->ExceptionRecord->ExceptionCode;
  seen->parameters = pointers->ExceptionRecord->NumberParameters;
  seen->info[0] = pointers->ExceptionRecord->ExceptionInformation[0];
  seen->info[1] = pointers->ExceptionRecord->ExceptionInformation[1];
  seen->rip = pointers->ContextRecord->Rip;
  return seen->answer;
}

// Addresses the compiler cannot see through, so the faulting accesses stay in the code.
volatile std::uintptr_t readAddress = 0x10;
volatile std::uintptr_t writeAddress = 0x20;
// Volatile, so the compiler cannot assume that Recurse goes on forever and reshape it.
volatile bool keepGoing = true;

void ReadAt0x10(void*) {
  int value = *reinterpret_cast<volatile int*>(readAddress);
  (void)value;
}

void WriteAt0x20(void*) { *reinterpret_cast<volatile int*>(writeAddress) = 1; }

// The divisor comes through a pointer and volatile locals, so the division happens at run time
// instead of being folded away.
void DivideByZero(void* zero) {
  volatile int d = *static_cast<int*>(zero);
  volatile int n = 7;
  volatile int q = n / d;
  (void)q;
}

// Each level uses over 4096 bytes of stack. Passing the address of next down keeps the frame
// alive, so the recursion cannot become a loop.
void Recurse(void* depth) {
  volatile char pad[4096];
  pad[0] = 1;
  int next = *static_cast<int*>(depth) + pad[0];
  if (keepGoing) Recurse(&next);
}

void Nothing(void*) {}

}  // namespace

TEST(Exceptions, AccessViolationsCarryReadOrWriteAndTheAddress) {
  struct Case {
    void (*body)(void*);
    ULONG_PTR write;
    // The first exception parameter is 0 for a read and 1 for a write, and the second is the
    // address touched.
    ULONG_PTR address;
  } cases[] = {{ReadAt0x10, 0, 0x10}, {WriteAt0x20, 1, 0x20}};
  for (const Case& c : cases) {
    Seen seen;
    EXPECT_FALSE(RunGuarded(c.body, nullptr, Record, &seen));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(seen.parameters, 2u);
    EXPECT_EQ(seen.info[0], c.write);
    EXPECT_EQ(seen.info[1], c.address);
    EXPECT_NE(seen.rip, 0u);
  }
}

TEST(Exceptions, GuardedBodiesThatReturnRunNoFilter) {
  Seen seen;
  EXPECT_TRUE(RunGuarded(Nothing, nullptr, Record, &seen));
  EXPECT_EQ(seen.calls, 0);
}

TEST(Exceptions, SignalsMapToTheirExceptionCodes) {
  Seen seen;
  int zero = 0;
  // An integer division by zero arrives as SIGFPE; the two cases below raise their signals
  // directly.
  EXPECT_FALSE(RunGuarded(DivideByZero, &zero, Record, &seen));
  EXPECT_EQ(seen.code, EXCEPTION_INT_DIVIDE_BY_ZERO);
  EXPECT_FALSE(RunGuarded([](void*) { raise(SIGTRAP); }, nullptr, Record, &seen));
  EXPECT_EQ(seen.code, EXCEPTION_BREAKPOINT);
  EXPECT_FALSE(RunGuarded([](void*) { raise(SIGILL); }, nullptr, Record, &seen));
  EXPECT_EQ(seen.code, EXCEPTION_ILLEGAL_INSTRUCTION);
}

TEST(Exceptions, StackOverflowIsCaughtOnTheAlternateStack) {
  Seen seen;
  int depth = 0;
  // The thread's own stack is used up at this point, so the handler cannot run on it.
  EXPECT_FALSE(RunGuarded(Recurse, &depth, Record, &seen));
  EXPECT_EQ(seen.code, EXCEPTION_STACK_OVERFLOW);
  // The thread works normally afterwards.
  EXPECT_FALSE(RunGuarded(ReadAt0x10, nullptr, Record, &seen));
  EXPECT_EQ(seen.code, EXCEPTION_ACCESS_VIOLATION);
}

TEST(Exceptions, ContinueSearchReachesTheOuterScope) {
  struct Nested {
    Seen inner, outer;
  } nested;
  // The inner filter declines, so the same fault goes on to the outer one, whose default answer
  // ends the outer scope. Both filters run once, and control never comes back into the inner call.
  nested.inner.answer = EXCEPTION_CONTINUE_SEARCH;
  EXPECT_FALSE(RunGuarded(
      [](void* context) {
        auto* n = static_cast<Nested*>(context);
        RunGuarded(ReadAt0x10, nullptr, Record, &n->inner);
        ADD_FAILURE() << "the inner scope must not return";
      },
      &nested, Record, &nested.outer));
  EXPECT_EQ(nested.inner.calls, 1);
  EXPECT_EQ(nested.outer.calls, 1);
  EXPECT_EQ(nested.outer.code, EXCEPTION_ACCESS_VIOLATION);
}

TEST(Exceptions, RaisedExceptionsCanContinue) {
  Seen seen;
  // With this answer RaiseException returns to the body, which runs to its end, so RunGuarded
  // reports true.
  seen.answer = EXCEPTION_CONTINUE_EXECUTION;
  bool after = false;
  struct Call {
    bool* after;
  } call{&after};
  EXPECT_TRUE(RunGuarded(
      [](void* context) {
        ULONG_PTR argument = 77;
        RaiseException(EXCEPTION_BREAKPOINT, 0, 1, &argument);
        *static_cast<Call*>(context)->after = true;
      },
      &call, Record, &seen));
  EXPECT_TRUE(after);
  EXPECT_EQ(seen.code, EXCEPTION_BREAKPOINT);
  EXPECT_EQ(seen.info[0], 77u);
}

TEST(Exceptions, UncaughtCppExceptionsBecomeTheirCode) {
  Seen seen;
  // An uncaught C++ exception ends in std::terminate, so calling it directly takes the same path
  // without throwing.
  EXPECT_FALSE(RunGuarded([](void*) { std::terminate(); }, nullptr, Record, &seen));
  EXPECT_EQ(seen.code, EXCEPTION_CPP);
}

TEST(ExceptionsDeathTest, FaultsOutsideEveryScopeKeepTheirSignal) {
  Seen seen;
  RunGuarded(Nothing, nullptr, Record, &seen);  // handlers are installed from here on
  // EXPECT_EXIT runs its statement in a child process, so the fatal signal does not end the test
  // program.
  EXPECT_EXIT(ReadAt0x10(nullptr), ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EXIT(
      {
        seen.answer = EXCEPTION_CONTINUE_SEARCH;
        RunGuarded(ReadAt0x10, nullptr, Record, &seen);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EXIT(TerminateProcess(GetCurrentProcess(), 3), ::testing::ExitedWithCode(3), "");
}

namespace {

// Has to run inside the filter, while pointers still describes the fault. Writes the dump to a
// temporary file, reads it back and deletes it.
std::vector<std::uint8_t> DumpOf(EXCEPTION_POINTERS* pointers) {
  std::u16string path = Utf8ToUtf16((::testing::TempDir() + "dump.dmp").c_str());
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  MINIDUMP_EXCEPTION_INFORMATION info{GetCurrentThreadId(), pointers, FALSE};
  EXPECT_TRUE(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &info, nullptr,
                                nullptr));
  // Opened with share mode 0, so the handle is closed before the file is opened again for reading.
  CloseHandle(file);
  std::vector<std::uint8_t> bytes;
  FILE* read = nullptr;
  // If the file cannot be opened the result stays empty, which the size check in the dump test
  // catches.
  if (_wfopen_s(&read, path.c_str(), u"rb") == 0) {
    int c;
    while ((c = std::fgetc(read)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(read);
  }
  DeleteFileW(path.c_str());
  return bytes;
}

// Reads little-endian, so 10 02 00 00 in hex gives 0x210. The caller must make sure that four
// bytes exist at that offset. The top byte is widened to unsigned first, so that its shift cannot
// reach the sign bit of an int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint64_t U64(const std::vector<std::uint8_t>& b, std::size_t at) {
  return U32(b, at) | static_cast<std::uint64_t>(U32(b, at + 4)) << 32;
}

// Keeps the Rip the filter saw, to compare with the one stored in the dump.
struct DumpCheck {
  std::vector<std::uint8_t> bytes;
  ULONGLONG rip = 0;
};

LONG WriteDump(EXCEPTION_POINTERS* pointers, void* context) {
  auto* check = static_cast<DumpCheck*>(context);
  check->bytes = DumpOf(pointers);
  check->rip = pointers->ContextRecord->Rip;
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

TEST(MiniDump, LayoutHoldsTheFaultItsThreadAndModules) {
  DumpCheck check;
  ASSERT_FALSE(RunGuarded(ReadAt0x10, nullptr, WriteDump, &check));
  const std::vector<std::uint8_t>& b = check.bytes;
  // The header takes 32 bytes, with the stream count at offset 8 and the directory offset at 12.
  ASSERT_GE(b.size(), 32u);
  EXPECT_EQ(U32(b, 0), MINIDUMP_SIGNATURE);
  EXPECT_EQ(U32(b, 4) & 0xFFFF, MINIDUMP_VERSION);
  std::uint32_t count = U32(b, 8), directory = U32(b, 12);
  // A directory entry is 12 bytes: type, size and offset. The ull suffix makes the sum 64-bit, so
  // large values cannot wrap past the check.
  ASSERT_LE(directory + count * 12ull, b.size());
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> streams;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = directory + i * 12;
    std::uint32_t size = U32(b, at + 4), rva = U32(b, at + 8);
    ASSERT_LE(static_cast<std::uint64_t>(rva) + size, b.size());
    streams[U32(b, at)] = {size, rva};
  }
  // Checked before the lookups below, because operator[] on a map would quietly insert a zero
  // entry for an absent stream.
  for (DWORD type : {ThreadListStream, ModuleListStream, MemoryListStream, ExceptionStream, SystemInfoStream})
    ASSERT_TRUE(streams.count(type)) << type;

  auto [exceptionSize, exception] = streams[ExceptionStream];
  // 168 is 8 bytes of thread id and padding, a 152-byte exception record and an 8-byte size and
  // offset for the context. The record starts at 8, so its parameter count is at 8 + 24 = 32 and
  // its second parameter at 8 + 40 = 48.
  EXPECT_EQ(exceptionSize, 168u);
  EXPECT_EQ(U32(b, exception + 8), EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(U32(b, exception + 32), 2u);          // parameters
  EXPECT_EQ(U64(b, exception + 48), 0x10u);       // the address read
  std::uint32_t context = U32(b, exception + 164);
  // 1232 is the size of the x64 CONTEXT structure.
  ASSERT_LE(context + 1232ull, b.size());
  EXPECT_EQ(U64(b, context + 0xF8), check.rip);  // Rip of the faulting instruction

  auto [threadSize, threads] = streams[ThreadListStream];
  EXPECT_EQ(U32(b, threads), 1u);
  // Skips the 4-byte thread count; the size of the saved stack is 32 bytes into the thread entry.
  EXPECT_GT(U32(b, threads + 4 + 32), 0u);  // the stack copy is there

  auto [systemSize, system] = streams[SystemInfoStream];
  EXPECT_EQ(systemSize, 56u);
  EXPECT_EQ(b[system], 9);  // x64

  auto [moduleSize, modules] = streams[ModuleListStream];
  std::uint32_t moduleCount = U32(b, modules);
  EXPECT_GT(moduleCount, 0u);
  // A 4-byte count followed by 108 bytes for each module.
  EXPECT_EQ(moduleSize, 4 + 108 * moduleCount);
}
