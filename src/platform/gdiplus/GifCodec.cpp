/*
 * Reads the first frame of a GIF into ARGB words and writes an image as a single-frame GIF, using
 * giflib with memory in place of files. Decode lets the library pull bytes through ReadBytes and
 * checks the claimed sizes against the data before allocating pixels. Encode settles on a palette
 * of at most 256 entries, turns each pixel into an index, and then has the library append the file
 * to a vector through WriteBytes. BuildPalette is needed only when the image has more opaque
 * colours than there are slots.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/gdiplus/Codec.h"

namespace {

// position never passes size, so size - position cannot wrap around.
struct Reader {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t position;
};

// At the end of the data it returns fewer bytes than asked, down to 0, which giflib treats as a
// read error.
int ReadBytes(GifFileType* gif, GifByteType* buffer, int count) {
  auto* reader = static_cast<Reader*>(gif->UserData);
  std::size_t left = reader->size - reader->position;
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), left);
  std::memcpy(buffer, reader->bytes + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

// giflib takes any count other than the one it asked for as a failed write.
int WriteBytes(GifFileType* gif, const GifByteType* buffer, int count) {
  auto* file = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  file->insert(file->end(), buffer, buffer + count);
  return count;
}

bool Matches(const std::uint8_t* bytes, std::size_t size) {
  return size >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

// The first frame on the logical screen; pixels outside it and the transparent index
// have alpha 0. Records are read one by one so that no frame is allocated before its
// size has been checked.
bool Decode(const std::uint8_t* bytes, std::size_t size, DecodedImage& image) {
  Reader reader{bytes, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
  if (!gif) return false;
  // Its value is -1, which no pixel index equals, so without a graphics control block nothing is
  // transparent.
  int transparentIndex = NO_TRANSPARENT_COLOR;
  // ok turns true only after the pixels are filled in; every break before that reports failure.
  bool ok = false, done = false;
  try {
    while (!done) {
      GifRecordType record;
      if (DGifGetRecordType(gif, &record) != GIF_OK) break;
      if (record == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(gif, &code, &extension) != GIF_OK) break;
        // extension[0] is the block's length and its data starts one byte later.
        if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4) {
          GraphicsControlBlock control{};
          if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK)
            transparentIndex = control.TransparentColor;
        }
        bool broken = false;
        // The remaining sub-blocks must be read to reach the next record; extension becomes null
        // after the last. The broken flag is needed because break leaves only this inner loop.
        while (extension) {
          if (DGifGetExtensionNext(gif, &extension) != GIF_OK) {
            broken = true;
            break;
          }
        }
        if (broken) break;
      } else if (record == IMAGE_DESC_RECORD_TYPE) {
        done = true;
        if (DGifGetImageDesc(gif) != GIF_OK) break;
        const GifImageDesc& d = gif->Image;
        // A frame's own colour map takes precedence over the global one.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // One byte of LZW codes gives at most 4096 pixels: the longest string of the table.
        constexpr std::int64_t kLzwPixelsPerByte = 4096;
        // The screen and the frame are checked separately because each gets its own buffer. The
        // frame is measured against the bytes still unread: 640 x 480 pixels need at least 75 of
        // them.
        if (!map || d.Width <= 0 || d.Height <= 0 || !DataCanFill(gif->SWidth, gif->SHeight, size, kLzwPixelsPerByte) ||
            !DataCanFill(d.Width, d.Height, size - reader.position, kLzwPixelsPerByte))
          break;
        std::vector<GifByteType> raster(static_cast<std::size_t>(d.Width) * d.Height);
        bool read = true;
        if (d.Interlace) {
          // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4,
          // then 2, 6, then 1, 3, 5, 7, 9; each row is stored at its final place.
          static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
          for (int pass = 0; pass < 4 && read; ++pass)
            for (int y = start[pass]; y < d.Height && read; y += step[pass])
              read = DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * d.Width, d.Width) == GIF_OK;
        } else {
          for (int y = 0; y < d.Height && read; ++y)
            read = DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * d.Width, d.Width) == GIF_OK;
        }
        if (!read) break;
        image.width = gif->SWidth;
        image.height = gif->SHeight;
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
        for (int y = 0; y < d.Height; ++y) {
          // A frame may reach beyond the screen and is clipped: with Left = 90 and a screen 100
          // wide, only its first 10 columns are kept.
          int sy = d.Top + y;
          if (sy < 0 || sy >= image.height) continue;
          for (int x = 0; x < d.Width; ++x) {
            int sx = d.Left + x;
            if (sx < 0 || sx >= image.width) continue;
            int index = raster[static_cast<std::size_t>(y) * d.Width + x];
            // An index past the end of the map leaves the pixel transparent and keeps the lookup
            // within bounds.
            if (index == transparentIndex || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            image.pixels[static_cast<std::size_t>(sy) * image.width + sx] =
                0xFF000000u | c.Red << 16 | c.Green << 8 | c.Blue;
          }
        }
        ok = true;
      } else {
        break;  // the file ended before any frame
      }
    }
  } catch (...) {
    // giflib's state has to be freed before the exception, such as a failed allocation, goes on to
    // the caller.
    DGifCloseFile(gif, &error);
    throw;
  }
  DGifCloseFile(gif, &error);
  return ok;
}

// Median cut over the opaque colours; one palette slot is kept for transparency when
// any pixel has alpha below one half.
struct Box {
  std::vector<std::uint32_t> colors;
};

// Starts with one box of all colours and keeps halving the box with the widest channel range until
// there are enough boxes or none can be split. Each box gives one palette entry. Colours come in
// once each, so how many pixels use them has no weight.
std::vector<std::uint32_t> BuildPalette(const std::vector<std::uint32_t>& colors, std::size_t slots) {
  std::vector<Box> boxes(1);
  boxes[0].colors = colors;
  while (boxes.size() < slots) {
    // The value boxes.size() stands for no box found. As a range must exceed 0 to be picked, boxes
    // with a single colour are left alone.
    std::size_t pick = boxes.size();
    int bestRange = 0, bestChannel = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].colors.size() < 2) continue;
      for (int channel = 0; channel < 3; ++channel) {
        int lo = 255, hi = 0;
        for (std::uint32_t c : boxes[i].colors) {
          // Channels 0, 1 and 2 are red, green and blue, at shifts 16, 8 and 0.
          int v = (c >> (16 - 8 * channel)) & 0xFF;
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        if (hi - lo > bestRange) {
          bestRange = hi - lo;
          bestChannel = channel;
          pick = i;
        }
      }
    }
    if (pick == boxes.size()) break;
    // This reference must not be used after the push_back below, which may move the boxes.
    auto& list = boxes[pick].colors;
    int shift = 16 - 8 * bestChannel;
    std::sort(list.begin(), list.end(),
              [shift](std::uint32_t a, std::uint32_t b) { return ((a >> shift) & 0xFF) < ((b >> shift) & 0xFF); });
    Box upper;
    // The upper half is copied out before the list is shortened. Five colours split into 2 and 3,
    // so neither half is ever empty.
    upper.colors.assign(list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2), list.end());
    list.resize(list.size() / 2);
    boxes.push_back(std::move(upper));
  }
  std::vector<std::uint32_t> palette;
  for (const Box& box : boxes) {
    if (box.colors.empty()) continue;
    std::uint64_t r = 0, g = 0, b = 0;
    for (std::uint32_t c : box.colors) {
      r += (c >> 16) & 0xFF;
      g += (c >> 8) & 0xFF;
      b += c & 0xFF;
    }
    std::uint64_t n = box.colors.size();
    // The average of each channel, rounded down.
    palette.push_back(static_cast<std::uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n)));
  }
  return palette;
}

bool Encode(const DecodedImage& image, int, std::vector<std::uint8_t>& file) {
  // GIF stores the screen's width and height in 16 bits each.
  if (image.width > 0xFFFF || image.height > 0xFFFF) return false;
  // Used as a set of the opaque colours; the mapped value has no meaning.
  std::unordered_map<std::uint32_t, int> distinct;
  bool transparent = false;
  for (std::uint32_t p : image.pixels) {
    if ((p >> 24) < 128)
      transparent = true;
    else
      distinct.emplace(p & 0xFFFFFF, 0);
  }
  std::size_t slots = transparent ? 255 : 256;
  std::vector<std::uint32_t> palette;
  if (distinct.size() <= slots) {
    for (const auto& entry : distinct) palette.push_back(entry.first);
    // Sorting makes the palette independent of the hash map's order.
    std::sort(palette.begin(), palette.end());
  } else {
    std::vector<std::uint32_t> colors;
    colors.reserve(distinct.size());
    for (const auto& entry : distinct) colors.push_back(entry.first);
    palette = BuildPalette(colors, slots);
  }
  // An image without opaque pixels has no colours, so one black entry is added.
  if (palette.empty()) palette.push_back(0);
  int transparentIndex = -1;
  if (transparent) {
    // The transparent slot comes after the colours, at most at index 255.
    transparentIndex = static_cast<int>(palette.size());
    palette.push_back(0);
  }
  // Colour tables have power-of-two sizes: 5 entries need 3 bits, a table of 8.
  int bits = 1;
  while ((1u << bits) < palette.size()) ++bits;

  // Remembers the palette index for each colour, so the search below runs once per distinct
  // colour, not per pixel.
  std::unordered_map<std::uint32_t, int> nearest;
  std::vector<GifByteType> raster(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    std::uint32_t p = image.pixels[i];
    if ((p >> 24) < 128) {
      raster[i] = static_cast<GifByteType>(transparentIndex);
      continue;
    }
    std::uint32_t rgb = p & 0xFFFFFF;
    auto found = nearest.find(rgb);
    if (found == nearest.end()) {
      int best = 0;
      long bestDistance = -1;
      for (int k = 0; k < static_cast<int>(palette.size()); ++k) {
        // The transparent slot also holds black, so without this test a dark opaque pixel could be
        // matched to it and vanish.
        if (k == transparentIndex) continue;
        long dr = static_cast<long>((rgb >> 16) & 0xFF) - ((palette[k] >> 16) & 0xFF);
        long dg = static_cast<long>((rgb >> 8) & 0xFF) - ((palette[k] >> 8) & 0xFF);
        long db = static_cast<long>(rgb & 0xFF) - (palette[k] & 0xFF);
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
          bestDistance = distance;
          best = k;
        }
      }
      found = nearest.emplace(rgb, best).first;
    }
    raster[i] = static_cast<GifByteType>(found->second);
  }

  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  if (!map) return false;
  for (int k = 0; k < map->ColorCount; ++k) {
    // Entries beyond the palette are padding and become black.
    std::uint32_t c = k < static_cast<int>(palette.size()) ? palette[k] : 0;
    map->Colors[k].Red = (c >> 16) & 0xFF;
    map->Colors[k].Green = (c >> 8) & 0xFF;
    map->Colors[k].Blue = c & 0xFF;
  }
  // WriteBytes only appends, so anything already in the vector would end up in front of the
  // header.
  file.clear();
  int error = 0;
  GifFileType* gif = EGifOpen(&file, WriteBytes, &error);
  if (!gif) {
    GifFreeMapObject(map);
    return false;
  }
  bool ok = true;
  // Selects GIF89a, the version that defines the graphics control extension used for transparency.
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map) == GIF_OK;
  // The control block applies to the image that follows it, so it must be written before the image
  // descriptor.
  if (ok && transparentIndex >= 0) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = transparentIndex;
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
  }
  // Without a map of its own, the frame uses the global one from the screen descriptor.
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < image.height; ++y)
    ok = EGifPutLine(gif, raster.data() + static_cast<std::size_t>(y) * image.width, image.width) == GIF_OK;
  // Closing writes the trailer and frees giflib's state, so it runs after a failure too, and its
  // own failure makes the file invalid.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  // The screen descriptor took a copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return ok;
}

}  // namespace

// With no ReadSize given, a GIF is decoded in full when it is opened.
const ImageCodec GifCodec = {Matches, Decode, Encode};
