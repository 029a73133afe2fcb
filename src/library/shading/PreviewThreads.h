#pragma once
// The background threads that render material and texture previews and update
// environments. Each idle pass lets a thread hand finished work over; shut-down stops them.
// The threads themselves come with materials and textures; until then each object counts
// what it was asked to do.
#include <cstdint>

namespace QEL {

class ThreadPreview {
 public:
  ThreadPreview() = default;
  ThreadPreview(const ThreadPreview&) = delete;
  ThreadPreview& operator=(const ThreadPreview&) = delete;

  // Hands finished work over and queues the next request.
  void OnIdle();
  // Commands the thread to stop, waits for it and frees its state.
  void Stop();

  std::int32_t GetIdleCount() const { return idleCount; }
  std::int32_t GetStopCount() const { return stopCount; }

 private:
  std::int32_t idleCount = 0;
  std::int32_t stopCount = 0;
};

class ThreadEnvironment : public ThreadPreview {};
class ThreadMaterial : public ThreadPreview {};
class ThreadTexture : public ThreadPreview {};

}  // namespace QEL
