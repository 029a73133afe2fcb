#pragma once
// The pool of worker threads, one per active logical processor, pinned to it. A submitter
// enters the batch lock, adds its jobs and waits for all of them; so one batch runs at a
// time, and a job's callbacks must never submit a batch of their own.
#include <cstdint>

#include "library/core/Job.h"
#include "library/core/List.h"
#include "library/core/String.h"
#include "library/core/WaitEvent.h"
#include "platform/win32/Kernel.h"

namespace QEL {

class JobScheduler {
 public:
  enum AddMode : std::int32_t { kAddFront = 0, kAddBack = 1 };
  // Image work is split into at most this many row bands.
  static constexpr std::int32_t kMaxRowBands = 128;
  using RowWork = void (*)(void* parameters, std::int32_t firstRow, std::int32_t endRow, std::int32_t width);

  JobScheduler();
  JobScheduler(const JobScheduler&) = delete;
  JobScheduler& operator=(const JobScheduler&) = delete;
  // Joins every worker; jobs still queued are deleted without their callbacks.
  ~JobScheduler();

  // Held from before the first AddJob of a batch until WaitAll returns.
  void EnterBatch();
  // False, and nothing counted, when the job cannot be made or has fewer than one part.
  bool AddJob(const String& name, std::int32_t mode, JobWork work, void* data, std::int32_t parts, JobDone done,
              void* doneData);
  // Returns when every added job has finished and leaves the batch lock. Without any
  // worker the calling thread runs the jobs itself.
  void WaitAll();

  // One "Lambda Image" batch over the rows 0 .. height - 1 in at most kMaxRowBands bands;
  // runs on the calling thread when the job cannot be queued.
  void RunRowBands(std::int32_t width, std::int32_t height, RowWork work, void* parameters);
  // min(height, 128) bands of 1 row each up to 128 rows, else of height / 128 + 1 rows; the
  // bands past the last row are empty.
  static std::int32_t GetRowBandCount(std::int32_t height);
  static std::int32_t GetRowsPerBand(std::int32_t height);

  std::int32_t GetWorkerCount() const { return workerCount; }
  // Workers whose thread could be created.
  std::int32_t GetRunningWorkerCount() const { return runningWorkers; }

 private:
  struct WorkerRecord;
  static void WorkerThreadMain(void* record);
  void WorkerLoop(std::int32_t index);
  // Takes the next chunk of parts, top down to top - count + 1, under the queue lock; false
  // when the queue is empty.
  bool TakeParts(Job** job, std::int32_t* top, std::int32_t* count);
  // Runs them from the top down.
  void RunParts(JobContext* context, Job* job, std::int32_t top, std::int32_t count);
  void RunQueuedJobsHere();

  CRITICAL_SECTION batchLock;
  bool stopping = false;
  List<void*> threads;
  std::int32_t workerCount = 0;
  std::int32_t runningWorkers = 0;
  CRITICAL_SECTION queueLock;
  WaitEvent workAvailable;
  Job* queueHead = nullptr;
  Job* queueTail = nullptr;
  // The queue's length, for threads that watch it without taking the queue lock.
  volatile LONG queuedJobs = 0;
  // Idle workers watching the queue instead of sleeping (briefly counted past the limit).
  volatile LONG watchingWorkers = 0;
  CRITICAL_SECTION idleLock;
  WaitEvent allDone;
  volatile LONG pendingJobs = 0;
};

}  // namespace QEL
