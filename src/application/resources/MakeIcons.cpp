// Writes the icon file from the icon images kept in the repository:
// MakeIcons <Vantor.icons> <image>...
// An image is text: "id <icon id>", then "colour <character> <RRGGBBAA>" lines naming the
// pixels' colours, then one "row <pixels>" line per row of a square picture of any size.
// Blank lines and lines starting with # are passed over. Each image becomes one record of
// every icon size, scaled by area so that a 16-pixel drawing keeps its 16-pixel form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/core/String.h"

namespace {

constexpr std::int32_t kSizes[] = {12, 14, 16, 18, 20, 24, 28, 32};
constexpr std::int32_t kMaxIconId = 1023;

struct Rgba {
  double red = 0, green = 0, blue = 0, alpha = 0;
};

struct Image {
  std::int32_t iconId = -1;
  std::int32_t edge = 0;
  std::vector<Rgba> pixels;
};

bool Fail(const std::string& where, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", where.c_str(), reason.c_str());
  return false;
}

bool ParseColour(const std::string& text, Rgba& colour) {
  if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
  colour.red = static_cast<double>((value >> 24) & 0xFF);
  colour.green = static_cast<double>((value >> 16) & 0xFF);
  colour.blue = static_cast<double>((value >> 8) & 0xFF);
  colour.alpha = static_cast<double>(value & 0xFF);
  return true;
}

bool ReadImage(const std::string& path, Image& image) {
  std::ifstream in(path);
  if (!in) return Fail(path, "cannot be read");
  std::map<char, Rgba> palette;
  std::vector<std::string> rows;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = path + ":" + std::to_string(number);
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("id ", 0) == 0) {
      char* end = nullptr;
      const long id = std::strtol(line.c_str() + 3, &end, 0);
      if (*end != 0 || id < 0 || id > kMaxIconId) return Fail(where, "expected an icon id from 0 to 1023");
      image.iconId = static_cast<std::int32_t>(id);
    } else if (line.rfind("colour ", 0) == 0) {
      Rgba colour;
      if (line.size() != 17 || line[8] != ' ' || !ParseColour(line.substr(9), colour)) {
        return Fail(where, "expected a character and RRGGBBAA");
      }
      palette[line[7]] = colour;
    } else if (line.rfind("row ", 0) == 0) {
      rows.push_back(line.substr(4));
    } else {
      return Fail(where, "expected id, colour or row");
    }
  }
  if (image.iconId < 0) return Fail(path, "has no id");
  image.edge = static_cast<std::int32_t>(rows.size());
  if (image.edge == 0) return Fail(path, "has no rows");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string where = path + ": row " + std::to_string(r + 1);
    if (rows[r].size() != rows.size()) return Fail(where, "the picture must be square");
    for (char c : rows[r]) {
      const auto found = palette.find(c);
      if (found == palette.end()) return Fail(where, std::string("no colour for '") + c + "'");
      image.pixels.push_back(found->second);
    }
  }
  return true;
}

// The part of source cell i that the target cell [from, to) covers, in source units.
double Overlap(double from, double to, std::int32_t i) {
  const double low = from > i ? from : i;
  const double high = to < i + 1 ? to : i + 1;
  return high > low ? high - low : 0.0;
}

std::uint8_t Byte(double value) {
  const double rounded = value + 0.5;
  return static_cast<std::uint8_t>(rounded < 0 ? 0 : (rounded > 255 ? 255 : rounded));
}

// Averages with the colours weighted by their alpha, so that transparent pixels lend no
// colour to the edges they soften.
void AppendScaled(const Image& image, std::int32_t edge, std::vector<std::uint8_t>& out) {
  const double scale = static_cast<double>(image.edge) / edge;
  for (std::int32_t row = 0; row < edge; ++row) {
    for (std::int32_t column = 0; column < edge; ++column) {
      double area = 0, alpha = 0, red = 0, green = 0, blue = 0;
      for (std::int32_t sy = 0; sy < image.edge; ++sy) {
        const double wy = Overlap(row * scale, (row + 1) * scale, sy);
        if (wy == 0) continue;
        for (std::int32_t sx = 0; sx < image.edge; ++sx) {
          const double w = wy * Overlap(column * scale, (column + 1) * scale, sx);
          if (w == 0) continue;
          const Rgba& p = image.pixels[static_cast<std::size_t>(sy * image.edge + sx)];
          area += w;
          alpha += p.alpha * w;
          red += p.red * p.alpha * w;
          green += p.green * p.alpha * w;
          blue += p.blue * p.alpha * w;
        }
      }
      const double a = alpha > 0 ? alpha : 1;
      out.push_back(Byte(blue / a));
      out.push_back(Byte(green / a));
      out.push_back(Byte(red / a));
      out.push_back(Byte(alpha / area));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <Vantor.icons> <image>...\n", argv[0]);
    return 2;
  }
  QEL::MemoryStream file;
  for (int i = 2; i < argc; ++i) {
    Image image;
    if (!ReadImage(argv[i], image)) return 1;
    std::vector<std::uint8_t> record;
    for (int shift = 0; shift < 32; shift += 8) record.push_back(static_cast<std::uint8_t>(image.iconId >> shift));
    for (std::int32_t edge : kSizes) AppendScaled(image, edge, record);
    if (!file.Write(record.data(), static_cast<std::int64_t>(record.size()))) {
      Fail(argv[1], "out of memory");
      return 1;
    }
  }
  std::int32_t error = 0;
  if (!QEL::WriteWholeFile(QEL::String::FromUtf8(argv[1]), file, &error)) {
    Fail(argv[1], "cannot be written (error " + std::to_string(error) + ")");
    return 1;
  }
  return 0;
}
