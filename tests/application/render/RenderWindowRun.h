#pragma once
// Drives a render window as its timer would, until its render has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "application/WindowRender.h"

namespace QEL::test {

inline void RunUntilDone(WindowRender& window, std::int32_t ticks = 4000) {
  for (std::int32_t i = 0; i < ticks && window.IsRendering(); ++i) {
    window.OnTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(window.IsRendering());
}

}  // namespace QEL::test
