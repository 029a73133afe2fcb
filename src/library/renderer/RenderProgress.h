#pragma once
// What the render thread tells the window that shows a render, and what it asks of the
// renderer that draws the frames. Both are called on the render thread only.
#include <cstdint>

#include "library/core/String.h"

namespace QEL {

class Bitmap;

// The progress operations of a render window. They take the window's own lock, so that
// the thread never changes what the user-interface thread lays out or shows.
class RenderProgress {
 public:
  virtual ~RenderProgress() = default;
  virtual void AddLine(String text) = 0;
  virtual void SetStatus(String text) = 0;
  virtual void SetProgress(double frameFraction, bool busy) = 0;
  // False ends the range.
  virtual bool BeginFrame(std::int32_t frame, std::int32_t index, std::int32_t total) = 0;
  // The bitmap is the thread's and is overwritten by the next frame: the window copies it.
  virtual void FrameDone(std::int32_t frame, const Bitmap& bitmap) = 0;
  // The range ended; completed is false when a frame failed or the render was cancelled.
  virtual void RenderFinished(bool completed) = 0;
};

// The renderer of one offline render: its own engine and offscreen view over the private
// copy of the document that it owns. Made on the user-interface thread with everything it
// reads handed to it; used and deleted on the render thread.
class RenderFrameSource {
 public:
  virtual ~RenderFrameSource() = default;
  // Makes the engine and its view; false when they cannot be made.
  virtual bool Open(std::int32_t width, std::int32_t height) = 0;
  // Evaluates the copy at the frame and collects its render events.
  virtual bool SetUpFrame(std::int32_t frame) = 0;
  // Renders the collected frame into the bitmap of the output size.
  virtual bool RenderFrame(Bitmap& target) = 0;
};

}  // namespace QEL
