/*
 * Compresses one bottom-up BGR frame in memory with libjpeg, one row per call. A libjpeg error
 * does not return to its caller but jumps back into EncodeJpegFrame, which frees what was made and
 * answers with an empty vector.
 */
#include "platform/vfw/MjpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// The manager must stay the first member: libjpeg hands back only its address, and OnError casts
// that to the whole trap.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

}  // namespace

std::vector<std::uint8_t> EncodeJpegFrame(const std::uint8_t* rows, int width, int height, int stride,
                                          int quality) {
  jpeg_compress_struct info{};
  ErrorTrap trap{};
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = OnError;
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  std::vector<std::uint8_t> result;
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&info);
    std::free(output);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &output, &outputSize);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The DIB stores the bottom row first; JPEG wants the top row first.
    const std::uint8_t* row = rows + static_cast<std::size_t>(height - 1 - static_cast<int>(info.next_scanline)) * stride;
    JSAMPROW pointer = const_cast<JSAMPROW>(row);
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer was allocated by libjpeg with malloc and belongs to the caller, so the bytes are
  // copied out before free.
  result.assign(output, output + outputSize);
  jpeg_destroy_compress(&info);
  std::free(output);
  return result;
}
