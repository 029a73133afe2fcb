/*
 * Measures elapsed time in two ways: Timer sums raw performance-counter ticks and converts them
 * only when asked, while ElapsedTimer moves its stamp forward at each update.
 */
#include "library/core/Timer.h"

#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

std::int64_t Now() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

}  // namespace

void Timer::Start() {
  total = 0;
  start = Now();
}

void Timer::Stop() {
  end = Now();
  total += end - start;
}

double Timer::GetSeconds() const {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(total) / static_cast<double>(frequency.QuadPart);
}

void ElapsedTimer::Start() {
  _ftime64_s(&stamp);
  elapsedMilliseconds = 0;
  running = 1;
}

void ElapsedTimer::Stop() {
  Update();
  running = 0;
}

void ElapsedTimer::Update() {
  if (running == 0) return;
  __timeb64 now;
  _ftime64_s(&now);
  UpdateTo(now);
}

void ElapsedTimer::UpdateTo(const __timeb64& now) {
  if (running == 0) return;
  // From 10 s 900 ms to 12 s 100 ms this adds 2000 - 900 + 100 = 1200.
  elapsedMilliseconds += (now.time - stamp.time) * 1000 - stamp.millitm + now.millitm;
  stamp = now;
}

}  // namespace QEL
