/*
 * Runs a function under a filter that may handle hardware faults and raised exceptions, built from
 * signals and long jumps. RunGuarded links a Guard into a per-thread chain and marks the place to
 * come back to. A fault enters OnSignal, which stores the details in the innermost guard and jumps
 * back, so the filter runs after the faulting frames have been left; if it declines, the fault is
 * passed to the next guard outwards. RaiseException works the other way round: it calls the
 * filters while the raiser's frames still stand and jumps only once one of them accepts.
 */
#include "platform/win32/Exceptions.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace {

constexpr std::size_t kAlternateStackBytes = 64 * 1024;
constexpr std::size_t kStackCopyBytes = 64 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

// What sigsetjmp returns in RunGuarded. Body must be 0, the value of the direct call; Fault means
// the filter has yet to be asked, Handled that it has already accepted.
enum class Entry : int { Body = 0, Fault = 1, Handled = 2 };

// Lives in the stack frame of its RunGuarded call, so it is valid only until that call returns.
// `outer` links to the enclosing guard of the same thread.
struct Guard {
  sigjmp_buf jump;
  ExceptionFilter filter;
  void* context;
  Guard* outer;
  int signal;
  EXCEPTION_RECORD record;
  CONTEXT registers;
};

// What a thread needs to take a fault: a stack to run the signal handler on, a place for
// the copy of the faulting stack, and the bounds of its own stack.
struct ThreadState {
  void* alternate = nullptr;
  BYTE* stackCopy = nullptr;
  ULONGLONG stackLow = 0;
  ULONGLONG stackHigh = 0;
  FaultStack fault{};

  ~ThreadState() {
    if (alternate) {
      // The alternate stack is switched off before it is unmapped, or the kernel would still
      // deliver signals onto freed memory.
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
      munmap(alternate, kAlternateStackBytes);
    }
    if (stackCopy) munmap(stackCopy, kStackCopyBytes);
  }
};

thread_local Guard* current = nullptr;
thread_local ThreadState state;
// Indexed by signal number; the numbers in kSignals are all below 32.
struct sigaction previous[32];

void Fill(Guard& guard, DWORD code, void* address) {
  std::memset(&guard.record, 0, sizeof guard.record);
  guard.record.ExceptionCode = code;
  guard.record.ExceptionAddress = address;
}

DWORD CodeOf(int signal, const siginfo_t* info, ULONGLONG faultAddress) {
  switch (signal) {
    case SIGSEGV:
      // A fault from 64 KiB below the stack's low end up to 4 KiB above it counts as an overflow:
      // with the low end at 0x70000000, that is 0x6FFF0000 to 0x70000FFF. When the bounds are
      // unknown, stackLow is 0 and the fault is reported as an access violation.
      if (state.stackLow && faultAddress + 65536 >= state.stackLow && faultAddress < state.stackLow + 4096)
        return EXCEPTION_STACK_OVERFLOW;
      return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
      return info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_FLT_STACK_CHECK;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    case SIGILL:
      return info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                         : EXCEPTION_ILLEGAL_INSTRUCTION;
    default:
      return EXCEPTION_BREAKPOINT;
  }
}

void CopyRegisters(CONTEXT& out, const ucontext_t* context) {
  const greg_t* r = context->uc_mcontext.gregs;
  std::memset(&out, 0, sizeof out);
  out.ContextFlags = CONTEXT_FULL;
  out.Rax = static_cast<ULONGLONG>(r[REG_RAX]);
  out.Rcx = static_cast<ULONGLONG>(r[REG_RCX]);
  out.Rdx = static_cast<ULONGLONG>(r[REG_RDX]);
  out.Rbx = static_cast<ULONGLONG>(r[REG_RBX]);
  out.Rsp = static_cast<ULONGLONG>(r[REG_RSP]);
  out.Rbp = static_cast<ULONGLONG>(r[REG_RBP]);
  out.Rsi = static_cast<ULONGLONG>(r[REG_RSI]);
  out.Rdi = static_cast<ULONGLONG>(r[REG_RDI]);
  out.R8 = static_cast<ULONGLONG>(r[REG_R8]);
  out.R9 = static_cast<ULONGLONG>(r[REG_R9]);
  out.R10 = static_cast<ULONGLONG>(r[REG_R10]);
  out.R11 = static_cast<ULONGLONG>(r[REG_R11]);
  out.R12 = static_cast<ULONGLONG>(r[REG_R12]);
  out.R13 = static_cast<ULONGLONG>(r[REG_R13]);
  out.R14 = static_cast<ULONGLONG>(r[REG_R14]);
  out.R15 = static_cast<ULONGLONG>(r[REG_R15]);
  out.Rip = static_cast<ULONGLONG>(r[REG_RIP]);
  out.EFlags = static_cast<DWORD>(r[REG_EFL]);
  // One 64-bit slot packs the selectors in 16-bit pieces: CS lowest, then GS, then FS.
  out.SegCs = static_cast<WORD>(r[REG_CSGSFS] & 0xFFFF);
  out.SegGs = static_cast<WORD>((r[REG_CSGSFS] >> 16) & 0xFFFF);
  out.SegFs = static_cast<WORD>((r[REG_CSGSFS] >> 32) & 0xFFFF);
  if (context->uc_mcontext.fpregs) out.MxCsr = context->uc_mcontext.fpregs->mxcsr;
}

