/*
 * Loads a whole AVI file and collects the header fields, frame positions and index from its RIFF
 * chunks. ParseAvi checks the outer header, then Walk descends through the lists and fills a
 * single ParsedAvi. `valid` is set only after the walk, so a file refused earlier comes back
 * without it.
 */
#include "support/AviReader.h"

#include <fstream>
#include <iterator>

namespace {

std::uint32_t Read32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

std::string FourCC(const std::vector<std::uint8_t>& data, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(&data[at]), 4);
}

void Walk(const std::vector<std::uint8_t>& data, std::size_t begin, std::size_t end, ParsedAvi& avi, bool inMovie) {
  std::size_t at = begin;
  while (at + 8 <= end) {
    std::string id = FourCC(data, at);
    std::size_t size = Read32(data, at + 4);
    std::size_t body = at + 8;
    // A chunk reaching past its list ends this level quietly; what was gathered before stays.
    if (body + size > end) return;
    if (id == "LIST") {
      std::string type = FourCC(data, body);
      if (type == "movi") avi.movieStart = body;
      // Skips the four type bytes. Chunks directly inside a movi list count as frames, whatever
      // their id.
      Walk(data, body + 4, body + size, avi, type == "movi");
    } else if (inMovie) {
      avi.frames.push_back({id, body, size});
    } else if (id == "avih") {
      avi.flags = Read32(data, body + 12);
      avi.mainFrames = Read32(data, body + 16);
      avi.width = Read32(data, body + 32);
      avi.height = Read32(data, body + 36);
    } else if (id == "strh") {
      avi.handler = FourCC(data, body + 4);
      avi.scale = Read32(data, body + 20);
      avi.rate = Read32(data, body + 24);
      avi.streamLength = Read32(data, body + 32);
    } else if (id == "strf") {
      avi.formatBits = data[body + 14] | (data[body + 15] << 8);
      avi.formatCompression = FourCC(data, body + 16);
      avi.formatSizeImage = Read32(data, body + 20);
    } else if (id == "idx1") {
      for (std::size_t e = body; e + 16 <= body + size; e += 16)
        avi.index.push_back({FourCC(data, e), Read32(data, e + 4), Read32(data, e + 8), Read32(data, e + 12)});
    }
    // Chunks are padded to even length: after a size of 5 the next header starts 6 bytes on.
    at = body + size + (size & 1);
  }
}

}  // namespace

ParsedAvi ParseAvi(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ParsedAvi avi;
  if (data.size() < 12 || FourCC(data, 0) != "RIFF" || FourCC(data, 8) != "AVI ") return avi;
  avi.riffSize = Read32(data, 4);
  // The RIFF size leaves out its own 8-byte header, so a truncated file fails here.
  if (avi.riffSize + 8 != data.size()) return avi;
  Walk(data, 12, data.size(), avi, false);
  avi.valid = true;
  return avi;
}

