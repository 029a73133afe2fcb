#include "library/core/JobScheduler.h"

#include <immintrin.h>

#include <cstdio>
#include <new>

#include "library/core/ThreadStart.h"
#include "platform/win32/Threads.h"

namespace QEL {

struct JobScheduler::WorkerRecord {
  std::int32_t index;
  JobScheduler* scheduler;
};

namespace {

struct RowBandData {
  JobScheduler::RowWork work;
  void* parameters;
  std::int32_t width;
  std::int32_t height;
  std::int32_t rowsPerBand;
};

void RunRowBand(const RowBandData& band, std::int32_t part) {
  const std::int64_t first = static_cast<std::int64_t>(part) * band.rowsPerBand;
  if (first >= band.height) return;
  const std::int64_t end = first + band.rowsPerBand < band.height ? first + band.rowsPerBand : band.height;
  band.work(band.parameters, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end), band.width);
}

void RowBandWork(JobContext*, void* data, std::int32_t part, std::int32_t) {
  RunRowBand(*static_cast<const RowBandData*>(data), part);
}

LONG Load(volatile LONG* value) { return __atomic_load_n(value, __ATOMIC_ACQUIRE); }

// Batches tend to follow each other closely: a thread that is about to sleep first watches
// its condition for this long, so that a quick batch costs no wake-up from the kernel.
constexpr std::int64_t kSpinNanoseconds = 50000;
// Idle workers that watch the queue at once; the others sleep, so that watching workers
// pinned to every processor do not take the processor of the thread that submits.
constexpr LONG kMaxWatchingWorkers = 2;
// A worker takes at most this share of the parts still to start of a job: large jobs go
// out in chunks that shrink as the job runs out, which spares the queue lock thousands of
// hand-outs and still leaves single parts at the end for the balance. Workers are pinned,
// so one whose processor another process also wants runs at a fraction of the speed of the
// others: its chunk must stay small enough that the job does not wait for it.
constexpr std::int32_t kChunksPerWorker = 16;

template <typename Condition>
bool SpinUntil(Condition condition) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const std::int64_t budget = frequency.QuadPart * kSpinNanoseconds / 1000000000;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (condition()) return true;
      _mm_pause();
    }
    QueryPerformanceCounter(&now);
    if (now.QuadPart - start.QuadPart > budget) return false;
  }
}

}  // namespace

JobScheduler::JobScheduler() {
  InitializeCriticalSection(&batchLock);
  InitializeCriticalSection(&queueLock);
  InitializeCriticalSection(&idleLock);
  const WORD groups = GetActiveProcessorGroupCount();
  for (WORD group = 0; group < groups; ++group)
    workerCount += static_cast<std::int32_t>(GetActiveProcessorCount(group));
  for (std::int32_t i = 0; i < workerCount; ++i) {
    auto* record = new (std::nothrow) WorkerRecord{i, this};
    HANDLE thread = record ? CreateWorkerThread(WorkerThreadMain, record, i) : nullptr;
    if (thread)
      ++runningWorkers;
    else
      delete record;
    threads.Add(thread);
  }
}

JobScheduler::~JobScheduler() {
  if (threads.GetCount() > 0) {
    EnterCriticalSection(&queueLock);
    stopping = true;
    workAvailable.Notify();
    LeaveCriticalSection(&queueLock);
    for (auto* node = threads.GetHead(); node; node = node->next) {
      if (!node->value) continue;
      WaitForSingleObject(node->value, INFINITE);
      CloseHandle(node->value);
    }
    threads.Clear();
    stopping = false;
  }
  while (Job* job = queueHead) {
    queueHead = job->next;
    delete job;
  }
  queueTail = nullptr;
  DeleteCriticalSection(&idleLock);
  DeleteCriticalSection(&queueLock);
  DeleteCriticalSection(&batchLock);
}

void JobScheduler::EnterBatch() { EnterCriticalSection(&batchLock); }

bool JobScheduler::AddJob(const String& name, std::int32_t mode, JobWork work, void* data, std::int32_t parts,
                          JobDone done, void* doneData) {
  // A job without parts would never be finished, and WaitAll would wait for it forever.
  if (parts < 1) return false;
  Job* job = new (std::nothrow) Job;
  if (!job) return false;
  if (!job->name.Assign(name)) {
    delete job;
    return false;
  }
  job->parts = parts;
  job->partsToStart = parts;
  job->partsToFinish = parts;
  job->work = work;
  job->data = data;
  job->done = done;
  job->doneData = doneData;
  InterlockedIncrement(&pendingJobs);
  EnterCriticalSection(&queueLock);
  if (mode == kAddFront) {
    job->next = queueHead;
    queueHead = job;
    if (!queueTail) queueTail = job;
  } else {
    if (queueTail)
      queueTail->next = job;
    else
      queueHead = job;
    queueTail = job;
  }
  __atomic_add_fetch(&queuedJobs, 1, __ATOMIC_SEQ_CST);
  LeaveCriticalSection(&queueLock);
  // Watching workers see the job without a wake-up; every watcher checks the queue under
  // its lock before it sleeps, so a job they are enough for is never left behind.
  if (parts > __atomic_load_n(&watchingWorkers, __ATOMIC_SEQ_CST)) workAvailable.Notify();
  return true;
}

