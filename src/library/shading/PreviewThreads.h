#pragma once
// The background threads that keep the images of textures, materials and environments up
// to date without blocking the user interface. Each program-wide thread object shares one
// state record with its worker. On every idle pass the user-interface thread collects a
// finished result into the current document and hands the worker the next object that
// needs work together with a private document; the worker only ever touches that private
// document and the record. Start, stop and hand-over use the record's two words and no
// lock: command (0 none, 1 stop, 2 start) is set by the user-interface thread and cleared
// by the worker; status (0 free, 1 request pending, 2 result ready, 3 worker exited) is
// written last by the side that hands over, with release stores and acquire loads, so
// each side reads the other's fields only after it has seen the status.
#include <atomic>
#include <cstdint>

#include "library/core/CoreClass.h"

namespace QEL {

class BaseClass;
class Bitmap;
class Document;
class NodeEnvironment;

enum PreviewCommand : std::int32_t { kCommandNone = 0, kCommandStop = 1, kCommandStart = 2 };
enum PreviewStatus : std::int32_t { kStatusFree = 0, kStatusPending = 1, kStatusReady = 2, kStatusExited = 3 };

// A worker thread's body, run on its record.
using PreviewWorkerBody = void (*)(void* record);

// The texture and material threads' record.
struct PreviewThreadState {
  std::atomic<std::int32_t> command{kCommandNone};
  std::atomic<std::int32_t> status{kStatusFree};
  Document* sourceDocument = nullptr;
  // Owned by the record.
  Document* privateDocument = nullptr;
  std::int32_t objectId = -1;
  // 88 x 88 and 256 x 256, 8-bit; the worker fills them, the idle pass stores copies.
  Bitmap* thumbnail = nullptr;
  Bitmap* preview = nullptr;
  // The texture thread's baked image until the idle pass hands it to the texture.
  Bitmap* bake = nullptr;
};

struct EnvironmentThreadState {
  std::atomic<std::int32_t> command{kCommandNone};
  std::atomic<std::int32_t> status{kStatusFree};
  Document* sourceDocument = nullptr;
  // A document of its own holding only the copy; owned by the record.
  Document* privateDocument = nullptr;
  NodeEnvironment* environmentCopy = nullptr;
  std::int32_t objectId = -1;
  std::int32_t sizeIndex = 0;
  // Owned by the record until the idle pass hands them to the node.
  Bitmap* previewImage = nullptr;
  Bitmap* mapImage = nullptr;
  Bitmap* stripImage = nullptr;
};

// The texture and material threads, which differ only in what they draw and where the
// images go.
class ThreadPreview : public CoreClass {
 public:
  ThreadPreview() = default;
  ~ThreadPreview() override;

  // Makes the record and the worker and waits until the worker has taken the start
  // command. Without a thread the record is freed and the object stays stopped.
  void Start();
  // Waits until the worker has taken the stop command, then frees the record.
  void Stop();
  // Collects a finished result, then hands out the next object whose update state is
  // not 3; one hand-out per pass.
  void OnIdle();

  // Null while stopped.
  PreviewThreadState* GetState() const { return state; }

 protected:
  virtual const char* GetThreadName() const = 0;
  virtual const char16_t* GetCrashName() const = 0;
  virtual std::int32_t GetServedClassId() const = 0;
  virtual std::int32_t GetUpdateStateId() const = 0;
  virtual std::int32_t GetCopyKind() const = 0;
  virtual const char16_t* GetDocumentName() const = 0;
  virtual std::int32_t GetManagerMessage() const = 0;
  virtual PreviewWorkerBody GetWorkerBody() const = 0;
  // The result into the object of the current document (the record's images are copied,
  // the bake taken over).
  virtual void StoreResult(BaseClass& object) = 0;

  PreviewThreadState* state = nullptr;
};

class ThreadTexture : public ThreadPreview {
 public:
  String GetClassName() const override { return u"ThreadTexture"; }
  // The worker's loop over the commands and requests of the record.
  static void Run(PreviewThreadState* record);

 protected:
  const char* GetThreadName() const override { return "Texture Thread"; }
  const char16_t* GetCrashName() const override { return u"Texture Thread"; }
  std::int32_t GetServedClassId() const override;
  std::int32_t GetUpdateStateId() const override;
  std::int32_t GetCopyKind() const override { return 1; }
  const char16_t* GetDocumentName() const override { return u"Texture Document"; }
  std::int32_t GetManagerMessage() const override;
  PreviewWorkerBody GetWorkerBody() const override;
  void StoreResult(BaseClass& object) override;
};

class ThreadMaterial : public ThreadPreview {
 public:
  String GetClassName() const override { return u"ThreadMaterial"; }
  static void Run(PreviewThreadState* record);

 protected:
  const char* GetThreadName() const override { return "Material Thread"; }
  const char16_t* GetCrashName() const override { return u"Material Thread"; }
  std::int32_t GetServedClassId() const override;
  std::int32_t GetUpdateStateId() const override;
  std::int32_t GetCopyKind() const override { return 3; }
  const char16_t* GetDocumentName() const override { return u"Material Document"; }
  std::int32_t GetManagerMessage() const override;
  PreviewWorkerBody GetWorkerBody() const override;
  void StoreResult(BaseClass& object) override;
};

// The environment thread: an update always runs to its end, so a stop waits for it.
class ThreadEnvironment : public CoreClass {
 public:
  ThreadEnvironment() = default;
  ~ThreadEnvironment() override;

  String GetClassName() const override { return u"ThreadEnvironment"; }
  void Start();
  // Removes the copy from its private document first.
  void Stop();
  // Probes are set up to date on the spot; the renderer gives them their images.
  void OnIdle();
  static void Run(EnvironmentThreadState* record);

  EnvironmentThreadState* GetState() const { return state; }

 private:
  EnvironmentThreadState* state = nullptr;
};

}  // namespace QEL
