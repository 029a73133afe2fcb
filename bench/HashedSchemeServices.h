#pragma once
// Window services for the paint benchmarks: every scheme colour is known, each key its own
// colour, so that no fill is skipped or merged with its neighbour's.
#include <cstdint>

#include "library/core/Color.h"
#include "library/gui/WindowServices.h"

namespace QEL {

struct HashedSchemeServices : WindowServices {
  bool GetSchemeColor(std::int32_t key, std::uint32_t& colorRef) const override {
    colorRef = static_cast<std::uint32_t>(key * 2654435761u) & 0xFFFFFF;
    return true;
  }
  bool GetSchemeColorValue(std::int32_t key, Color& color) const override {
    std::uint32_t ref = 0;
    GetSchemeColor(key, ref);
    color = Color{(ref & 0xFF) / 255.0, (ref >> 8 & 0xFF) / 255.0, (ref >> 16 & 0xFF) / 255.0, 1.0};
    return true;
  }
};

}  // namespace QEL
