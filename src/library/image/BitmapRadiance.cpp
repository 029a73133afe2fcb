/*
 * Reads and writes Radiance RGBE pictures, in which three colour bytes share one exponent byte.
 * Loading skips header text up to a blank line, takes the sides from the resolution line, then
 * decodes one scan line at a time into a reused row buffer and expands it to floats. Saving goes
 * the other way: each row is converted to RGBE, split into four component planes and run-length
 * encoded into a memory stream, which reaches the disk only once the whole picture is encoded.
 */
#include <cmath>
#include <cstring>
#include <new>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"
#include "library/image/Bitmap.h"

namespace QEL {

namespace {

// Scan lines of new-style run-length files store the width in 15 bits; the reader and the
// writer agree on that limit so that every file written reads back.
constexpr std::int32_t kMaxSide = 32767;
constexpr std::int32_t kMaxLine = 4095;

// Reads up to the newline, which is dropped and replaced by a terminating zero. The caller's
// buffer must therefore hold kMaxLine + 1 chars; a longer line fails.
bool ReadLine(MemoryStream& stream, char* line, std::int32_t& length) {
  length = 0;
  std::uint8_t c = 0;
  while (stream.ReadUInt8(c)) {
    if (c == '\n') {
      line[length] = 0;
      return true;
    }
    if (length >= kMaxLine) return false;
    line[length++] = static_cast<char>(c);
  }
  return false;  // the header ended without its resolution line
}

// Parses "-Y 512 +X 768": index 3 is the first height digit, the blank after 512 is index 6, and
// adding 4 lands on the 7 of the width.
bool ParseResolution(const char* line, std::int32_t length, std::int32_t& width, std::int32_t& height) {
  std::int32_t i = 3;
  auto number = [&](std::int32_t& out) {
    std::int64_t value = 0;
    std::int32_t digits = 0;
    while (i < length && line[i] >= '0' && line[i] <= '9') {
      value = value * 10 + (line[i] - '0');
      // Checked at each digit, so a long digit string stops here before the sum can overflow.
      if (value > kMaxSide) return false;
      ++i;
      ++digits;
    }
    out = static_cast<std::int32_t>(value);
    return digits > 0;
  };
  if (length < 3 || !number(height)) return false;
  if (i >= length || line[i] != ' ') return false;
  i += 4;  // the blank and "+X "
  if (i >= length || line[i] == ' ') return false;
  if (!number(width)) return false;
  return i == length || line[i] == ' ' || line[i] == '\n';
}

// Old-style pixels: four plain bytes each, or 1, 1, 1, n to repeat the previous pixel n times.
bool ReadScanlineFlat(std::uint8_t* pixels, std::int32_t width, MemoryStream& stream) {
  std::uint8_t previous[4] = {0, 0, 0, 0};
  std::int32_t shift = 0;
  for (std::int32_t x = 0; x < width;) {
    std::uint8_t p[4];
    if (!stream.Read(p, 4)) return false;
    if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
      // Consecutive repeat records supply higher bytes of one count: n = 44 followed by n = 1
      // gives 44 + 256 = 300 pixels. An ordinary pixel resets the shift.
      std::int64_t n = static_cast<std::int64_t>(p[3]) << shift;
      for (std::int64_t k = 0; k < n && x < width; ++k, ++x) std::memcpy(pixels + x * 4, previous, 4);
      shift += 8;
      // The cap keeps the shift within the 64-bit count, however many repeat records follow each
      // other.
      if (shift > 24) shift = 24;
    } else {
      std::memcpy(pixels + x * 4, p, 4);
      std::memcpy(previous, p, 4);
      ++x;
      shift = 0;
    }
  }
  return true;
}

// One scan line into width RGBE pixels; false when the data ends first. A new-style line of
// another width leaves the row as it was.
bool ReadScanline(std::uint8_t* pixels, std::int32_t width, MemoryStream& stream) {
  std::int64_t start = stream.GetPosition();
  std::uint8_t h[4];
  if (!stream.Read(h, 4)) return false;
  // A new-style line opens with 2, 2 and a width whose high byte is below 128. Anything else is
  // already pixel data, so the position is rewound before the flat reader takes over.
  if (h[0] != 2 || h[1] != 2 || h[2] >= 128) {
    stream.SetPosition(start);
    return ReadScanlineFlat(pixels, width, stream);
  }
  if ((h[2] << 8 | h[3]) != width) return true;
  for (int component = 0; component < 4; ++component) {
    for (std::int32_t x = 0; x < width;) {
      std::uint8_t count = 0;
      if (!stream.ReadUInt8(count)) return false;
      // 129 to 255 repeat one value count - 128 times; 128 itself is still a literal block of 128
      // bytes, matching what EncodePlane emits.
      if (count > 128) {
        std::uint8_t value = 0;
        if (!stream.ReadUInt8(value)) return false;
        for (std::int32_t k = 0; k < (count & 0x7F) && x < width; ++k) pixels[(x++) * 4 + component] = value;
      } else {
        // Literal bytes beyond the width are still consumed, so the next component starts at the
        // right byte.
        for (std::int32_t k = 0; k < count; ++k) {
          std::uint8_t value = 0;
          if (!stream.ReadUInt8(value)) return false;
          if (x < width) pixels[(x++) * 4 + component] = value;
        }
      }
    }
  }
  return true;
}

// Encodes one component of a row. Each pass looks for the next run of at least kMinRun equal
// bytes, writes what lies before it, then the run. A failed write leaves ok false for good, since
// each result is combined with the old value.
void EncodePlane(const std::uint8_t* data, std::int32_t n, MemoryStream& out, bool& ok) {
  constexpr std::int32_t kMinRun = 4;
  std::int32_t current = 0;
  while (current < n) {
    std::int32_t begin = current, run = 0, oldRun = 0;
    // Hops from run to run until one is long enough or the data ends; oldRun keeps the length of
    // the one just passed. Runs stop at 127 because 128 + 127 fills the count byte.
    while (run < kMinRun && begin < n) {
      begin += run;
      oldRun = run;
      run = 1;
      while (begin + run < n && run < 127 && data[begin] == data[begin + run]) ++run;
    }
    // When the bytes before the long run are themselves one short run, two bytes cover them. For 7
    // 7 9 9 9 9 9 this writes 130, 7 and the run below writes 133, 9.
    if (oldRun > 1 && oldRun == begin - current) {
      ok = out.WriteUInt8(static_cast<std::uint8_t>(128 + oldRun)) && out.WriteUInt8(data[current]) && ok;
      current = begin;
    }
    while (current < begin) {
      std::int32_t literal = begin - current < 128 ? begin - current : 128;
      ok = out.WriteUInt8(static_cast<std::uint8_t>(literal)) && out.Write(data + current, literal) && ok;
      current += literal;
    }
    if (run >= kMinRun) {
      ok = out.WriteUInt8(static_cast<std::uint8_t>(128 + run)) && out.WriteUInt8(data[begin]) && ok;
      current += run;
    }
  }
}

}  // namespace

