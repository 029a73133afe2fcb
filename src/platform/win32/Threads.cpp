/*
 * Runs Windows-style threads, processor affinity and process waits on pthreads and Linux system
 * calls. CreateThread starts ThreadEntry with a heap-allocated shared pointer to the ThreadState
 * while the handle's object keeps another; the state's mutex guards the thread id and the finished
 * flag, whose changes wake CreateThread and Wait. Affinity calls translate a group and mask
 * through the list of allowed CPUs and reach the pthread only through WithLiveThread. The random
 * generator is separate, with its state kept per thread.
 */
#include "platform/win32/Threads.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/KernelObject.h"
#include "platform/win32/Text.h"

namespace {

// Shared by the handle and the running thread, so either may go first.
struct ThreadState {
  LPTHREAD_START_ROUTINE start = nullptr;
  void* parameter = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  // Stays 0 until the new thread has stored its own id; CreateThread waits for that change when
  // its caller wants the id.
  DWORD threadId = 0;
  // Set under the mutex once the start routine has returned, when the pthread itself may still be
  // on its way out of ThreadEntry.
  bool finished = false;
};

class ThreadObject final : public KernelObject {
 public:
  ThreadObject(std::shared_ptr<ThreadState> state, pthread_t thread) : state(std::move(state)), thread(thread) {}

  ~ThreadObject() override {
    bool finished;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      finished = state->finished;
    }
    // Joining a finished thread waits at most for ThreadEntry to return, so closing a handle does
    // not block on the thread's work. A running thread is detached, which lets the C library free
    // its resources when it ends.
    if (finished)
      pthread_join(thread, nullptr);
    else
      pthread_detach(thread);
  }

  // Waits for the finished flag rather than joining, so a handle can be waited on repeatedly and
  // with a time limit; the join is left to the destructor. A limit of 0 just tests the flag.
  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> lock(state->mutex);
    auto done = [this] { return state->finished; };
    if (milliseconds == INFINITE)
      state->changed.wait(lock, done);
    else if (!state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), done))
      return WAIT_TIMEOUT;
    return WAIT_OBJECT_0;
  }

  std::shared_ptr<ThreadState> state;
  const pthread_t thread;
  // The group of the last affinity call that succeeded; SetThreadAffinityMask takes its group from
  // here, as its own arguments name none.
  WORD group = 0;
  DWORD idealProcessor = 0;
};

void* ThreadEntry(void* argument) {
  // The local copy keeps the state alive until the thread ends, even if the handle is closed
  // meanwhile. The heap-allocated pointer belongs to this thread from here on and is freed at
  // once.
  std::shared_ptr<ThreadState> state = std::move(*static_cast<std::shared_ptr<ThreadState>*>(argument));
  delete static_cast<std::shared_ptr<ThreadState>*>(argument);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->threadId = GetCurrentThreadId();
  }
  state->changed.notify_all();
  state->start(state->parameter);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished = true;
  }
  state->changed.notify_all();
  return nullptr;
}

// Null for the current-thread pseudo handle, which has no object behind it, and for a kernel
// object of another kind. Callers have to treat the pseudo handle separately.
ThreadObject* FromThreadHandle(HANDLE handle) {
  if (!handle || handle == GetCurrentThread()) return nullptr;
  return dynamic_cast<ThreadObject*>(KernelObject::FromHandle(handle));
}

// Calls operation with the pthread of a thread that has not ended. An ended thread's id is
// 0 to the C library, which would make the operation act on the calling thread instead.
template <typename Operation>
bool WithLiveThread(HANDLE handle, Operation operation) {
  if (handle == GetCurrentThread()) return operation(pthread_self());
  ThreadObject* object = FromThreadHandle(handle);
  if (!object) return false;
  // ThreadEntry needs this mutex to set finished, so the thread cannot get past that point while
  // operation runs. The operation must therefore not lock the state itself.
  std::lock_guard<std::mutex> lock(object->state->mutex);
  if (object->state->finished) return false;
  return operation(object->thread);
}

