#pragma once
// The encoder of one BC7 block: tries the modes the settings allow and keeps the one
// whose decoded pixels are closest to the source.
#include <cstdint>

struct bc7_enc_settings;

// pixels: 16 RGBA pixels row by row; with settings.channels 3 their alpha is taken as 255.
void EncodeBC7Block(const uint8_t pixels[16][4], const bc7_enc_settings& settings, uint8_t block[16]);
