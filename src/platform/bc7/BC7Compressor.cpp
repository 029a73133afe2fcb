/*
 * Cuts an RGBA surface into 4x4 blocks and encodes them in tasks of 64, through the installed
 * scheduler or in a plain loop. One Job on the caller's stack describes the work; tasks only read
 * it, and each writes its own 16-byte slots, so they need no lock. The Job outlives them because
 * the scheduler returns only after the last task.
 */
#include "platform/bc7/BC7Compressor.h"

#include <atomic>
#include <cstring>

#include "platform/bc7/BC7BlockEncoder.h"

namespace {

std::atomic<BC7ParallelFor> gParallelFor{nullptr};

// Blocks per task: enough to outweigh the scheduling, few enough to balance the threads.
constexpr int kBlocksPerTask = 64;

struct Job {
  const rgba_surface* source;
  uint8_t* destination;
  const bc7_enc_settings* settings;
  int blocksWide;
  int blockCount;
};

void EncodeTask(void* context, int task) {
  const Job& job = *static_cast<const Job*>(context);
  int first = task * kBlocksPerTask;
  // The last task may be short: with 130 blocks, task 2 covers blocks 128 and 129.
  int end = first + kBlocksPerTask < job.blockCount ? first + kBlocksPerTask : job.blockCount;
  for (int b = first; b < end; ++b) {
    // With 10 blocks to a row, block 23 has bx 3 and by 2, so its pixels start at row 8, byte 48.
    int bx = b % job.blocksWide;
    int by = b / job.blocksWide;
    uint8_t pixels[16][4];
    for (int y = 0; y < 4; ++y) {
      const uint8_t* row = job.source->ptr + static_cast<ptrdiff_t>(by * 4 + y) * job.source->stride + bx * 16;
      std::memcpy(pixels[y * 4], row, 16);
    }
    EncodeBC7Block(pixels, *job.settings, job.destination + static_cast<ptrdiff_t>(b) * 16);
  }
}

}  // namespace

void SetBC7ParallelFor(BC7ParallelFor parallelFor) { gParallelFor.store(parallelFor); }

bool CompressBlocksBC7(const rgba_surface* source, uint8_t* destination, const bc7_enc_settings* settings) {
  if (!source || !destination || !settings || !source->ptr) return false;
  if (source->width < 0 || source->height < 0 || source->width % 4 || source->height % 4) return false;
  if (settings->channels != 3 && settings->channels != 4) return false;
  if (source->width == 0 || source->height == 0) return true;
  // Dividing the stride avoids width * 4, which could overflow 32 bits.
  if (source->stride < 0 || source->stride / 4 < source->width) return false;
  Job job{source, destination, settings, source->width / 4, 0};
  int64_t blocks = static_cast<int64_t>(job.blocksWide) * (source->height / 4);
  // The margin keeps the rounding up below, and first + kBlocksPerTask in EncodeTask, within int.
  if (blocks > 0x7FFFFFFF - kBlocksPerTask) return false;
  job.blockCount = static_cast<int>(blocks);
  int tasks = (job.blockCount + kBlocksPerTask - 1) / kBlocksPerTask;
  BC7ParallelFor parallelFor = gParallelFor.load();
  if (parallelFor && tasks > 1) {
    parallelFor(tasks, &job, EncodeTask);
  } else {
    for (int t = 0; t < tasks; ++t) EncodeTask(&job, t);
  }
  return true;
}