// Only async-signal-safe work here: fill the record, copy the stack, leave the frames.
// The faulting thread's stack holds the sanitizer's poisoned guard zones between frames: the
// crash report copies it whole, byte by byte (volatile, so that it never becomes a checked
// block copy), unseen by the address checks.
__attribute__((no_sanitize("address"))) void CopyStackBytes(volatile unsigned char* to, const unsigned char* from,
                                                            std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
}

void OnSignal(int signal, siginfo_t* info, void* raw) {
  // The thread's state is touched only once a guard is found, because RunGuarded has then already
  // prepared it on this thread.
  Guard* guard = current;
  if (!guard) {
    sigaction(signal, &previous[signal], nullptr);
    if (info->si_code <= 0) raise(signal);  // sent, not a fault: it will not come back by itself
    return;                                 // a fault repeats under the previous disposition
  }
  const auto* context = static_cast<const ucontext_t*>(raw);
  auto address = reinterpret_cast<ULONGLONG>(info->si_addr);
  CopyRegisters(guard->registers, context);
  Fill(*guard, CodeOf(signal, info, address), reinterpret_cast<void*>(guard->registers.Rip));
  guard->signal = signal;
  if (signal == SIGSEGV) {
    guard->record.NumberParameters = 2;
    // Bit 1 of the x86 page-fault error code is set for a write, so the first parameter is 1 for a
    // write and 0 otherwise; the second is the address.
    guard->record.ExceptionInformation[0] = (context->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
    guard->record.ExceptionInformation[1] = static_cast<ULONG_PTR>(address);
  }
  state.fault = {};
  ULONGLONG sp = guard->registers.Rsp;
  if (state.stackCopy && sp < state.stackHigh) {
    // After an overflow the stack pointer may lie below the stack, so the copy starts no lower
    // than its low end. It runs towards the high end and is capped at 64 KiB, which keeps the
    // innermost frames: with 10 KiB in use all 10240 bytes are copied, with 1 MiB the 65536
    // nearest the fault.
    ULONGLONG start = sp > state.stackLow ? sp : state.stackLow;
    std::size_t size = static_cast<std::size_t>(state.stackHigh - start);
    if (size > kStackCopyBytes) size = kStackCopyBytes;
    CopyStackBytes(state.stackCopy, reinterpret_cast<const unsigned char*>(start), size);
    state.fault = {start, state.stackCopy, size};
  }
  // The jump abandons the frames of the guarded body, and later calls reuse their memory. That is
  // why the stack had to be copied first.
  siglongjmp(guard->jump, static_cast<int>(Entry::Fault));
}

[[noreturn]] void OnTerminate() {
  // Flag 1 forbids continuing, so this call either jumps to a guard or aborts and does not come
  // back.
  if (current) RaiseException(EXCEPTION_CPP, 1, 0, nullptr);
  std::abort();
}

// Handlers belong to the whole process and are installed once, whichever thread comes first.
// SA_ONSTACK makes them run on the alternate stack; without it a stack overflow would leave no
// room for the handler.
void InstallHandlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action{};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaction(signal, &action, &previous[signal]);
    std::set_terminate(OnTerminate);
  });
}

