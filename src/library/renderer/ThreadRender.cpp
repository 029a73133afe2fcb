/*
 * Runs an offline render on a worker thread, steered through one atomic command word. Start
 * creates the record and the thread, waits for the initial hello to be answered, then posts the
 * render command. Run polls the word and passes the range to FrameRange, which drives the source
 * frame by frame and reports to the window. Stop posts a quit, and Release joins the thread before
 * the record is freed. A new command is posted only after the previous one was cleared, so none is
 * overwritten.
 */
#include "library/renderer/ThreadRender.h"

#include <cstdint>

#include "library/core/CrashHandler.h"
#include "library/core/ThreadStart.h"
#include "library/image/Bitmap.h"
#include "library/renderer/RenderProgress.h"
#include "platform/win32/Exceptions.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

constexpr const char16_t* kThreadName = u"Render thread";
constexpr DWORD kIdleMilliseconds = 20;
constexpr DWORD kPauseMilliseconds = 100;

void RunBody(void* record) { ThreadRender::Run(static_cast<RenderCommandRecord*>(record)); }

void ThreadMain(void* record) {
  SetThreadName(GetCurrentThreadId(), "Render thread");
  RunGuarded(RunBody, record, CrashFilter, const_cast<char16_t*>(kThreadName));
}

// The zero timeout makes this a poll. It keeps the waiting loop from spinning for ever when the
// thread ends without clearing the command.
bool HasEnded(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

// Spins until the thread has cleared the command word, or has ended without doing so.
void AwaitAcknowledgement(RenderCommandRecord* record, HANDLE thread) {
  while (record->command.load() != RenderCommandRecord::kNone && !HasEnded(thread)) Sleep(1);
}

String Number(std::int32_t value) { return String::FromIntDefault(value); }

// Walks a range that has passed RenderRange::Check: the loop needs a step of at least 1 to end,
// and the frame count must fit the int32 cast.
class FrameRange {
 public:
  FrameRange(RenderCommandRecord* record, Bitmap& bitmap) : record(record), window(record->window), bitmap(bitmap) {}

  // True when every frame of the range was rendered and handed over.
  bool Render() {
    const RenderRange& range = record->range;
    const auto total = static_cast<std::int32_t>(range.GetFrameCount());
    std::int32_t frame = range.firstFrame, index = 0;
    for (;;) {
      // Cancellation is looked at before the frame, after its setup and after its rendering, so a
      // quit waits for one stage at most. A frame cancelled after rendering is not handed over.
      if (IsCancelled()) return false;
      index += 1;
      // A window that declines the frame ends the range as a failure, with an empty line in place
      // of a reason.
      if (!window->BeginFrame(frame, index, total)) return Fail(String::CreateEmpty());
      window->AddLine(String::CreateEmpty());
      String rule;
      for (std::int32_t i = 0; i < ThreadRender::kLineWidth; ++i) rule.AppendChar(u'-');
      window->AddLine(rule);
      window->AddLine(String(u" * Rendering frame: ") + Number(frame) + u" (" + Number(index) + u"/" +
                      Number(total) + u")");
      Status(u"Setup...", true);
      if (!record->source->SetUpFrame(frame)) return Fail(String(u" *** Failed setting up frame ") + Number(frame));
      if (IsCancelled()) return false;
      Status(u"Rendering...", true);
      if (!record->source->RenderFrame(bitmap)) return Fail(String(u" *** Failed rendering frame ") + Number(frame));
      if (IsCancelled()) return false;
      window->AddLine(String(u" * Finished rendering frame ") + Number(frame));
      window->FrameDone(frame, bitmap);
      Status(u"Rendering Completed!", false);
      // Added in 64 bits, since a last frame near INT32_MAX would overflow the sum. Frames 1 to 10
      // with step 4 render 1, 5 and 9; then 13 is past 10 and the range is complete.
      if (static_cast<std::int64_t>(frame) + range.frameStep > range.lastFrame) return true;
      frame += range.frameStep;
    }
  }

 private:
  void Status(const char16_t* text, bool busy) {
    window->SetStatus(text);
    window->SetProgress(0.0, busy);
  }

  bool Fail(String line) {
    window->AddLine(line);
    Status(u"Render Failed.", false);
    return false;
  }

  // A command cancels the range; a pause waits here, but never past a command.
  bool IsCancelled() {
    // The command is only read here, not cleared, so that the loop in Run still finds the quit and
    // acts on it.
    if (record->command.load() != RenderCommandRecord::kNone) return true;
    if (!record->pause.load()) return false;
    window->SetStatus(u"Rendering Paused...");
    while (record->pause.load()) {
      if (record->command.load() != RenderCommandRecord::kNone) return true;
      Sleep(kPauseMilliseconds);
    }
    return record->command.load() != RenderCommandRecord::kNone;
  }

  RenderCommandRecord* record;
  RenderProgress* window;
  Bitmap& bitmap;
};

}  // namespace