// Returns a new bitmap, or nullptr for a bad header, data that ends early or failed allocation; a
// partly filled bitmap is deleted first.
Bitmap* Bitmap::LoadRadiance(MemoryStream& stream) {
  char line[kMaxLine + 1];
  std::int32_t length = 0;
  bool seenEmpty = false;
  while (true) {
    if (!ReadLine(stream, line, length)) return nullptr;
    if (length == 0) {
      seenEmpty = true;
      continue;
    }
    // The first non-empty line after a blank one is the resolution line; earlier lines are
    // dropped, and further blank lines are tolerated.
    if (seenEmpty) break;
  }
  std::int32_t width = 0, height = 0;
  if (!ParseResolution(line, length, width, height) || width < 1 || height < 1) return nullptr;
  // Run-length lines need at least 8 bytes for 127 pixels of all four components.
  if (static_cast<std::int64_t>(width) * height > stream.GetRemaining() * 16 + 16) return nullptr;
  Bitmap* bitmap = CreateNew(RGBAFloat, width, height);
  // Zeroed because ReadScanline may leave the row untouched; a first row skipped that way then
  // comes out black.
  auto* scan = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width) * 4]();
  if (!bitmap || !scan) {
    delete bitmap;
    delete[] scan;
    return nullptr;
  }
  auto* out = reinterpret_cast<float*>(bitmap->pixels);
  for (std::int32_t y = 0; y < height; ++y) {
    if (!ReadScanline(scan, width, stream)) {
      delete bitmap;
      delete[] scan;
      return nullptr;
    }
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = scan + x * 4;
      float* q = out + (static_cast<std::int64_t>(y) * width + x) * 4;
      if (p[3] == 0) {
        q[0] = q[1] = q[2] = 0.0f;
      } else {
        // The exponent is biased by 128, and 8 more divides the mantissa by 256. Adding 0.5 picks
        // the middle of the step: mantissa 128 with exponent 129 gives 128.5 / 128 = 1.0039.
        double scale = std::ldexp(1.0, p[3] - 136);
        q[0] = static_cast<float>((p[0] + 0.5) * scale);
        q[1] = static_cast<float>((p[1] + 0.5) * scale);
        q[2] = static_cast<float>((p[2] + 0.5) * scale);
      }
      q[3] = 1.0f;
    }
  }
  delete[] scan;
  return bitmap;
}

