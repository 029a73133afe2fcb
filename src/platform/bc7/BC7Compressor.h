#pragma once
// BC7 block compression of 8-bit RGBA images, taking the settings record of the block
// compressor the system was designed against.
#include <cstdint>

// Pixels of 4 bytes in the order R, G, B, A; width and height are multiples of 4.
struct rgba_surface {
  uint8_t* ptr;
  int32_t width;
  int32_t height;
  int32_t stride;  // bytes from the start of one pixel row to the next
};

struct bc7_enc_settings {
  // Mode families: [0] modes 0 and 2, [1] modes 1, 3 and 7, [2] modes 4 and 5, [3] mode 6.
  bool mode_selection[4];
  // Least-squares endpoint refinements after the first fit, per mode.
  int refineIterations[8];
  bool skip_mode2;
  // How many of the most promising partitions modes 1, 3 and 7 try (the best of them is then
  // refined); 0 leaves the mode out.
  int fastSkipTreshold_mode1;
  int fastSkipTreshold_mode3;
  int fastSkipTreshold_mode7;
  // Modes 4 and 5 search the channel coded apart from the others from this one on:
  // 0 alpha, 1 red, 2 green, 3 blue.
  int mode45_channel0;
  // Refinements of the channel coded apart in modes 4 and 5.
  int refineIterations_channel;
  // 3: the source alpha is ignored and every block decodes opaque; 4: alpha is encoded.
  int channels;
};

// Runs body(context, i) for every i below count, possibly at once on several threads,
// and returns when all have finished.
using BC7ParallelFor = void (*)(int count, void* context, void (*body)(void* context, int index));

// The system installs its job scheduler here; without one, blocks are encoded on the calling thread.
void SetBC7ParallelFor(BC7ParallelFor parallelFor);

// Writes 16 bytes per 4x4 block, blocks in raster order. Refuses (false, nothing written)
// missing pointers, sizes that are negative or not multiples of 4, a stride shorter than a
// row, and channel counts other than 3 and 4.
bool CompressBlocksBC7(const rgba_surface* source, uint8_t* destination, const bc7_enc_settings* settings);
