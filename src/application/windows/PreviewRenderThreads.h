#pragma once
// The render threads of the material and texture preview windows: one thread per render,
// on the window's private document, writing four floats a pixel into the window's render
// image row by row. The window and its thread share only the job record: the stop and done
// flags, the progress and the count of finished rows are atomics; a row counted finished is
// never written again, so the window may read it while the thread goes on below it.
#include <atomic>
#include <cstdint>

#include "library/core/ThreadStart.h"

namespace QEL {

class Bitmap;
class Document;

struct PreviewRenderJob {
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  Document* document = nullptr;
  std::int32_t objectId = -1;
  std::int32_t repeats[3] = {1, 1, 1};
  std::int32_t width = 0;
  std::int32_t height = 0;
  Bitmap* image = nullptr;
  std::atomic<double> progress{0.0};
  // Rows 0 to finishedRows - 1 are complete and stay so; published with release.
  std::atomic<std::int32_t> finishedRows{0};
};

// How a render thread is started; null when it cannot be.
using PreviewThreadStarter = HANDLE (*)(ThreadFunction function, void* userData, std::int32_t idealProcessor);

// The starter every later render uses; null restores CreateWorkerThread. Answers the one
// used until then.
PreviewThreadStarter SetPreviewThreadStarter(PreviewThreadStarter starter);

class ThreadPreviewRender {
 public:
  ThreadPreviewRender() = default;
  ThreadPreviewRender(const ThreadPreviewRender&) = delete;
  ThreadPreviewRender& operator=(const ThreadPreviewRender&) = delete;
  // Stops a running render.
  virtual ~ThreadPreviewRender();

  // Stops the running render and starts one over the whole image. False when the thread
  // cannot be started: no job is kept and the image is left as it is.
  bool Start(Document* document, Bitmap* image, std::int32_t objectId, std::int32_t width, std::int32_t height,
             const std::int32_t (&repeats)[3]);
  // Returns once the thread has let go of the document and the image.
  void Stop();

  // Null when idle.
  const PreviewRenderJob* GetJob() const { return job; }
  bool IsRendering() const { return job && !job->done.load(std::memory_order_acquire); }

 protected:
  virtual ThreadFunction GetBody() const = 0;
  virtual const char* GetThreadName() const = 0;
  virtual const char16_t* GetCrashName() const = 0;

 private:
  PreviewRenderJob* job = nullptr;
};

class ThreadMaterialPreview : public ThreadPreviewRender {
 public:
  // The material's preview pixels; the job is done when it returns.
  static void Run(PreviewRenderJob* job);

 protected:
  ThreadFunction GetBody() const override;
  const char* GetThreadName() const override { return "Material Thread"; }
  const char16_t* GetCrashName() const override { return u"Material Thread"; }
};

class ThreadTexturePreview : public ThreadPreviewRender {
 public:
  // The texture sampled over the image with the job's repeats.
  static void Run(PreviewRenderJob* job);

 protected:
  ThreadFunction GetBody() const override;
  const char* GetThreadName() const override { return "Texture Thread"; }
  const char16_t* GetCrashName() const override { return u"Texture Thread"; }
};

}  // namespace QEL
