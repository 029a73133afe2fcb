#pragma once
// One parallel task split into parts that any worker may take; the last part to finish
// runs the completion callback and deletes the job.
#include <cstdint>

#include "library/core/String.h"
#include "platform/win32/Types.h"

namespace QEL {

// Owned by the worker thread that runs the callbacks.
struct JobContext {
  std::int32_t workerIndex = 0;
};

using JobWork = void (*)(JobContext* context, void* data, std::int32_t part, std::int32_t parts);
using JobDone = void (*)(JobContext* context, void* doneData);

struct Job {
  String name;
  std::int32_t parts = 0;
  volatile LONG partsToStart = 0;
  volatile LONG partsToFinish = 0;
  JobWork work = nullptr;
  void* data = nullptr;
  JobDone done = nullptr;
  void* doneData = nullptr;
  // The queue links its jobs through them, so queueing allocates nothing that could fail.
  Job* next = nullptr;
};

}  // namespace QEL