String RenderRange::Check() const {
  if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide) {
    return String(u"The output size ") + String::FromIntDefault(width) + u" x " + String::FromIntDefault(height) +
           u" is outside " + String::FromIntDefault(kMinSide) + u" to " + String::FromIntDefault(kMaxSide) + u".";
  }
  if (frameStep < 1) return String(u"The frame step ") + String::FromIntDefault(frameStep) + u" is below 1.";
  if (lastFrame < firstFrame) {
    return String(u"The last frame ") + String::FromIntDefault(lastFrame) + u" is before the first frame " +
           String::FromIntDefault(firstFrame) + u".";
  }
  // Comes after the step check because the count divides by the step. From INT32_MIN to INT32_MAX
  // with step 1 it is 4294967296, which is refused.
  if (GetFrameCount() > INT32_MAX) {
    return String(u"The range from frame ") + String::FromIntDefault(firstFrame) + u" to " +
           String::FromIntDefault(lastFrame) + u" holds more frames than can be counted.";
  }
  return String::CreateEmpty();
}

ThreadRender::~ThreadRender() { Stop(); }

bool ThreadRender::Start(RenderProgress* window, RenderFrameSource* source, const RenderRange& range,
                         String* error) {
  // An earlier render is ended and joined first, as record and thread hold only one.
  Stop();
  // The source is owned from the call on, so each refusal deletes it; deleting a null source does
  // nothing.
  auto refuse = [&](String reason) {
    delete source;
    if (error) *error = reason;
    return false;
  };
  if (!window || !source) return refuse(u"Nothing to render.");
  const String reason = range.Check();
  if (!reason.IsEmpty()) return refuse(reason);
  auto* started = new RenderCommandRecord;
  started->source = source;
  started->window = window;
  started->range = range;
  thread = CreateWorkerThread(ThreadMain, started, -1);
  if (!thread) {
    delete started;
    return refuse(u"The render thread could not be started.");
  }
  record = started;
  // The record starts with kHello. The thread answers it only after trying to open the source, so
  // the status read next tells whether that worked.
  AwaitAcknowledgement(record, thread);
  if (record->status.load() != RenderCommandRecord::kQuitted) {
    record->command.store(RenderCommandRecord::kRender);
    AwaitAcknowledgement(record, thread);
  }
  if (record->status.load() == RenderCommandRecord::kQuitted) {
    // The thread has already deleted the source; only the handle and the record are left to free.
    Release();
    if (error) *error = u"The renderer could not be created.";
    return false;
  }
  return true;
}

void ThreadRender::Stop() {
  if (!record) return;
  record->pause.store(0);
  // A thread that has quit no longer reads commands, so none is posted to it.
  if (record->status.load() != RenderCommandRecord::kQuitted) {
    record->command.store(RenderCommandRecord::kQuit);
    AwaitAcknowledgement(record, thread);
  }
  Release();
}

void ThreadRender::Release() {
  // The acknowledgement comes shortly before the thread function returns. Waiting for the real end
  // keeps the record alive for as long as the thread can touch it.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  thread = nullptr;
  delete record;
  record = nullptr;
}

void ThreadRender::SetPause(bool paused) {
  if (record) record->pause.store(paused ? 1 : 0);
}

std::int32_t ThreadRender::GetStatus() const {
  return record ? record->status.load() : static_cast<std::int32_t>(RenderCommandRecord::kQuitted);
}

void ThreadRender::Run(RenderCommandRecord* record) {
  RenderProgress* window = record->window;
  if (!record->source->Open(record->range.width, record->range.height)) {
    // Start waits for an answer: the thread gives it instead of leaving Start spinning.
    window->AddLine(u" *** The renderer could not be created.");
    window->SetStatus(u"Render Failed.");
    window->SetProgress(0.0, false);
    delete record->source;
    record->source = nullptr;
    // The status goes first: clearing the command releases the waiting caller, which reads the
    // status at once.
    record->status.store(RenderCommandRecord::kQuitted);
    record->command.store(RenderCommandRecord::kNone);
    return;
  }
  bool rendered = false;
  for (bool running = true; running;) {
    switch (record->command.load()) {
      case RenderCommandRecord::kQuit:
        running = false;
        break;
      case RenderCommandRecord::kRender: {
        // Cleared before the long render, so that Start returns while frames are drawn. Clearing
        // it afterwards would wipe out a quit posted in the meantime.
        record->command.store(RenderCommandRecord::kNone);
        record->status.store(RenderCommandRecord::kRendering);
        bool completed = false;
        // A thread renders its range once; the window starts a new thread for every render.
        if (!rendered) {
          rendered = true;
          // One bitmap serves the whole range and is freed once the range ends.
          Bitmap* bitmap = Bitmap::CreateNew(RGBA8, record->range.width, record->range.height);
          if (bitmap) {
            completed = FrameRange(record, *bitmap).Render();
          } else {
            window->AddLine(u" *** The frame bitmap could not be made.");
            window->SetStatus(u"Render Failed.");
            window->SetProgress(0.0, false);
          }
          delete bitmap;
        }
        // Sent for every render command, with false when the bitmap could not be made or the range
        // was already rendered.
        window->RenderFinished(completed);
        break;
      }
      case RenderCommandRecord::kHello:
        record->command.store(RenderCommandRecord::kNone);
        record->status.store(RenderCommandRecord::kIdle);
        Sleep(kIdleMilliseconds);
        break;
      // No command waiting: the thread sleeps in short steps, and a finished render goes from
      // kRendering back to kIdle here.
      default:
        record->status.store(RenderCommandRecord::kIdle);
        Sleep(kIdleMilliseconds);
        break;
    }
  }
  // Deleted on this thread, before the quit is published to the waiting caller.
  delete record->source;
  record->source = nullptr;
  record->status.store(RenderCommandRecord::kQuitted);
  record->command.store(RenderCommandRecord::kNone);
}

}  // namespace QEL