std::vector<int> AllowedCpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// Returns the previous mask within the group, or 0 when nothing was set.
KAFFINITY SetGroupAffinity(HANDLE handle, KAFFINITY mask, WORD group) {
  const std::vector<int> cpus = AllowedCpus();
  // With 100 allowed CPUs, group 1 starts at entry 64: its bit 3 is cpus[67], and bits from 36 up
  // name no CPU and are skipped.
  const std::size_t first = static_cast<std::size_t>(group) * MAXIMUM_PROCESSORS;
  cpu_set_t wanted;
  CPU_ZERO(&wanted);
  bool any = false;
  for (std::size_t bit = 0; bit < MAXIMUM_PROCESSORS; ++bit) {
    if (!(mask & (KAFFINITY{1} << bit)) || first + bit >= cpus.size()) continue;
    CPU_SET(cpus[first + bit], &wanted);
    any = true;
  }
  if (!any) return 0;
  cpu_set_t old;
  CPU_ZERO(&old);
  const bool set = WithLiveThread(handle, [&](pthread_t thread) {
    return pthread_getaffinity_np(thread, sizeof old, &old) == 0 &&
           pthread_setaffinity_np(thread, sizeof wanted, &wanted) == 0;
  });
  if (!set) return 0;
  ThreadObject* object = FromThreadHandle(handle);
  // The old mask is expressed in the group the thread was last set to, so that group must be read
  // before it is replaced below. The pseudo handle counts as group 0.
  const std::size_t oldFirst = static_cast<std::size_t>(object ? object->group : 0) * MAXIMUM_PROCESSORS;
  KAFFINITY previous = 0;
  for (std::size_t bit = 0; bit < MAXIMUM_PROCESSORS && oldFirst + bit < cpus.size(); ++bit)
    if (CPU_ISSET(cpus[oldFirst + bit], &old)) previous |= KAFFINITY{1} << bit;
  if (object) object->group = group;
  // Pinned from outside the calling thread's CPUs, the thread still had an affinity: 0 would say failure.
  return previous ? previous : ~KAFFINITY{0};
}

thread_local UINT randomState = 1;

// A descriptor of the process, readable once it has ended. Without one (none could be had)
// the process is looked for by its id.
class ProcessObject final : public KernelObject {
 public:
  ProcessObject(int descriptor, pid_t id) : descriptor(descriptor), id(id) {}
  ~ProcessObject() override {
    if (descriptor >= 0) close(descriptor);
  }
  DWORD Wait(DWORD milliseconds) override {
    if (descriptor >= 0) {
      // poll takes a signed limit and -1 for none; a larger DWORD is cut to INT_MAX so that it
      // does not turn negative and wait forever.
      const int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(milliseconds, INT_MAX));
      pollfd entry{descriptor, POLLIN, 0};
      return poll(&entry, 1, timeout) > 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      // Signal 0 only tests whether the id exists. Another error, such as a lack of permission,
      // still means that the process is there.
      if (kill(id, 0) != 0 && errno == ESRCH) return WAIT_OBJECT_0;
      if (milliseconds != INFINITE && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(milliseconds))
        return WAIT_TIMEOUT;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  const int descriptor;
  const pid_t id;
};

}  // namespace

HANDLE CreateThread(void*, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, void* parameter, DWORD creationFlags,
                    DWORD* threadId) {
  // Flags that would change how the thread starts are refused rather than ignored, as a caller
  // relying on them would otherwise get a thread that is already running.
  if (!start || (creationFlags & ~STACK_SIZE_PARAM_IS_A_RESERVATION) != 0) return nullptr;
  std::shared_ptr<ThreadState> state(new (std::nothrow) ThreadState);
  if (!state) return nullptr;
  state->start = start;
  state->parameter = parameter;
  auto* argument = new (std::nothrow) std::shared_ptr<ThreadState>(state);
  if (!argument) return nullptr;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stackSize != 0) {
    const SIZE_T minimum = PTHREAD_STACK_MIN;
    // A size below the minimum is raised, since pthread_attr_setstacksize would reject it and
    // leave the default size in place.
    pthread_attr_setstacksize(&attributes, stackSize < minimum ? minimum : stackSize);
  }
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, ThreadEntry, argument);
  pthread_attr_destroy(&attributes);
  if (failed) {
    // ThreadEntry never ran, so the argument is still owned here.
    delete argument;
    return nullptr;
  }
  auto* object = new (std::nothrow) ThreadObject(state, thread);
  if (!object) {
    // Without a handle nobody can join it; it runs to its end on its own.
    pthread_detach(thread);
    return nullptr;
  }
  if (threadId) {
    std::unique_lock<std::mutex> lock(state->mutex);
    // The id is known only to the new thread, so the caller waits until ThreadEntry has stored it.
    state->changed.wait(lock, [&] { return state->threadId != 0; });
    *threadId = state->threadId;
  }
  return static_cast<KernelObject*>(object);
}

