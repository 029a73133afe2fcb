/*
 * Reads BMP files into top-down 0xAARRGGBB pixels and writes them back as 32-bit BMP. Decode
 * checks the headers, collects channel masks and palette, and then either passes the data to
 * DecodeRle or unpacks fixed-size rows itself. Sizes and offsets come from the file, so they are
 * tested against the byte count before the data they describe is read. The image is meaningful
 * only after a true result, because its size is set before the last checks. Encode writes a single
 * layout that Decode reads back with its alpha.
 */
#include <cstring>

#include "platform/gdiplus/Codec.h"

namespace {

// Little-endian. The top byte is widened first, since shifting a value of 0x80 or more by 24 would
// overflow int.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// Scales a masked field to 8 bits; an empty mask gives `absent`.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // Finds the lowest set bit and the length of the run of ones from there: 0x03E0 gives shift 5
  // and bits 5. The limit of 32 keeps the shift within the type.
  explicit Channel(std::uint32_t m) : mask(m) {
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    while (bits + shift < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
  }

  std::uint32_t Get(std::uint32_t value, std::uint32_t absent) const {
    if (!mask) return absent;
    std::uint32_t v = (value & mask) >> shift;
    // Shifting a 32-bit one by 32 is undefined, so a full mask is handled apart.
    std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // Adding half of max rounds to nearest: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132. The
    // product is taken in 64 bits because wide masks would overflow 32.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
  }
};

bool Matches(const std::uint8_t* bytes, std::size_t size) { return size >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

// Follows the run codes with a pen at (x, y), where y counts rows in file order. The caller has
// already filled the pixels with opaque black, which remains wherever the codes skip.
bool DecodeRle(const std::uint8_t* data, std::size_t size, int bits, const std::uint32_t* palette, int colors,
               DecodedImage& image, bool bottomUp) {
  int x = 0, y = 0;
  auto put = [&](int index) {
    // The pen moves on even outside the image, so a run too long for its row is cut off and does
    // not spill into the next.
    if (x < image.width && y < image.height) {
      int row = bottomUp ? image.height - 1 - y : y;
      image.pixels[static_cast<std::size_t>(row) * image.width + x] = index < colors ? palette[index] : 0xFF000000u;
    }
    ++x;
  };
  std::size_t i = 0;
  while (i + 1 < size && y < image.height) {
    std::uint8_t count = data[i], value = data[i + 1];
    i += 2;
    if (count > 0) {
      // Four-bit runs alternate two colours, high half first: count 5 with value 0x1A gives 1, A,
      // 1, A, 1.
      for (int k = 0; k < count; ++k) put(bits == 8 ? value : (k & 1 ? value & 0x0F : value >> 4));
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      // Moves the pen right and toward later rows by the next two bytes, drawing nothing.
      if (i + 1 >= size) return false;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {
      // Literal pixels: five 4-bit ones take 3 bytes, five 8-bit ones take 5.
      std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
      if (i + bytes > size) return false;
      for (int k = 0; k < value; ++k)
        put(bits == 8 ? data[i + k] : (k & 1 ? data[i + k / 2] & 0x0F : data[i + k / 2] >> 4));
      // Literal data is padded to an even length, so 3 bytes advance by 4. If the final pad byte
      // is absent, the loop condition simply ends the loop.
      i += (bytes + 1) & ~std::size_t(1);
    }
  }
  // Data that ends without the end-of-bitmap code still makes an image once it has come
  // to the last row's end; before that the file is cut short.
  return y >= image.height || (y == image.height - 1 && x >= image.width);
}

bool Decode(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) {
  // 26 is the 14-byte file header plus the smallest info header of 12.
  if (size < 26 || !Matches(bytes, size)) return false;
  std::uint32_t dataOffset = U32(bytes + 10);
  std::uint32_t headerSize = U32(bytes + 14);
  // The sum is made in 64 bits, since a huge headerSize would wrap around in 32 and pass.
  if (headerSize < 12 || 14 + static_cast<std::uint64_t>(headerSize) > size) return false;
  const std::uint8_t* h = bytes + 14;
  std::int64_t width, height;
  int bits;
  std::uint32_t compression = kRgb, paletteCount = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  int paletteEntry = 4;
  // The 12-byte header has 16-bit sizes and palette entries of 3 bytes instead of 4.
  if (headerSize == 12) {
    width = U16(h + 4);
    height = static_cast<std::int16_t>(U16(h + 6));
    bits = U16(h + 10);
    paletteEntry = 3;
  } else {
    if (headerSize < 40) return false;
    width = static_cast<std::int32_t>(U32(h + 4));
    height = static_cast<std::int32_t>(U32(h + 8));
    bits = U16(h + 14);
    compression = U32(h + 16);
    paletteCount = U32(h + 32);
    if (headerSize >= 52) {
      masks[0] = U32(h + 40);
      masks[1] = U32(h + 44);
      masks[2] = U32(h + 48);
    }
    if (headerSize >= 56) masks[3] = U32(h + 52);
    if (compression == kBitfields || compression == kAlphaBitfields) {
      int fields = compression == kAlphaBitfields ? 4 : 3;
      if (headerSize < 40u + 4u * fields) {
        // the masks follow the short header
        if (14 + 40 + 4ull * fields > size) return false;
        for (int k = 0; k < fields; ++k) masks[k] = U32(h + 40 + 4 * k);
      }
    }
  }
  // A positive height means the last row comes first in the file. The sign is read before it is
  // dropped, and 64 bits leave room to negate the lowest 32-bit value.
  bool bottomUp = height > 0;
  if (height < 0) height = -height;
  if (width <= 0 || !ImageSizeIsSane(width, height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression == kRle8 && bits != 8) return false;
  if (compression == kRle4 && bits != 4) return false;
  if (compression != kRgb && compression != kRle8 && compression != kRle4 && compression != kBitfields &&
      compression != kAlphaBitfields)
    return false;

  std::uint32_t palette[256];
  int colors = 0;
  if (bits <= 8) {
    // A count of 0 means a full table, so 4 bits give 16 entries. A count of 300 at 8 bits is cut
    // to 256, the size of the array.
    colors = paletteCount ? static_cast<int>(paletteCount) : 1 << bits;
    if (colors > (1 << bits)) colors = 1 << bits;
    std::uint64_t paletteStart = 14ull + headerSize + ((compression == kBitfields && headerSize == 40) ? 12 : 0);
    if (paletteStart + static_cast<std::uint64_t>(colors) * paletteEntry > size) return false;
    for (int k = 0; k < colors; ++k) {
      const std::uint8_t* e = bytes + paletteStart + k * paletteEntry;
      // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored and
      // alpha set to opaque.
      palette[k] = 0xFF000000u | e[2] << 16 | e[1] << 8 | e[0];
    }
  }
  // Must precede the subtraction, which would wrap around for an offset beyond the file.
  if (dataOffset >= size) return false;
  const std::uint8_t* data = bytes + dataOffset;
  std::size_t dataSize = size - dataOffset;

  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  if (compression == kRle8 || compression == kRle4) {
    // A two-byte run gives at most 255 pixels.
    if (!DataCanFill(width, height, dataSize, 128)) return false;
    image.pixels.assign(static_cast<std::size_t>(width * height), 0xFF000000u);
    return DecodeRle(data, dataSize, bits, palette, colors, image, bottomUp);
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
  std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  if (stride * static_cast<std::uint64_t>(height) > dataSize) return false;
  image.pixels.resize(static_cast<std::size_t>(width * height));

  bool useMasks = compression == kBitfields || compression == kAlphaBitfields;
  // Without bitfield compression the masks are fixed here, replacing those a longer header may
  // have supplied.
  if (!useMasks && bits == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
    masks[3] = 0;
  }
  if (!useMasks && bits == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
    masks[3] = 0;  // plain 32-bit rows carry no alpha
  }
  Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);

  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* row = data + stride * static_cast<std::uint64_t>(bottomUp ? height - 1 - y : y);
    std::uint32_t* out = image.pixels.data() + y * width;
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint32_t color;
      if (bits <= 8) {
        int perByte = 8 / bits;
        // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 reads byte 1 shifted right
        // by 5.
        int index = (row[x / perByte] >> (8 - bits * (1 + x % perByte))) & ((1 << bits) - 1);
        color = index < colors ? palette[index] : 0xFF000000u;
      } else if (bits == 24) {
        const std::uint8_t* p = row + x * 3;
        color = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
      } else {
        std::uint32_t v = bits == 16 ? U16(row + x * 2) : U32(row + x * 4);
        // A missing alpha mask makes the pixel opaque, while a missing colour mask counts as 0.
        color = a.Get(v, 255) << 24 | r.Get(v, 0) << 16 | g.Get(v, 0) << 8 | b.Get(v, 0);
      }
      out[x] = color;
    }
  }
  return true;
}

// 32-bit rows with an alpha mask, so that alpha survives a save and load.
bool Encode(const DecodedImage& image, int, std::vector<std::uint8_t>& file) {
  const std::uint32_t headerSize = 108;
  std::uint64_t pixelBytes = static_cast<std::uint64_t>(image.width) * image.height * 4;
  std::uint64_t total = 14 + headerSize + pixelBytes;
  // The size field in the file has 32 bits. A 2 by 2 image takes 14 + 108 + 16 = 138 bytes.
  if (total > 0xFFFFFFFFu) return false;
  file.clear();
  file.reserve(static_cast<std::size_t>(total));
  file.push_back('B');
  file.push_back('M');
  Put32(file, static_cast<std::uint32_t>(total));
  Put32(file, 0);
  Put32(file, 14 + headerSize);
  Put32(file, headerSize);
  Put32(file, static_cast<std::uint32_t>(image.width));
  // The positive height announces bottom-up rows, which the loop at the end must match.
  Put32(file, static_cast<std::uint32_t>(image.height));
  Put16(file, 1);
  Put16(file, 32);
  Put32(file, kBitfields);
  Put32(file, static_cast<std::uint32_t>(pixelBytes));
  Put32(file, 2835);  // 72 dots per inch
  Put32(file, 2835);
  Put32(file, 0);
  Put32(file, 0);
  // Red, green, blue and alpha masks, in the order Decode reads them at offset 40 of the header.
  Put32(file, 0x00FF0000);
  Put32(file, 0x0000FF00);
  Put32(file, 0x000000FF);
  Put32(file, 0xFF000000);
  Put32(file, 0x73524742);  // 'sRGB'
  for (int k = 0; k < 12; ++k) Put32(file, 0);  // endpoints and gamma, unused for sRGB
  // Four-byte pixels always fill the 4-byte row alignment, so no padding is written.
  for (int y = image.height - 1; y >= 0; --y)
    for (int x = 0; x < image.width; ++x) Put32(file, image.pixels[static_cast<std::size_t>(y) * image.width + x]);
  return true;
}

}  // namespace

// ReadSize and DecodeInto stay null, so this codec offers no deferred decoding. The extern
// declaration in Codec.h makes this const object visible to other sources.
const ImageCodec BmpCodec = {Matches, Decode, Encode};
