#pragma once
// Decoders of single 4x4 blocks of the BC1 to BC7 formats. Each writes 16 RGBA float
// pixels, row by row from the block's top-left; none fails: malformed BC6H and BC7
// blocks decode to fixed colours.
#include <cstdint>

namespace QEL {

// The colour half of BC1 to BC3 (8 bytes). With threeColour, a block whose first endpoint
// is not above the second has a mid colour and transparent black.
void DecodeColorBlock(const uint8_t* block, bool threeColour, float pixels[16][4]);

void DecodeBC1Block(const uint8_t* block, float pixels[16][4]);
void DecodeBC2Block(const uint8_t* block, float pixels[16][4]);
void DecodeBC3Block(const uint8_t* block, float pixels[16][4]);
void DecodeBC4Block(const uint8_t* block, bool isSigned, float pixels[16][4]);
void DecodeBC5Block(const uint8_t* block, bool isSigned, float pixels[16][4]);
void DecodeBC6HBlock(const uint8_t* block, bool isSigned, float pixels[16][4]);
void DecodeBC7Block(const uint8_t* block, float pixels[16][4]);

}  // namespace QEL
