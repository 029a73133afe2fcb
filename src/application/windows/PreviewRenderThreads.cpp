/*
 * Renders material and texture previews on a worker thread while the window goes on running. Start
 * fills a job and launches the thread, which looks up the object by id, computes the image row by
 * row and reports progress through the job's atomics. Stop raises the stop flag, waits for the
 * done flag and only then frees the job. Each way out of the thread therefore has to set done, and
 * document and image must stay alive until Stop returns.
 */
#include "application/windows/PreviewRenderThreads.h"

#include <new>

#include "library/core/CrashHandler.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DocumentInterface.h"
#include "library/image/Bitmap.h"
#include "library/shading/Material.h"
#include "library/shading/Texture.h"
#include "platform/win32/Exceptions.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

PreviewThreadStarter currentStarter = CreateWorkerThread;

// Answers null when there is no document or no class library. The object is looked up by id on the
// worker thread, not passed in as a pointer.
BaseClass* FindIn(Document* document, std::int32_t objectId) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return library ? library->FindObject(objectId) : nullptr;
}

template <typename Pixel>
void RenderRows(PreviewRenderJob& job, Pixel pixel) {
  const std::int32_t w = job.width, h = job.height;
  // The window's render images hold four floats a pixel: written in place, row by row.
  float* floats = job.image->GetType() == RGBAFloat && job.image->GetWidth() == w && job.image->GetHeight() == h
                      ? reinterpret_cast<float*>(job.image->GetPixels())
                      : nullptr;
  // Samples lie at the pixel's corner, not its centre: a width of 4 gives u = 0, 0.25, 0.5 and
  // 0.75, never 1.
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      // Checked before every pixel, so Stop waits for at most the one being computed and not for a
      // whole row.
      if (job.stop.load(std::memory_order_acquire)) return;
      const Color c = pixel(static_cast<double>(x) / w, static_cast<double>(y) / h);
      if (floats) {
        // The row offset is widened to 64 bits before multiplying, so large images do not
        // overflow. At width 100, pixel (3, 2) starts at float (2 * 100 + 3) * 4 = 812; rows
        // follow each other without padding.
        float* out = floats + (static_cast<std::int64_t>(y) * w + x) * 4;
        out[0] = static_cast<float>(c.red);
        out[1] = static_cast<float>(c.green);
        out[2] = static_cast<float>(c.blue);
        out[3] = static_cast<float>(c.alpha);
      } else {
        job.image->SetPixel(PointInt{x, y}, c);
      }
    }
    // Stored after the row's pixels with release order, so a reader that loads the count with
    // acquire finds that many rows fully written.
    job.finishedRows.store(y + 1, std::memory_order_release);
    // A single row is the whole image: complete, not a division by zero.
    job.progress.store(h > 1 ? static_cast<double>(y) / (h - 1) : 1.0, std::memory_order_release);
  }
}

// The named thread, inside the crash handler's frame. The job outlives the thread's last
// access to it, the done flag, because the window frees it only after seeing done.
struct GuardedRun {
  ThreadFunction body;
  PreviewRenderJob* job;
  const char* threadName;
  const char16_t* crashName;
};

void GuardedMain(void* argument) {
  // The wrapper is copied and freed before the body runs, so nothing that happens in the body can
  // leak it.
  const GuardedRun run = *static_cast<GuardedRun*>(argument);
  delete static_cast<GuardedRun*>(argument);
  SetThreadName(GetCurrentThreadId(), run.threadName);
  // The body sets done itself when it runs to its end. If the guarded run reports failure, done is
  // set here instead, or Stop would wait forever. After success the job must not be touched, as it
  // may already be freed.
  if (!RunGuarded(run.body, run.job, CrashFilter, const_cast<char16_t*>(run.crashName)))
    run.job->done.store(true, std::memory_order_release);
}