WORD GetActiveProcessorGroupCount() {
  const std::size_t count = AllowedCpus().size();
  // Rounds up: 64 CPUs make one group, 65 make two. One group is reported even when the CPU list
  // could not be read.
  return static_cast<WORD>(count == 0 ? 1 : (count + MAXIMUM_PROCESSORS - 1) / MAXIMUM_PROCESSORS);
}

DWORD GetActiveProcessorCount(WORD groupNumber) {
  const std::size_t count = AllowedCpus().size();
  if (groupNumber == ALL_PROCESSOR_GROUPS) return static_cast<DWORD>(count);
  const std::size_t first = static_cast<std::size_t>(groupNumber) * MAXIMUM_PROCESSORS;
  if (first >= count) return 0;
  // With 100 CPUs, group 0 has 64, group 1 has the remaining 36, and group 2 was answered with 0
  // above.
  const std::size_t inGroup = count - first;
  return static_cast<DWORD>(inGroup < MAXIMUM_PROCESSORS ? inGroup : MAXIMUM_PROCESSORS);
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
  const ThreadObject* object = FromThreadHandle(thread);
  return static_cast<DWORD_PTR>(SetGroupAffinity(thread, mask, object ? object->group : 0));
}

BOOL SetThreadGroupAffinity(HANDLE thread, const GROUP_AFFINITY* affinity, GROUP_AFFINITY* previous) {
  if (!affinity) return FALSE;
  const ThreadObject* object = FromThreadHandle(thread);
  // Must be read before SetGroupAffinity stores the new group in the object.
  const WORD oldGroup = object ? object->group : 0;
  const KAFFINITY old = SetGroupAffinity(thread, affinity->Mask, affinity->Group);
  if (!old) return FALSE;
  if (previous) *previous = GROUP_AFFINITY{old, oldGroup, {0, 0, 0}};
  return TRUE;
}

DWORD SetThreadIdealProcessor(HANDLE thread, DWORD idealProcessor) {
  if (idealProcessor >= MAXIMUM_PROCESSORS) return 0xFFFFFFFFu;
  // The pseudo handle has no object to keep the hint in, so nothing is stored and the previous
  // processor reads as 0.
  if (thread == GetCurrentThread()) return 0;
  ThreadObject* object = FromThreadHandle(thread);
  if (!object) return 0xFFFFFFFFu;
  const DWORD previous = object->idealProcessor;
  object->idealProcessor = idealProcessor;
  return previous;
}

HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description) {
  if (!description || (thread != GetCurrentThread() && !FromThreadHandle(thread))) return E_INVALIDARG;
  std::string name = Utf16ToUtf8(description);
  if (name.size() > 15) {
    // Steps back while the first byte to be dropped is a continuation byte. If byte 15 is the
    // second byte of a two-byte character, cut becomes 14 and the character goes as a whole.
    std::size_t cut = 15;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  const bool named =
      WithLiveThread(thread, [&](pthread_t target) { return pthread_setname_np(target, name.c_str()) == 0; });
  return named ? S_OK : E_FAIL;
}

int CrtRand() {
  // Relies on unsigned wrap-around. From state 1 the first step gives 2745024, and 2745024 >> 16
  // makes the first result 41.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void CrtSrand(UINT seed) { randomState = seed; }

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
  // Any other failure, such as a kernel without this call, still gives an object; its negative
  // descriptor makes Wait look for the process by id.
  if (descriptor < 0 && errno == ESRCH) return nullptr;
  return new (std::nothrow) ProcessObject(descriptor, static_cast<pid_t>(processId));
}

// A wait of 0 tells without blocking whether the process has ended.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  if (!process || !exitCode) return FALSE;
  *exitCode = KernelObject::FromHandle(process)->Wait(0) == WAIT_OBJECT_0 ? 0 : STILL_ACTIVE;
  return TRUE;
}
