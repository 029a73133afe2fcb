/*
 * Runs each whole 16-byte block of the input through the BC1 to BC7 decoders and aborts when a
 * value is not finite or leaves its format's range, which the fuzzer reports as a crash.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "library/image/texture/BlockDecoders.h"

namespace {

// Every decoder gives finite values; the normalised formats stay within their range.
void Check(const float pixels[16][4], float low, float high) {
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 4; ++c) {
      const float v = pixels[i][c];
      // NaN compares false with both bounds, so only the isfinite test catches it.
      if (!std::isfinite(v) || v < low || v > high) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  float pixels[16][4];
  // A tail under 16 bytes is skipped: 40 bytes give blocks at 0 and 16.
  for (std::size_t at = 0; at + 16 <= size; at += 16) {
    const std::uint8_t* block = data + at;
    QEL::DecodeBC1Block(block, pixels);
    Check(pixels, 0, 1);
    QEL::DecodeBC2Block(block, pixels);
    Check(pixels, 0, 1);
    QEL::DecodeBC3Block(block, pixels);
    Check(pixels, 0, 1);
    for (bool isSigned : {false, true}) {
      QEL::DecodeBC4Block(block, isSigned, pixels);
      Check(pixels, isSigned ? -1 : 0, 1);
      QEL::DecodeBC5Block(block, isSigned, pixels);
      Check(pixels, isSigned ? -1 : 0, 1);
      QEL::DecodeBC6HBlock(block, isSigned, pixels);
      Check(pixels, -65504, 65504);
    }
    QEL::DecodeBC7Block(block, pixels);
    Check(pixels, 0, 1);
  }
  return 0;
}