void RunMaterial(void* job) { ThreadMaterialPreview::Run(static_cast<PreviewRenderJob*>(job)); }
void RunTexture(void* job) { ThreadTexturePreview::Run(static_cast<PreviewRenderJob*>(job)); }

}  // namespace

// Returns the starter in use before, so that a caller can put it back; null selects
// CreateWorkerThread again.
PreviewThreadStarter SetPreviewThreadStarter(PreviewThreadStarter starter) {
  const PreviewThreadStarter previous = currentStarter;
  currentStarter = starter ? starter : CreateWorkerThread;
  return previous;
}

ThreadPreviewRender::~ThreadPreviewRender() { Stop(); }

bool ThreadPreviewRender::Start(Document* document, Bitmap* image, std::int32_t objectId, std::int32_t width,
                                std::int32_t height, const std::int32_t (&repeats)[3]) {
  // Ends the earlier job first, so one object never has two threads drawing. If Start then fails,
  // no job is left at all.
  Stop();
  auto* fresh = new (std::nothrow) PreviewRenderJob;
  if (!fresh) return false;
  fresh->document = document;
  fresh->objectId = objectId;
  for (std::int32_t i = 0; i < 3; ++i) fresh->repeats[i] = repeats[i];
  // Without an image there are no pixels to compute.
  fresh->image = image;
  fresh->width = image ? width : 0;
  fresh->height = image ? height : 0;
  auto* run = new (std::nothrow) GuardedRun{GetBody(), fresh, GetThreadName(), GetCrashName()};
  // A failed allocation gives a null thread too, so one branch handles both failures. There the
  // thread never ran and both blocks still belong to this function; once it runs, GuardedMain
  // frees the wrapper and Stop the job.
  HANDLE thread = run ? currentStarter(GuardedMain, run, -1) : nullptr;
  if (!thread) {
    delete run;
    delete fresh;
    return false;
  }
  // The window waits on the job's done flag, never on the thread.
  CloseHandle(thread);
  job = fresh;
  return true;
}

void ThreadPreviewRender::Stop() {
  if (!job) return;
  // The order matters: freeing the job before done is seen would leave the thread writing to freed
  // memory. Without a job this returns at once, so repeated calls do no harm.
  job->stop.store(true, std::memory_order_release);
  while (!job->done.load(std::memory_order_acquire)) Sleep(0);
  delete job;
  job = nullptr;
}

ThreadFunction ThreadMaterialPreview::GetBody() const { return RunMaterial; }

ThreadFunction ThreadTexturePreview::GetBody() const { return RunTexture; }

void ThreadMaterialPreview::Run(PreviewRenderJob* job) {
  Material* material = Material::FromObject(FindIn(job->document, job->objectId));
  if (material && job->image) {
    // Caching and release enclose the rendering; a stopped render merely returns early from
    // RenderRows, so the release still runs.
    job->document->CacheClassValues();
    const double pixelWidth = 1.0 / job->width, pixelHeight = 1.0 / job->height;
    RenderRows(*job, [material, pixelWidth, pixelHeight](double u, double v) {
      return material->RenderPreviewPixel(u, v, pixelWidth, pixelHeight);
    });
    job->document->ReleaseClassValues();
  }
  // Set even when no material or image was found, so that Stop can finish. It has to stay the last
  // access to the job.
  job->done.store(true, std::memory_order_release);
}

// Takes the same steps as the material version, but passes the first two repeat counts to the
// sampler in place of the pixel size.
void ThreadTexturePreview::Run(PreviewRenderJob* job) {
  Texture* texture = Texture::FromObject(FindIn(job->document, job->objectId));
  if (texture && job->image) {
    job->document->CacheClassValues();
    const std::int32_t repeatU = job->repeats[0], repeatV = job->repeats[1];
    RenderRows(*job, [texture, repeatU, repeatV](double u, double v) {
      return texture->SamplePreview(u, v, repeatU, repeatV);
    });
    job->document->ReleaseClassValues();
  }
  job->done.store(true, std::memory_order_release);
}

}  // namespace QEL
