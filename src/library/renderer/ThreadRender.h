#pragma once
// Renders a frame range offline on a thread of its own, through a renderer made for it,
// and hands every finished frame to the render window. The user-interface thread and the
// render thread share one command record: the caller writes the command and the pause
// byte, the thread writes the status and clears the command to acknowledge it.
#include <atomic>
#include <cstdint>

#include "library/core/String.h"
#include "platform/win32/Types.h"

namespace QEL {

class RenderFrameSource;
class RenderProgress;

// The range and size of a render, taken from the render settings when it starts.
struct RenderRange {
  static constexpr std::int32_t kMinSide = 16;
  static constexpr std::int32_t kMaxSide = 8192;

  std::int32_t width = 640;
  std::int32_t height = 480;
  std::int32_t firstFrame = 1;
  std::int32_t lastFrame = 1;
  std::int32_t frameStep = 1;

  // Empty when the range can be rendered, else why not. Scene files may hold any value,
  // so a step below 1, a last frame before the first, more frames than a frame index
  // counts, or a size outside the render sizes is refused here rather than looping for
  // ever, miscounting or allocating without bound.
  String Check() const;
  // Of a range whose step is at least 1; a checked range's count fits an int32.
  std::int64_t GetFrameCount() const {
    return (static_cast<std::int64_t>(lastFrame) - firstFrame) / frameStep + 1;
  }
};

struct RenderCommandRecord {
  enum Command : std::int32_t { kNone = 0, kQuit = 1, kHello = 2, kRender = 3 };
  enum Status : std::int32_t { kIdle = 0, kRendering = 1, kQuitted = 2 };

  std::atomic<std::int32_t> command{kHello};
  std::atomic<std::int32_t> status{kIdle};
  std::atomic<std::uint8_t> pause{0};
  RenderFrameSource* source = nullptr;
  RenderProgress* window = nullptr;
  RenderRange range;
};

class ThreadRender {
 public:
  static constexpr std::int32_t kLineWidth = 84;

  ThreadRender() = default;
  ThreadRender(const ThreadRender&) = delete;
  ThreadRender& operator=(const ThreadRender&) = delete;
  virtual ~ThreadRender();

  // Takes the source over, also on failure. Starts the thread and its render; false, with
  // the reason in error, when the range is refused, the thread cannot start, or the
  // thread could not make its renderer (it then has told the window and ended).
  bool Start(RenderProgress* window, RenderFrameSource* source, const RenderRange& range, String* error);
  // Clears the pause, asks a running thread to quit and waits until it has ended.
  void Stop();
  // Written on the user-interface thread only; a paused thread still sees a quit.
  void SetPause(bool paused);
  bool IsStarted() const { return record != nullptr; }
  std::int32_t GetStatus() const;

  // The thread body.
  static void Run(RenderCommandRecord* record);

 private:
  void Release();

  RenderCommandRecord* record = nullptr;
  HANDLE thread = nullptr;
};

}  // namespace QEL
