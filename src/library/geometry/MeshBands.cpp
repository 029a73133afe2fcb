/*
 * Runs a pass over a range, either on the calling thread or in bands on the job scheduler, with
 * the callback and its context packed into one record that RunBand unpacks.
 */
#include "library/geometry/MeshBands.h"

#include "library/core/JobScheduler.h"
#include "library/core/ProgramServices.h"

namespace QEL {

namespace {

// Below this many items a batch costs more than it saves.
constexpr std::int32_t kSerialLimit = 32768;

struct BandCall {
  MeshBandWork work;
  void* context;
};

void RunBand(void* parameters, std::int32_t first, std::int32_t end, std::int32_t) {
  const auto* call = static_cast<const BandCall*>(parameters);
  call->work(call->context, first, end);
}

}  // namespace

void RunMeshBands(std::int32_t count, MeshBandWork work, void* context) {
  if (count < 1) return;
  // A count of exactly 32768 still runs here; the scheduler is asked for from 32769.
  JobScheduler* scheduler = count > kSerialLimit ? Services().GetJobScheduler() : nullptr;
  if (!scheduler || scheduler->GetRunningWorkerCount() < 1) {
    work(context, 0, count);
    return;
  }
  BandCall call = {work, context};
  scheduler->RunRowBands(1, count, RunBand, &call);
}

}  // namespace QEL
