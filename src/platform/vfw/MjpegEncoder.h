#pragma once
// JPEG compression of one 24-bit bottom-up DIB frame, the picture of an MJPEG stream.
#include <cstdint>
#include <vector>

// `rows` holds `height` rows of `stride` bytes, the bottom row first, pixels blue, green, red.
// Empty when libjpeg fails.
std::vector<std::uint8_t> EncodeJpegFrame(const std::uint8_t* rows, int width, int height, int stride,
                                          int quality);