bool Bitmap::SaveRadiance(String path, const Bitmap& bitmap) {
  if (bitmap.width < 1 || bitmap.height < 1 || bitmap.width > kMaxSide || bitmap.height > kMaxSide) return false;
  MemoryStream out;
  String header = String(u"#?RADIANCE\n# Written by Vantor\nFORMAT=32-bit_rle_rgbe\n\n-Y ") +
                  String::FromIntDefault(bitmap.height) + String(u" +X ") + String::FromIntDefault(bitmap.width) +
                  String(u"\n");
  bool ok = true;
  for (std::int32_t i = 0; i < header.GetLength(); ++i) ok = out.WriteUInt8(static_cast<std::uint8_t>(header[i])) && ok;
  std::int32_t w = bitmap.width;
  auto* planes = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(w) * 4];
  if (!planes) return false;
  for (std::int32_t y = 0; y < bitmap.height && ok; ++y) {
    // The width limit keeps the high byte below 128, which ReadScanline needs to recognise the
    // line; width 768 is written as 3, 0.
    ok = out.WriteUInt8(2) && out.WriteUInt8(2) && out.WriteUInt8(static_cast<std::uint8_t>(w >> 8)) &&
         out.WriteUInt8(static_cast<std::uint8_t>(w & 0xFF));
    for (std::int32_t x = 0; x < w; ++x) {
      Color c;
      bitmap.GetPixel(c, {x, y});
      double m = std::fmax(c.red, std::fmax(c.green, c.blue));
      std::uint8_t rgbe[4] = {0, 0, 0, 0};
      // Pixels with no channel reaching 1e-14, or with an infinite maximum, stay four zeros and
      // load as black.
      if (m >= 1e-14 && std::isfinite(m)) {
        // The sum is positive for every m accepted here, so the cast rounds down and m * f falls
        // between 128 and 256. For m = 1, L is 128, f is 128, the mantissa is 128 and the stored
        // exponent 129.
        std::int32_t L = static_cast<std::int32_t>(std::log(m) / std::log(2.0) + 128);
        double f = std::ldexp(1.0, 135 - L);
        auto mantissa = [f](double channel) {
          double v = channel * f;
          return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : static_cast<std::int32_t>(v));
        };
        rgbe[0] = mantissa(c.red);
        rgbe[1] = mantissa(c.green);
        rgbe[2] = mantissa(c.blue);
        std::int32_t e = L + 1;
        rgbe[3] = static_cast<std::uint8_t>(e < 0 ? 0 : e > 255 ? 255 : e);
      }
      // Bytes of one component are stored side by side, the order in which ReadScanline expects
      // them and where equal neighbours form runs.
      for (int k = 0; k < 4; ++k) planes[static_cast<std::size_t>(k) * w + x] = rgbe[k];
    }
    for (int k = 0; k < 4; ++k) EncodePlane(planes + static_cast<std::size_t>(k) * w, w, out, ok);
  }
  delete[] planes;
  return ok && WriteWholeFile(path, out);
}

}  // namespace QEL
