/*
 * Builds a complete minidump in memory and writes it with a single call. MiniDumpWriteDump lays
 * down the header and an empty stream directory, appends each stream while noting its size and
 * offset, and fills in the directory last. Data that a record points to, such as registers, stack
 * bytes and module names, is written before that record so its offset is known. Registers and
 * exception details come from the caller, the stack from GetFaultStack and the modules from
 * /proc/self/maps.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/dbghelp/DbgHelp.h"
#include "platform/win32/Files.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/System.h"
#include "platform/win32/Text.h"

namespace {

// Little-endian record builder; offsets in the file are relative to the dump's start.
class Writer {
 public:
  std::size_t Size() const { return bytes.size(); }
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  void Raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  void Align(std::size_t to) {
    while (bytes.size() % to) U8(0);
  }
  // Overwrites bytes already appended, for offsets known only later; `at + 4` must not exceed
  // Size().
  void Patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  // A MINIDUMP_STRING: byte length, UTF-16 units, a terminator not counted.
  std::uint32_t String(const std::u16string& text) {
    // The returned offset is that of the length field, not of the text: u"Linux" is stored as 10,
    // five units and a zero unit.
    Align(4);
    auto at = static_cast<std::uint32_t>(Size());
    U32(static_cast<std::uint32_t>(text.size() * 2));
    for (char16_t c : text) U16(c);
    U16(0);
    return at;
  }

  std::vector<std::uint8_t> bytes;
};

// A size and an offset from the dump's start; both zero means there is no such data.
struct Location {
  std::uint32_t size = 0;
  std::uint32_t rva = 0;
};

// The 1232-byte x86-64 thread context of the minidump layout.
Location WriteContext(Writer& w, const CONTEXT& c) {
  w.Align(16);
  // The fields below must add up to this size: 48 + 8 + 12 + 4 + 48 + 136 + 976 = 1232.
  Location at{1232, static_cast<std::uint32_t>(w.Size())};
  w.Zeros(6 * 8);  // parameter home slots
  w.U32(c.ContextFlags);
  w.U32(c.MxCsr);
  for (WORD s : {c.SegCs, c.SegDs, c.SegEs, c.SegFs, c.SegGs, c.SegSs}) w.U16(s);
  w.U32(c.EFlags);
  w.Zeros(6 * 8);  // debug registers
  for (ULONGLONG r : {c.Rax, c.Rcx, c.Rdx, c.Rbx, c.Rsp, c.Rbp, c.Rsi, c.Rdi, c.R8, c.R9, c.R10, c.R11, c.R12, c.R13,
                      c.R14, c.R15, c.Rip})
    w.U64(r);
  w.Zeros(512 + 26 * 16 + 8 + 5 * 8);  // floating-point save area, vector registers, branch records
  return at;
}

struct Module {
  std::uint64_t base = 0;
  std::uint64_t end = 0;
};

// Merges the mappings of each file into one range. A library mapped at 1000-2000 with offset 0 and
// again at 2000-5000 becomes base 1000, end 5000. If the maps can't be opened the result is empty
// and the dump has no modules.
std::map<std::string, Module> ReadModules() {
  std::map<std::string, Module> modules;
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return modules;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) {
    unsigned long long start = 0, end = 0, offset = 0;
    char permissions[8] = {};
    int pathAt = 0;
    // %n stores where the path begins and isn't counted in the result, so four conversions are
    // enough.
    if (std::sscanf(line, "%llx-%llx %7s %llx %*s %*s %n", &start, &end, permissions, &offset, &pathAt) < 4) continue;
    std::string path = line + pathAt;
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    // Skips anonymous memory and entries such as [stack], which have no file behind them.
    if (path.empty() || path[0] != '/') continue;
    auto found = modules.find(path);
    if (found == modules.end()) {
      if (offset != 0) continue;  // a module starts with its mapping at file offset 0
      modules[path] = {start, end};
    } else if (end > found->second.end) {
      found->second.end = end;
    }
  }
  std::fclose(maps);
  return modules;
}

}  // namespace

BOOL MiniDumpWriteDump(HANDLE process, DWORD, HANDLE file, MINIDUMP_TYPE, const MINIDUMP_EXCEPTION_INFORMATION* exception,
                       const void* userStreams, const void* callback) {
  if (process != GetCurrentProcess() || userStreams || callback || GetFileDescriptor(file) < 0) return FALSE;
  // Must match the number of streams pushed below, since the directory space is reserved from it:
  // 5 entries of 12 bytes.
  const int streamCount = 5;
  Writer w;
  w.U32(MINIDUMP_SIGNATURE);
  w.U32(MINIDUMP_VERSION);
  w.U32(streamCount);
  w.U32(32);  // the directory follows the header
  w.U32(0);
  w.U32(static_cast<std::uint32_t>(std::time(nullptr)));
  w.U64(0);
  std::size_t directory = w.Size();
  w.Zeros(streamCount * 12);
  std::vector<std::pair<DWORD, Location>> streams;

  // System information.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  w.Align(4);
  Location systemInfo{56, static_cast<std::uint32_t>(w.Size())};
  w.U16(9);  // x64
  w.U16(6);
  w.U16(0);
  // The field is a single byte, so larger counts are capped.
  w.U8(static_cast<std::uint8_t>(system.dwNumberOfProcessors > 255 ? 255 : system.dwNumberOfProcessors));
  w.U8(1);  // a workstation
  w.U32(version.dwMajorVersion);
  w.U32(version.dwMinorVersion);
  w.U32(version.dwBuildNumber);
  w.U32(0x8201);  // Linux
  // The string can't sit inside the fixed 56-byte record, so its offset is patched in once the
  // record is complete.
  std::size_t csdAt = w.Size();
  w.U32(0);
  w.U16(0);
  w.U16(0);
  w.Zeros(24);
  w.Patch32(csdAt, w.String(u"Linux"));
  streams.push_back({SystemInfoStream, systemInfo});

  // The faulting thread: its registers and the copy of its stack made at the fault.
  DWORD threadId = exception ? exception->ThreadId : GetCurrentThreadId();
  CONTEXT registers{};
  EXCEPTION_RECORD* record = nullptr;
  if (exception && exception->ExceptionPointers) {
    record = exception->ExceptionPointers->ExceptionRecord;
    if (exception->ExceptionPointers->ContextRecord) registers = *exception->ExceptionPointers->ContextRecord;
  }
  Location context = WriteContext(w, registers);
  const FaultStack* stack = GetFaultStack();
  Location stackMemory;
  std::uint64_t stackStart = 0;
  // With no saved stack, stackMemory stays zero and the memory list below is empty.
  if (stack && stack->size) {
    w.Align(16);
    stackStart = stack->start;
    stackMemory = {static_cast<std::uint32_t>(stack->size), static_cast<std::uint32_t>(w.Size())};
    w.Raw(stack->bytes, stack->size);
  }

  w.Align(4);
  // A count followed by one 48-byte thread record.
  Location threads{4 + 48, static_cast<std::uint32_t>(w.Size())};
  w.U32(1);
  w.U32(threadId);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U64(0);
  w.U64(stackStart);
  w.U32(stackMemory.size);
  w.U32(stackMemory.rva);
  w.U32(context.size);
  w.U32(context.rva);
  streams.push_back({ThreadListStream, threads});

  w.Align(4);
  // The memory list points at the same stack bytes as the thread record, so they are stored once.
  Location memory{4 + (stackMemory.size ? 16u : 0u), static_cast<std::uint32_t>(w.Size())};
  w.U32(stackMemory.size ? 1 : 0);
  if (stackMemory.size) {
    w.U64(stackStart);
    w.U32(stackMemory.size);
    w.U32(stackMemory.rva);
  }
  streams.push_back({MemoryListStream, memory});

  w.Align(4);
  // 8 bytes of thread id and padding, a 152-byte exception record and 8 bytes locating the
  // context. The parameter array is written at full length whatever the count, because the record
  // has a fixed size.
  Location exceptionStream{168, static_cast<std::uint32_t>(w.Size())};
  w.U32(threadId);
  w.U32(0);
  w.U32(record ? record->ExceptionCode : 0);
  w.U32(record ? record->ExceptionFlags : 0);
  w.U64(0);
  w.U64(record ? reinterpret_cast<std::uint64_t>(record->ExceptionAddress) : 0);
  DWORD parameters = record ? record->NumberParameters : 0;
  if (parameters > EXCEPTION_MAXIMUM_PARAMETERS) parameters = EXCEPTION_MAXIMUM_PARAMETERS;
  w.U32(parameters);
  w.U32(0);
  for (DWORD i = 0; i < EXCEPTION_MAXIMUM_PARAMETERS; ++i) w.U64(i < parameters ? record->ExceptionInformation[i] : 0);
  w.U32(context.size);
  w.U32(context.rva);
  streams.push_back({ExceptionStream, exceptionStream});

  std::map<std::string, Module> modules = ReadModules();
  std::vector<std::uint32_t> names;
  // Names go first because the module records must be contiguous. Both loops walk the same map in
  // the same order, which keeps names[index] paired with its module.
  for (const auto& [path, module] : modules) names.push_back(w.String(Utf8ToUtf16(path.c_str())));
  w.Align(4);
  // Each record takes 108 bytes, so three modules give 4 + 324 = 328.
  Location moduleList{static_cast<std::uint32_t>(4 + 108 * modules.size()), static_cast<std::uint32_t>(w.Size())};
  w.U32(static_cast<std::uint32_t>(modules.size()));
  std::size_t index = 0;
  for (const auto& [path, module] : modules) {
    w.U64(module.base);
    w.U32(static_cast<std::uint32_t>(module.end - module.base));
    w.U32(0);
    w.U32(0);
    w.U32(names[index++]);
    w.Zeros(52 + 8 + 8 + 8 + 8);  // version information, CodeView and misc records, reserved
  }
  streams.push_back({ModuleListStream, moduleList});

  // Each entry is type, size, offset; the third one starts at 32 + 24 = 56.
  for (std::size_t i = 0; i < streams.size(); ++i) {
    w.Patch32(directory + i * 12, streams[i].first);
    w.Patch32(directory + i * 12 + 4, streams[i].second.size);
    w.Patch32(directory + i * 12 + 8, streams[i].second.rva);
  }
  DWORD written = 0;
  return WriteFile(file, w.bytes.data(), static_cast<DWORD>(w.Size()), &written, nullptr) && written == w.Size();
}
