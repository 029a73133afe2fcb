#pragma once
// The fuzz targets' entry points by name, for the program that replays their inputs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QEL::fuzz {

struct Entry {
  const char* name;
  int (*run)(const std::uint8_t* data, std::size_t size);
};

const std::vector<Entry>& Entries();

}  // namespace QEL::fuzz