// The alternate stack is set per thread, so each thread that runs a guard passes here, and later
// calls return at once. Each step may fail alone: without the copy area or the stack bounds,
// faults are still caught but no stack is recorded.
void PrepareThread() {
  if (state.alternate) return;
  void* stack = mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return;
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = kAlternateStackBytes;
  if (sigaltstack(&alternate, nullptr) != 0) {
    munmap(stack, kAlternateStackBytes);
    return;
  }
  state.alternate = stack;
  void* copy = mmap(nullptr, kStackCopyBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  state.stackCopy = copy == MAP_FAILED ? nullptr : static_cast<BYTE*>(copy);
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
      state.stackLow = reinterpret_cast<ULONGLONG>(low);
      state.stackHigh = state.stackLow + size;
    }
    pthread_attr_destroy(&attributes);
  }
}

// Restoring the default action first makes the process end by the original signal, as its parent
// would see without a guard, rather than by re-entering OnSignal.
[[noreturn]] void DieOf(const Guard& guard) {
  if (guard.signal) {
    signal(guard.signal, SIG_DFL);
    raise(guard.signal);
  }
  std::abort();
}

}  // namespace

// Null when this thread's last fault left no copy. The bytes belong to the thread and are
// overwritten by its next fault, so a filter should use them before returning.
const FaultStack* GetFaultStack() { return state.fault.bytes ? &state.fault : nullptr; }

bool RunGuarded(void (*body)(void* argument), void* argument, ExceptionFilter filter, void* filterContext) {
  InstallHandlers();
  PrepareThread();
  Guard guard{};
  guard.filter = filter;
  guard.context = filterContext;
  guard.outer = current;
  current = &guard;
  // The 1 saves the signal mask. The kernel blocks a signal while its handler runs, and siglongjmp
  // leaves the handler without returning; unless the mask is restored, the next fault of that kind
  // would kill the process.
  auto entry = static_cast<Entry>(sigsetjmp(guard.jump, 1));
  if (entry == Entry::Body) {
    body(argument);
    current = guard.outer;
    return true;
  }
  // The guard is unlinked before the filter runs, so a fault inside the filter goes to the outer
  // guard and not back to this one. It also drops any inner guards that the jump skipped.
  current = guard.outer;
  if (entry == Entry::Handled) return false;
  EXCEPTION_POINTERS pointers{&guard.record, &guard.registers};
  LONG answer = filter ? filter(&pointers, filterContext) : EXCEPTION_CONTINUE_SEARCH;
  // The faulting frames are gone, so only EXCEPTION_EXECUTE_HANDLER ends the search here; a wish
  // to continue execution is treated like a refusal.
  if (answer == EXCEPTION_EXECUTE_HANDLER) return false;
  if (Guard* outer = guard.outer) {
    // The outer guard gets the whole fault and re-enters its own RunGuarded through the same path
    // as a direct one, which asks its filter next.
    outer->signal = guard.signal;
    outer->record = guard.record;
    outer->registers = guard.registers;
    siglongjmp(outer->jump, static_cast<int>(Entry::Fault));
  }
  DieOf(guard);
}

void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionFlags = flags;
  record.ExceptionAddress = __builtin_return_address(0);
  record.NumberParameters = argumentCount < EXCEPTION_MAXIMUM_PARAMETERS ? argumentCount : EXCEPTION_MAXIMUM_PARAMETERS;
  // With null arguments the parameters stay zero but keep their count.
  for (DWORD i = 0; arguments && i < record.NumberParameters; ++i) record.ExceptionInformation[i] = arguments[i];
  CONTEXT registers{};
  registers.ContextFlags = CONTEXT_CONTROL;
  registers.Rip = reinterpret_cast<ULONGLONG>(record.ExceptionAddress);
  registers.Rsp = reinterpret_cast<ULONGLONG>(__builtin_frame_address(0));
  // Asks from the innermost guard outwards, with the raiser's stack intact, so a filter may let
  // RaiseException return to its caller unless flag 1 is set. When no filter accepts, the process
  // aborts.
  for (Guard* guard = current; guard; guard = guard->outer) {
    EXCEPTION_POINTERS pointers{&record, &registers};
    LONG answer = guard->filter ? guard->filter(&pointers, guard->context) : EXCEPTION_CONTINUE_SEARCH;
    if (answer == EXCEPTION_CONTINUE_EXECUTION && !(flags & 1)) return;
    if (answer == EXCEPTION_EXECUTE_HANDLER) siglongjmp(guard->jump, static_cast<int>(Entry::Handled));
  }
  std::abort();
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  // Only the pseudo-handle -1 is accepted. _exit skips exit handlers and unflushed stdio buffers,
  // and the parent sees just the low 8 bits of the code: 256 arrives as 0.
  if (process != GetCurrentProcess()) return FALSE;
  _exit(static_cast<int>(exitCode));
}
