#pragma once
// Structured exceptions on Linux: a guarded scope runs a body and, when the body faults
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP), raises an exception (RaiseException) or
// ends in std::terminate, hands the exception record and the faulting registers to the
// scope's filter, as __try/__except does. Faults outside every guarded scope keep the
// default behaviour of the signal.
#include "platform/win32/Types.h"

using ULONG_PTR = std::uintptr_t;

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u;
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003u;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u;
constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008Du;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
constexpr DWORD EXCEPTION_FLT_STACK_CHECK = 0xC0000092u;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
constexpr DWORD EXCEPTION_CPP = 0xE06D7363u;  // an exception no C++ handler took

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  void* ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

// The x86-64 registers at the fault, in the names a minidump stores them under.
struct CONTEXT {
  DWORD ContextFlags;
  DWORD MxCsr;
  WORD SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
  DWORD EFlags;
  ULONGLONG Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
  ULONGLONG R8, R9, R10, R11, R12, R13, R14, R15;
  ULONGLONG Rip;
};

constexpr DWORD CONTEXT_AMD64 = 0x00100000u;
constexpr DWORD CONTEXT_CONTROL = CONTEXT_AMD64 | 0x1;
constexpr DWORD CONTEXT_INTEGER = CONTEXT_AMD64 | 0x2;
constexpr DWORD CONTEXT_SEGMENTS = CONTEXT_AMD64 | 0x4;
constexpr DWORD CONTEXT_FULL = CONTEXT_CONTROL | CONTEXT_INTEGER | 0x8;

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};

// The bytes of the faulting thread's stack from its stack pointer up, copied at the
// fault before anything else runs on that stack; the dump writer stores them.
struct FaultStack {
  ULONGLONG start;
  const BYTE* bytes;
  std::size_t size;
};
const FaultStack* GetFaultStack();

using ExceptionFilter = LONG (*)(EXCEPTION_POINTERS* pointers, void* context);

// Runs body(argument). Returns true when the body returned, false when it faulted and the
// filter answered EXCEPTION_EXECUTE_HANDLER (the caller's code after the call is then the
// handler block). A filter that answers EXCEPTION_CONTINUE_SEARCH passes the exception to
// the next outer scope, and past the outermost one the process dies of the fault. The
// filter of a fault runs on the guarded scope's own stack, after the faulting frames were
// left, with a copy of their registers and stack.
bool RunGuarded(void (*body)(void* argument), void* argument, ExceptionFilter filter, void* filterContext);

// Delivers a software exception to the innermost guarded scope of this thread; returns
// when a filter answers EXCEPTION_CONTINUE_EXECUTION. Without a scope the process aborts.
void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments);

HANDLE GetCurrentProcess();
// Ends the process at once with the exit code; nothing else runs.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
