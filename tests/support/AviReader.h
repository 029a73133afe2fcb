#pragma once
// A small RIFF walker for the tests of AVI writing: what a player needs of a file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ParsedAvi {
  bool valid = false;
  std::uint32_t riffSize = 0;
  std::uint32_t mainFrames = 0, width = 0, height = 0, flags = 0;
  std::string handler;
  std::uint32_t rate = 0, scale = 0, streamLength = 0;
  std::uint32_t formatBits = 0, formatSizeImage = 0;
  std::string formatCompression;
  std::size_t movieStart = 0;
  struct Frame {
    std::string id;
    std::size_t offset, size;
  };
  std::vector<Frame> frames;
  struct Entry {
    std::string id;
    std::uint32_t flags, offset, size;
  };
  std::vector<Entry> index;
};

// Not valid when the file is no RIFF AVI or its RIFF size disagrees with the file's.
ParsedAvi ParseAvi(const std::filesystem::path& path);