void JobScheduler::WaitAll() {
  if (runningWorkers == 0) RunQueuedJobsHere();
  SpinUntil([this] { return Load(&pendingJobs) == 0; });
  EnterCriticalSection(&idleLock);
  while (Load(&pendingJobs) != 0) allDone.Wait(&idleLock);
  LeaveCriticalSection(&idleLock);
  LeaveCriticalSection(&batchLock);
}

std::int32_t JobScheduler::GetRowBandCount(std::int32_t height) {
  if (height < 1) return 0;
  return height < kMaxRowBands ? height : kMaxRowBands;
}

std::int32_t JobScheduler::GetRowsPerBand(std::int32_t height) {
  return height <= kMaxRowBands ? 1 : height / kMaxRowBands + 1;
}

void JobScheduler::RunRowBands(std::int32_t width, std::int32_t height, RowWork work, void* parameters) {
  if (width < 1 || height < 1 || !work) return;
  RowBandData band = {work, parameters, width, height, GetRowsPerBand(height)};
  const std::int32_t parts = GetRowBandCount(height);
  EnterBatch();
  if (!AddJob(u"Lambda Image", kAddBack, RowBandWork, &band, parts, nullptr, nullptr))
    for (std::int32_t part = parts - 1; part >= 0; --part) RunRowBand(band, part);
  WaitAll();
}

void JobScheduler::WorkerThreadMain(void* parameter) {
  auto* record = static_cast<WorkerRecord*>(parameter);
  char name[32];
  std::snprintf(name, sizeof name, "Scheduler Thread %d", record->index);
  SetThreadName(GetCurrentThreadId(), name);
  record->scheduler->WorkerLoop(record->index);
  delete record;
}

void JobScheduler::WorkerLoop(std::int32_t index) {
  JobContext context;
  context.workerIndex = index;
  EnterCriticalSection(&queueLock);
  for (;;) {
    if (stopping) break;
    Job* job;
    std::int32_t top, count;
    if (TakeParts(&job, &top, &count)) {
      LeaveCriticalSection(&queueLock);
      RunParts(&context, job, top, count);
      EnterCriticalSection(&queueLock);
      continue;
    }
    // A few workers watch the queue for a while; one that loses the race for a job watches
    // again, and only try-locks, so that a new job does not send every worker into the
    // kernel.
    LeaveCriticalSection(&queueLock);
    const bool watching = __atomic_add_fetch(&watchingWorkers, 1, __ATOMIC_SEQ_CST) <= kMaxWatchingWorkers;
    const bool found =
        watching && SpinUntil([this] { return Load(&queuedJobs) != 0 && TryEnterCriticalSection(&queueLock); });
    __atomic_sub_fetch(&watchingWorkers, 1, __ATOMIC_SEQ_CST);
    if (found) continue;
    EnterCriticalSection(&queueLock);
    while (!queueHead && !stopping) workAvailable.Wait(&queueLock);
  }
  LeaveCriticalSection(&queueLock);
}

bool JobScheduler::TakeParts(Job** job, std::int32_t* top, std::int32_t* count) {
  Job* head = queueHead;
  if (!head) return false;
  // Parts are handed out from parts - 1 down to 0, a chunk of them at a time; the last
  // chunk leaves the queue.
  const std::int32_t left = head->partsToStart;
  const std::int32_t share = left / (kChunksPerWorker * (runningWorkers > 0 ? runningWorkers : 1));
  *count = share > 1 ? share : 1;
  *top = left - 1;
  if (__atomic_sub_fetch(&head->partsToStart, *count, __ATOMIC_SEQ_CST) == 0) {
    __atomic_sub_fetch(&queuedJobs, 1, __ATOMIC_SEQ_CST);
    queueHead = head->next;
    if (!queueHead) queueTail = nullptr;
    head->next = nullptr;
  }
  *job = head;
  return true;
}

void JobScheduler::RunParts(JobContext* context, Job* job, std::int32_t top, std::int32_t count) {
  if (job->work)
    for (std::int32_t part = top; part > top - count; --part) job->work(context, job->data, part, job->parts);
  // The worker whose subtraction reaches 0 finishes the job: every work call has returned,
  // and no other worker touches the job after its own subtraction, so deleting it is safe.
  if (__atomic_sub_fetch(&job->partsToFinish, count, __ATOMIC_ACQ_REL) != 0) return;
  if (job->done) job->done(context, job->doneData);
  delete job;
  if (InterlockedDecrement(&pendingJobs) != 0) return;
  EnterCriticalSection(&idleLock);
  allDone.Notify();
  LeaveCriticalSection(&idleLock);
}

void JobScheduler::RunQueuedJobsHere() {
  JobContext context;
  for (;;) {
    Job* job;
    std::int32_t top, count;
    EnterCriticalSection(&queueLock);
    const bool taken = TakeParts(&job, &top, &count);
    LeaveCriticalSection(&queueLock);
    if (!taken) return;
    RunParts(&context, job, top, count);
  }
}

}  // namespace QEL
