#pragma once
// The HoloLens player file: a scene file of an adjusted private copy of the document,
// written on a thread of its own. The user-interface thread and the export thread share one
// command record: the caller writes the command word, the thread writes the status and
// clears the command word to acknowledge it. A command that arrives during an export aborts
// it at the next stage.
#include <atomic>
#include <cstdint>

#include "library/core/String.h"
#include "library/core/ThreadStart.h"
#include "platform/win32/Types.h"

namespace QEL {

class Bitmap;
class DocumentScene;

// What the export reads, all taken from the window when the export starts.
struct HoloLensExportOptions {
  bool keepNodeAnimation = true;
  bool keepModifierAnimation = true;
  bool keepMaterialAnimation = true;
  bool keepTextureAnimation = false;
  std::int32_t lightsMode = 1;
  std::int32_t materialsMode = 1;
  std::int32_t environmentMode = 0;
  // Shown and carried along; the export applies it to no object.
  std::int32_t probeMode = 1;
  bool compressTextures = true;
  bool generateMipMaps = true;
  std::int32_t textureSize = 4;
  String path;
  // The window's figures and chosen camera, fixed at the start.
  std::int32_t polygonCount = 0;
  std::int32_t vertexCount = 0;
  std::int32_t cameraId = -1;

  // 64 .. 2048 for the values 0 .. 5, 4096 for any other.
  std::int32_t GetSizeLimit() const;
};

// The window side of an export; called on the export thread.
class HoloLensExportReceiver {
 public:
  virtual ~HoloLensExportReceiver() = default;
  virtual void AddLogLine(const String& line) = 0;
  virtual void SetProgress(double progress) = 0;
  virtual void OnExportFinished() = 0;
};

struct HoloLensExportCommand {
  enum Command : std::int32_t { kNone = 0, kQuit = 1, kHello = 2, kExport = 3 };
  enum Status : std::int32_t { kIdle = 0, kExporting = 1, kQuitted = 2 };

  std::atomic<std::int32_t> command{kHello};
  std::atomic<std::int32_t> status{kIdle};
  // Owned by the thread, which deletes it as it ends.
  DocumentScene* document = nullptr;
  HoloLensExportOptions options;
  HoloLensExportReceiver* window = nullptr;
};

// Runs the stages on the copy; any non-zero command word seen at a checkpoint aborts.
// True when the file was written.
bool ExportHoloLens(DocumentScene& copy, const HoloLensExportOptions& options, HoloLensExportReceiver& window,
                    const std::atomic<std::int32_t>& command);

// The player texture of a bitmap texture's source image: 8-bit RGBA or BC7, with or
// without mip chain, each axis limited by itself to the smaller of the limit and the
// reference size; a new bitmap of pixel type 7 whose DDS payload holds it, or null.
Bitmap* ConvertPlayerTexture(const Bitmap& source, std::int32_t referenceWidth, std::int32_t referenceHeight,
                             std::int32_t sizeLimit, bool mipMaps, bool compress);

class ThreadExportHoloLens {
 public:
  using ThreadStarter = HANDLE (*)(ThreadFunction function, void* userData, std::int32_t idealProcessor);

  explicit ThreadExportHoloLens(ThreadStarter starter = CreateWorkerThread) : starter(starter) {}
  ThreadExportHoloLens(const ThreadExportHoloLens&) = delete;
  ThreadExportHoloLens& operator=(const ThreadExportHoloLens&) = delete;
  virtual ~ThreadExportHoloLens();

  // Stops an earlier thread, copies the document and starts a thread that exports the copy
  // with the options; returns once the thread has taken the export. False, with the
  // reason in error and nothing left running, when the copy or the thread cannot be made.
  bool Start(HoloLensExportReceiver* window, const HoloLensExportOptions& options, const DocumentScene& document,
             String* error);
  // Asks a running thread to quit and waits until it has ended; an export in progress
  // ends at its next stage.
  void Stop();
  bool IsStarted() const { return record != nullptr; }
  std::int32_t GetStatus() const;

  static void Run(HoloLensExportCommand* record);

 private:
  void Release();

  ThreadStarter starter;
  HoloLensExportCommand* record = nullptr;
  HANDLE thread = nullptr;
};

// The program's one export thread.
ThreadExportHoloLens& GetThreadExportHoloLens();

}  // namespace QEL
