/*
 * Runs the workers that redraw texture, material and environment images, and the idle passes that
 * feed them. RunLoop is the shared worker loop; TextureWork, MaterialWork and EnvironmentWork each
 * serve one pending request from the private document in the record. OnIdle first stores a ready
 * result and frees the request, then scans the current document for the next outdated object and
 * publishes it by setting the status to pending. Start must come before OnIdle has any effect, and
 * Stop returns only after the worker has let go of the record, because the record is deleted right
 * afterwards.
 */
#include "library/shading/PreviewThreads.h"

#include <algorithm>

#include "library/core/Assert.h"
#include "library/core/CrashHandler.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/core/String.h"
#include "library/core/ThreadStart.h"
#include "library/core/Timer.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataSphericalHarmonics.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/image/Bitmap.h"
#include "library/shading/Material.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "library/shading/Texture.h"
#include "platform/win32/Exceptions.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

constexpr std::int32_t kNameId = 0x1200;
// Bounds how long an idle worker takes to notice a new request or command: about 20 ms plus
// scheduling.
constexpr std::int32_t kSleepMilliseconds = 20;
constexpr std::int32_t kEnvironmentDocumentKind = 5;
constexpr std::int32_t kPreviewWidth = 360;
constexpr std::int32_t kPreviewHeight = 180;
// Environment maps narrower than this are baked at 512 x 256 and scaled down; wider ones are
// halved towards it for the preview.
constexpr std::int32_t kMinimumMapWidth = 512;
// Limits for the bake sides in the private copy only: a stored 0 becomes 16 and 20000 becomes
// 8192, while the user's own texture keeps its values.
constexpr std::int32_t kMinimumBakeSide = 16;
constexpr std::int32_t kMaximumBakeSide = 8192;

const Color kPendingRed{1.0, 0.0, 0.0, 1.0};

// A template because the two record types share no base class, only the command and status words.
template <typename Record>
bool CommandArrived(const Record& record) {
  return record.command.load(std::memory_order_acquire) != kCommandNone;
}

// Polled by Texture::Bake through an untyped pointer, so the argument handed over with it must be
// a PreviewThreadState.
bool StopRequested(void* record) { return CommandArrived(*static_cast<PreviewThreadState*>(record)); }

// The command protocol every worker runs: wait for the start, then serve requests until
// the next command; a stop ends the thread.
template <typename Record, typename Work>
void RunLoop(Record& record, Work work) {
  for (;;) {
    const std::int32_t command = record.command.load(std::memory_order_acquire);
    if (command == kCommandStop) {
      // The status has to be written before the command is cleared. Clearing the command releases
      // the thread waiting in Stop, which then deletes the record, so that store is this loop's
      // last access to it.
      record.status.store(kStatusExited, std::memory_order_release);
      record.command.store(kCommandNone, std::memory_order_release);
      return;
    }
    // Before the first start command the worker only reports itself free and sleeps.
    if (command != kCommandStart) {
      record.status.store(kStatusFree, std::memory_order_release);
      Sleep(kSleepMilliseconds);
      continue;
    }
    // Clearing the word acknowledges the start; Start may then return and give up the stack frame
    // holding its GuardedStart.
    record.command.store(kCommandNone, std::memory_order_release);
    // Any new command leaves this inner loop and is interpreted by the outer one, so a stop is
    // never consumed here.
    while (!CommandArrived(record)) {
      // The acquire load of the pending status comes first: it makes the request fields written
      // before the matching release store visible, including sourceDocument tested next.
      if (record.status.load(std::memory_order_acquire) == kStatusPending && record.sourceDocument) {
        work(record);
      } else {
        Sleep(kSleepMilliseconds);
      }
    }
  }
}

// Start-up and shut-down spin on the command word: the worker answers within one sleep.
template <typename Record>
void WaitForAcknowledgement(const Record& record) {
  while (CommandArrived(record)) Sleep(0);
}

// Draws a frame one pixel wide. Null or empty bitmaps are ignored, and with a width or height of 1
// the opposite edges fall together and are simply written twice.
void SetBorder(Bitmap* bitmap, const Color& color) {
  if (!bitmap) return;
  const std::int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  if (w < 1 || h < 1) return;
  for (std::int32_t x = 0; x < w; ++x) {
    bitmap->SetPixel(PointInt{x, 0}, color);
    bitmap->SetPixel(PointInt{x, h - 1}, color);
  }
  for (std::int32_t y = 0; y < h; ++y) {
    bitmap->SetPixel(PointInt{0, y}, color);
    bitmap->SetPixel(PointInt{w - 1, y}, color);
  }
}

// Yields -1 when the group is null, the value is absent or it is not an Int32. As -1 is not 3,
// OnIdle treats such an object as needing an update.
std::int32_t StateOf(const DataContainer* group, std::int32_t id) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : -1;
}

BaseClass* FindIn(Document* document, std::int32_t objectId) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  return library ? library->FindObject(objectId) : nullptr;
}

// Resets the request fields but leaves the images and the status alone. The user-interface thread
// calls it only when no request is pending or the worker has acknowledged a stop, since the worker
// reads the private document without a lock.
void FreePreviewRequest(PreviewThreadState& record) {
  delete record.privateDocument;
  record.privateDocument = nullptr;
  record.sourceDocument = nullptr;
  record.objectId = -1;
}

// Bakes the texture found in the private copy. There are three ways out: free when the object is
// not a texture, unchanged pending status when a command interrupts the bake, and ready otherwise,
// even if the bake failed.
void TextureWork(PreviewThreadState& record) {
  Texture* texture = Texture::FromObject(FindIn(record.privateDocument, record.objectId));
  if (!texture) {
    record.status.store(kStatusFree, std::memory_order_release);
    return;
  }
  // Stored sizes may be anything; the copy's are brought into what a bake may allocate.
  if (DataContainer* group = texture->GetAttributes()) {
    for (const std::int32_t id : {Texture::kBakeWidthId, Texture::kBakeHeightId}) {
      // Only existing Int32 sizes are clamped; a missing value is not added.
      const Data* value = group->Find(id);
      if (value && value->GetKind() == DataKindInt32)
        group->SetInt32(id, std::clamp(value->GetInt32(), kMinimumBakeSide, kMaximumBakeSide));
    }
  }
  record.privateDocument->CacheClassValues();
  TextureBakeResult result;
  const bool baked = texture->Bake(result, StopRequested, &record);
  // The cached class values are released and sampling is ended on every outcome, so this stays
  // ahead of the early return below.
  record.privateDocument->ReleaseClassValues();
  texture->EndSampling();
  // The status stays pending here. RunLoop sees the waiting command next, and Stop discards the
  // unfinished request along with the record.
  if (!baked && CommandArrived(record)) return;
  if (baked) {
    // The record owns the images of the last bake, so they are deleted before the new pointers
    // replace them.
    delete record.thumbnail;
    delete record.preview;
    delete record.bake;
    record.thumbnail = result.thumbnail;
    record.preview = result.preview;
    record.bake = result.image;
  } else {
    // Without its images the texture keeps the ones it has and is not asked again.
    DebugOutput(String(u" Texture Thread: no memory for the images of \"") + texture->GetName() + String(u"\"\n"),
                false);
    // A null bake tells StoreResult to leave the texture's images alone while still marking it up
    // to date.
    delete record.bake;
    record.bake = nullptr;
  }
  // Written last, because from this store on the idle pass may read and free the record's fields.
  record.status.store(kStatusReady, std::memory_order_release);
}

// Returns false only when a command interrupted the drawing; a null target counts as done. The
// command is checked once per row, so a stop waits for at most one row of pixels.
bool DrawMaterialImage(Material& material, Bitmap* target, const PreviewThreadState& record) {
  if (!target) return true;
  const std::int32_t w = target->GetWidth(), h = target->GetHeight();
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      // Coordinates run from 0 to just below 1, followed by the size of one pixel. In a 256 wide
      // image, x = 128 gives 0.5, x = 255 gives 0.99609375 and the step is 0.00390625.
      Color c = material.RenderPreviewPixel(static_cast<double>(x) / w, static_cast<double>(y) / h, 1.0 / w, 1.0 / h);
      c.Clamp();
      target->SetPixel(PointInt{x, y}, c);
    }
    if (CommandArrived(record)) return false;
  }
  return true;
}

// Draws straight into the two bitmaps Start allocated, which are reused for every request. That is
// why StoreResult must hand out clones.
void MaterialWork(PreviewThreadState& record) {
  Material* material = Material::FromObject(FindIn(record.privateDocument, record.objectId));
  if (!material) {
    record.status.store(kStatusFree, std::memory_order_release);
    return;
  }
  record.privateDocument->CacheClassValues();
  // The second image is skipped when the first was interrupted.
  const bool drawn =
      DrawMaterialImage(*material, record.thumbnail, record) && DrawMaterialImage(*material, record.preview, record);
  record.privateDocument->ReleaseClassValues();
  // As with textures, an interrupted request remains pending and is never reported as ready.
  if (!drawn) return;
  record.status.store(kStatusReady, std::memory_order_release);
}

// These adapters give the typed Run methods the untyped signature of a worker body. The pointer in
// GuardedStart must therefore have the record type that its body casts back to.
void RunTextureBody(void* record) { ThreadTexture::Run(static_cast<PreviewThreadState*>(record)); }
void RunMaterialBody(void* record) { ThreadMaterial::Run(static_cast<PreviewThreadState*>(record)); }
void RunEnvironmentBody(void* record) { ThreadEnvironment::Run(static_cast<EnvironmentThreadState*>(record)); }

struct GuardedStart {
  PreviewWorkerBody body;
  void* record;
  const char* threadName;
  const char16_t* crashName;
};

// The worker's entry: named, inside the crash handler's frame. The start record lives on
// the starting thread's stack until the worker has acknowledged the start command, so it
// is copied first.
void GuardedMain(void* argument) {
  const GuardedStart start = *static_cast<GuardedStart*>(argument);
  // The thread names itself, so the name is set before any of the body runs.
  SetThreadName(GetCurrentThreadId(), start.threadName);
  RunGuarded(start.body, start.record, CrashFilter, const_cast<char16_t*>(start.crashName));
}

}  // namespace

// ---- texture and material threads ----------------------------------------------------------

ThreadPreview::~ThreadPreview() {
  if (!state) return;
  FreePreviewRequest(*state);
  delete state->thumbnail;
  delete state->preview;
  delete state->bake;
  delete state;
}

// Does nothing when already started. The state member is set only once the thread exists, so after
// a failure OnIdle and Stop return at once and Start can be tried again.
void ThreadPreview::Start() {
  if (state) return;
  auto* record = new (std::nothrow) PreviewThreadState;
  if (!record) return;
  record->thumbnail = Bitmap::CreateNew(RGBA8, Texture::kThumbnailSize, Texture::kThumbnailSize);
  record->preview = Bitmap::CreateNew(RGBA8, Texture::kPreviewSize, Texture::kPreviewSize);
  GuardedStart start{GetWorkerBody(), record, GetThreadName(), GetCrashName()};
  // No thread is created unless both bitmaps were allocated; a missing bitmap takes the same
  // failure path as a missing thread.
  HANDLE thread = record->thumbnail && record->preview ? CreateWorkerThread(GuardedMain, &start, -1) : nullptr;
  if (!thread) {
    DebugOutput(String(u" ") + String(GetCrashName()) + String(u": the thread could not be started\n"), false);
    delete record->thumbnail;
    delete record->preview;
    delete record;
    return;
  }
  // Closing the handle does not end the thread. Its exit is followed through the record instead.
  CloseHandle(thread);
  state = record;
  // A worker that has already exited would never clear the command, and the wait below would spin
  // forever. The record is kept so that Stop can free it.
  if (record->status.load(std::memory_order_acquire) == kStatusExited) return;
  record->command.store(kCommandStart, std::memory_order_release);
  // Also keeps the local start record alive until the worker has copied it.
  WaitForAcknowledgement(*record);
}

void ThreadPreview::Stop() {
  if (!state) return;
  // An exited worker cannot acknowledge anything, so it is not sent a command.
  if (state->status.load(std::memory_order_acquire) != kStatusExited) {
    state->command.store(kCommandStop, std::memory_order_release);
    WaitForAcknowledgement(*state);
  }
  // From here the worker no longer uses the record, so everything it owns can be freed without
  // synchronisation.
  FreePreviewRequest(*state);
  delete state->thumbnail;
  delete state->preview;
  delete state->bake;
  delete state;
  state = nullptr;
}

void ThreadPreview::OnIdle() {
  if (!state) return;
  Document* current = Services().GetCurrentDocument();
  if (state->status.load(std::memory_order_acquire) == kStatusReady) {
    // The result is dropped if another document has become current or the object has gone. The
    // object is looked up again by id because no pointer to it is kept between passes.
    BaseClass* object = current == state->sourceDocument ? FindIn(current, state->objectId) : nullptr;
    if (object && object->IsClassId(GetServedClassId(), 0xF000)) StoreResult(*object);
    // Still set only if StoreResult did not take the bake over.
    delete state->bake;
    state->bake = nullptr;
    FreePreviewRequest(*state);
    // Set after the request has been cleared, which lets this same pass hand out the next object.
    state->status.store(kStatusFree, std::memory_order_release);
  }
  // A pending request or an exited worker ends the pass; only one request is in flight at a time.
  if (state->status.load(std::memory_order_acquire) != kStatusFree) return;
  ClassLibrary* library = current ? current->GetClassLibrary() : nullptr;
  if (!library) return;
  BaseClass* next = nullptr;
  // Takes the first outdated object in library order. With states 3, 2, 0 the second object is
  // chosen, and the third waits for a later pass.
  for (std::int32_t i = 0; i < library->GetObjectCount() && !next; ++i) {
    BaseClass* object = library->GetObject(i);
    if (object->IsClassId(GetServedClassId(), 0xF000) && StateOf(object->GetAttributes(), GetUpdateStateId()) != 3)
      next = object;
  }
  if (!next) return;
  DataContainer* group = next->GetAttributes();
  if (!group) return;
  // State 2 marks the update as running. StoreResult raises only 2 to 3, so an object whose state
  // was changed meanwhile is picked again.
  group->SetInt32(GetUpdateStateId(), 2);
  // The red frame goes on the images in the current document, to show that they are waiting for an
  // update.
  SetBorder(group->GetBitmap(Texture::kThumbnailId), kPendingRed);
  SetBorder(group->GetBitmap(Texture::kPreviewId), kPendingRed);
  FreePreviewRequest(*state);
  // The worker gets a copy of the document, so the user can go on editing the original. If the
  // copy fails, the status stays free and the object keeps state 2, so a later pass tries again.
  Document* copy = current->CreateCopy(GetCopyKind(), true);
  if (!copy) return;
  if (DataContainer* attributes = copy->GetAttributes()) attributes->SetString(kNameId, String(GetDocumentName()));
  state->sourceDocument = current;
  state->privateDocument = copy;
  state->objectId = next->GetObjectId();
  // Publishes the request: the fields above must be complete before this release store, and this
  // thread leaves them unchanged while the status is pending.
  state->status.store(kStatusPending, std::memory_order_release);
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, state->objectId);
  SendMessage(GetManagerMessage(), state->objectId);
}

std::int32_t ThreadTexture::GetServedClassId() const { return Texture::kClassId; }
std::int32_t ThreadTexture::GetUpdateStateId() const { return Texture::kBakeStateId; }
std::int32_t ThreadTexture::GetManagerMessage() const { return MESSAGE_UI_MANAGER_TEXTURES_UPDATE; }
PreviewWorkerBody ThreadTexture::GetWorkerBody() const { return RunTextureBody; }

void ThreadTexture::Run(PreviewThreadState* record) { RunLoop(*record, TextureWork); }

// Thumbnail and preview are cloned because the record keeps its own, whereas the bake is handed
// over.
void ThreadTexture::StoreResult(BaseClass& object) {
  Texture* texture = Texture::FromObject(&object);
  DataContainer* group = object.GetAttributes();
  if (!texture || !group) return;
  const std::int32_t objectId = state->objectId;
  if (state->bake) {
    if (Bitmap* thumbnail = state->thumbnail ? state->thumbnail->Clone() : nullptr)
      group->SetBitmap(Texture::kThumbnailId, thumbnail);
    if (Bitmap* preview = state->preview ? state->preview->Clone() : nullptr)
      group->SetBitmap(Texture::kPreviewId, preview);
    group->SetBitmap(Texture::kImageBitmapId, state->bake);
    // Cleared because the texture's group now holds the bitmap; otherwise OnIdle would delete it.
    state->bake = nullptr;
  }
  // Runs without a bake as well, so a texture whose bake failed is not requested on each pass.
  if (StateOf(group, Texture::kBakeStateId) == 2) group->SetInt32(Texture::kBakeStateId, 3);
  texture->SetResourcesDirty(true);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, objectId);
  SendMessage(MESSAGE_UI_MANAGER_TEXTURES_UPDATE, objectId);
}

std::int32_t ThreadMaterial::GetServedClassId() const { return Material::kClassId; }
std::int32_t ThreadMaterial::GetUpdateStateId() const { return Material::kPreviewStateId; }
std::int32_t ThreadMaterial::GetManagerMessage() const { return MESSAGE_UI_MANAGER_MATERIALS_UPDATE; }
PreviewWorkerBody ThreadMaterial::GetWorkerBody() const { return RunMaterialBody; }

void ThreadMaterial::Run(PreviewThreadState* record) { RunLoop(*record, MaterialWork); }

void ThreadMaterial::StoreResult(BaseClass& object) {
  Material* material = Material::FromObject(&object);
  DataContainer* group = object.GetAttributes();
  if (!material || !group) return;
  const std::int32_t objectId = state->objectId;
  const struct {
    std::int32_t id;
    const Bitmap* image;
  } images[] = {{Material::kThumbnailId, state->thumbnail}, {Material::kPreviewId, state->preview}};
  // Each image is replaced on its own: if a clone cannot be made, the material keeps its previous
  // one.
  for (const auto& image : images) {
    Bitmap* copy = image.image ? image.image->Clone() : nullptr;
    if (copy) group->SetBitmap(image.id, copy);
  }
  // A state other than 2 means a newer change, which must stay visible to the next scan.
  if (StateOf(group, Material::kPreviewStateId) == 2) group->SetInt32(Material::kPreviewStateId, 3);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, objectId);
  SendMessage(MESSAGE_UI_MANAGER_MATERIALS_UPDATE, objectId);
}

// ---- environment thread --------------------------------------------------------------------

namespace {

void DeleteEnvironmentImages(EnvironmentThreadState& record) {
  delete record.previewImage;
  delete record.mapImage;
  delete record.stripImage;
  // The pointers are cleared because this function runs repeatedly on the same record.
  record.previewImage = nullptr;
  record.mapImage = nullptr;
  record.stripImage = nullptr;
}

void FreeEnvironmentRequest(EnvironmentThreadState& record) {
  // The copy is taken out of its library while the private document still exists, hence before the
  // document is deleted.
  if (record.environmentCopy) {
    if (ClassLibrary* library = record.privateDocument ? record.privateDocument->GetClassLibrary() : nullptr)
      library->RemoveObject(record.environmentCopy, nullptr);
  }
  record.environmentCopy = nullptr;
  delete record.privateDocument;
  record.privateDocument = nullptr;
  record.sourceDocument = nullptr;
  record.objectId = -1;
}

// A float image becomes its 8-bit copy; the original is deleted.
Bitmap* AsBytes(Bitmap* image) {
  // Null and images of other types pass through unchanged. If the conversion fails the result is
  // null and the float image is gone, which the caller's check for missing images picks up.
  if (!image || image->GetType() != RGBAFloat) return image;
  Bitmap* bytes = image->ConvertToRGBA8();
  delete image;
  return bytes;
}

// The preview of a map wider than 512: halved until it is at most 512 wide.
Bitmap* PreviewOfLargeMap(const Bitmap& map) {
  // The source is only borrowed at first and becomes the owned halved image later, so only the
  // halved pointer is ever deleted. A 2048 wide map goes through 1024 to 512 and is then resampled
  // to 360 x 180.
  const Bitmap* source = &map;
  Bitmap* halved = nullptr;
  while (source->GetWidth() > kMinimumMapWidth) {
    Bitmap* next = source->CreateHalfSize();
    // The previous step can go only now, since the next one was made from it.
    delete halved;
    halved = next;
    if (!halved) return nullptr;
    source = halved;
  }
  Bitmap* preview = source->Resample(kPreviewWidth, kPreviewHeight, true);
  delete halved;
  return preview;
}

// Times three phases: preparing the copy, computing its harmonics and baking its images. It never
// looks at the command word, and it reports ready even without a copy or images, so that OnIdle
// can always finish the request.
void EnvironmentWork(EnvironmentThreadState& record) {
  NodeEnvironment* copy = record.environmentCopy;
  Timer start, harmonics, sampling;
  start.Start();
  if (copy) copy->BeginSampling();
  start.Stop();
  harmonics.Start();
  if (copy) copy->ComputeHarmonics();
  harmonics.Stop();
  sampling.Start();
  DeleteEnvironmentImages(record);
  if (copy) {
    const SizeInt size = NodeEnvironment::GetLayoutSize(NodeEnvironment::kLatLong, record.sizeIndex);
    // A small map is not baked at its own size. For a 256 x 128 target, one 512 x 256 bake
    // supplies the preview, the map and the strip, each derived from the larger image.
    if (size.cx < kMinimumMapWidth) {
      Bitmap* large = copy->BakeLatLong(kMinimumMapWidth, kMinimumMapWidth / 2, true);
      if (large) {
        record.previewImage = large->Resample(kPreviewWidth, kPreviewHeight, true);
        record.mapImage = large->Resample(size.cx, size.cy, true);
        record.stripImage = copy->ConvertToLayout(large, NodeEnvironment::kVerticalStrip, record.sizeIndex, 0);
      }
      delete large;
    } else {
      record.mapImage = copy->BakeLatLong(size.cx, size.cy, true);
      if (record.mapImage) {
        // The strip is made before the map is converted to 8 bits below, so it is derived from the
        // map as baked.
        record.stripImage = copy->ConvertToLayout(record.mapImage, NodeEnvironment::kVerticalStrip, record.sizeIndex, 0);
        record.previewImage = size.cx == kMinimumMapWidth ? record.mapImage->Resample(kPreviewWidth, kPreviewHeight, true)
                                                          : PreviewOfLargeMap(*record.mapImage);
      }
    }
    // Only the preview and the map are converted; the strip keeps the type it was made in.
    record.previewImage = AsBytes(record.previewImage);
    record.mapImage = AsBytes(record.mapImage);
    if (!record.previewImage || !record.mapImage || !record.stripImage) {
      // Without all three the node keeps the images it has.
      DebugOutput(String(u" Environment Thread: no memory for the images of \"") + copy->GetName() + String(u"\"\n"),
                  false);
      // All or nothing: OnIdle tests mapImage alone and relies on the other two being present with
      // it.
      DeleteEnvironmentImages(record);
    }
    copy->EndSampling();
  }
  sampling.Stop();
  DebugOutput(String(u" --- Environment Update ---\n"), false);
  DebugOutput(String(u" Start:     ") + String::FromDouble(start.GetSeconds(), -1, 2) + String(u"\n"), false);
  DebugOutput(String(u" Harmonics: ") + String::FromDouble(harmonics.GetSeconds(), -1, 2) + String(u"\n"), false);
  DebugOutput(String(u" Sampling:  ") + String::FromDouble(sampling.GetSeconds(), -1, 2) + String(u"\n"), false);
  DebugOutput(String(u" --------------------------\n"), false);
  DebugOutput(String(u"\n"), false);
  record.status.store(kStatusReady, std::memory_order_release);
}

void FreeEnvironmentState(EnvironmentThreadState* record) {
  FreeEnvironmentRequest(*record);
  DeleteEnvironmentImages(*record);
  delete record;
}

}  // namespace

ThreadEnvironment::~ThreadEnvironment() {
  if (state) FreeEnvironmentState(state);
}

// Unlike the preview threads, no bitmaps are allocated up front; the worker creates them for each
// request.
void ThreadEnvironment::Start() {
  if (state) return;
  auto* record = new (std::nothrow) EnvironmentThreadState;
  if (!record) return;
  GuardedStart start{RunEnvironmentBody, record, "Environment Thread", u"Environment Thread"};
  HANDLE thread = CreateWorkerThread(GuardedMain, &start, -1);
  if (!thread) {
    DebugOutput(String(u" Environment Thread: the thread could not be started\n"), false);
    delete record;
    return;
  }
  CloseHandle(thread);
  state = record;
  // Waiting for an exited worker would never end.
  if (record->status.load(std::memory_order_acquire) == kStatusExited) return;
  record->command.store(kCommandStart, std::memory_order_release);
  WaitForAcknowledgement(*record);
}

void ThreadEnvironment::Stop() {
  if (!state) return;
  // While a request is pending the worker may be using the copy, so it is left in place and
  // removed by FreeEnvironmentState after the acknowledgement.
  if (state->environmentCopy && state->status.load(std::memory_order_acquire) != kStatusPending) {
    if (ClassLibrary* library = state->privateDocument ? state->privateDocument->GetClassLibrary() : nullptr)
      library->RemoveObject(state->environmentCopy, nullptr);
    // Cleared so that FreeEnvironmentRequest does not remove it a second time.
    state->environmentCopy = nullptr;
  }
  if (state->status.load(std::memory_order_acquire) != kStatusExited) {
    state->command.store(kCommandStop, std::memory_order_release);
    WaitForAcknowledgement(*state);
  }
  FreeEnvironmentState(state);
  state = nullptr;
}

void ThreadEnvironment::Run(EnvironmentThreadState* record) { RunLoop(*record, EnvironmentWork); }

void ThreadEnvironment::OnIdle() {
  if (!state) return;
  Document* current = Services().GetCurrentDocument();
  if (state->status.load(std::memory_order_acquire) == kStatusReady) {
    // Null when the document has changed or the node is gone; the result is then thrown away
    // below.
    NodeEnvironment* node =
        current == state->sourceDocument ? NodeEnvironment::FromObject(FindIn(current, state->objectId)) : nullptr;
    if (node) {
      const std::int32_t objectId = state->objectId;
      if (state->mapImage) {
        node->SetPreviewImage(state->previewImage);
        node->BeginImageUpdate();
        node->SetImage(state->mapImage);
        node->EndImageUpdate();
        node->SetStripImage(state->stripImage);
        // The node has taken over all three images, so the record must forget them before
        // DeleteEnvironmentImages runs.
        state->previewImage = nullptr;
        state->mapImage = nullptr;
        state->stripImage = nullptr;
      }
      // Read from the copy before FreeEnvironmentRequest disposes of it. The harmonics are passed
      // on even when the images could not be made.
      if (state->environmentCopy) node->SetHarmonics(state->environmentCopy->GetHarmonics());
      // A node whose state changed during the bake is left as it is and gets another update.
      if (node->GetUpdateState() == NodeEnvironment::kUpdating) node->SetUpdateState(NodeEnvironment::kUpToDate);
      node->InvalidateResources();
      SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
      SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, objectId);
      SendMessage(MESSAGE_UI_MANAGER_MATERIALS_UPDATE, -1);
    }
    DeleteEnvironmentImages(*state);
    FreeEnvironmentRequest(*state);
    state->status.store(kStatusFree, std::memory_order_release);
  }
  if (state->status.load(std::memory_order_acquire) != kStatusFree) return;
  ClassLibrary* library = current ? current->GetClassLibrary() : nullptr;
  if (!library) return;
  NodeEnvironment* next = nullptr;
  for (std::int32_t i = 0; i < library->GetObjectCount() && !next; ++i) {
    NodeEnvironment* node = NodeEnvironment::FromObject(library->GetObject(i));
    if (!node || node->GetUpdateState() == NodeEnvironment::kUpToDate) continue;
    // A probe uses no worker request: the scan goes on, so one pass can settle several probes and
    // still hand out one ordinary environment.
    if (node->GetClassId() == NodeEnvironmentProbe::kProbeClassId) {
      node->SetUpdateState(NodeEnvironment::kUpToDate);
      node->InvalidateResources();
      SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
      SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node->GetObjectId());
      SendMessage(MESSAGE_UI_MANAGER_MATERIALS_UPDATE, -1);
      continue;
    }
    next = node;
  }
  if (!next) return;
  // If creating the private document or the copy fails below, the node stays in the updating
  // state, which the next scan still counts as outdated.
  next->SetUpdateState(NodeEnvironment::kUpdating);
  SetBorder(next->GetPreviewImage(), kPendingRed);
  FreeEnvironmentRequest(*state);
  std::int32_t sizeIndex = next->GetMapSizeIndex();
  next->LimitMapSize(sizeIndex);
  // Only this one node is duplicated into an empty document, where the other two threads copy the
  // current document.
  Document* privateDocument = current->CreateEmpty(kEnvironmentDocumentKind);
  if (!privateDocument) return;
  NodeEnvironment* copy = NodeEnvironment::FromObject(next->Duplicate(privateDocument, nullptr, false));
  if (!copy) {
    delete privateDocument;
    return;
  }
  state->sourceDocument = current;
  state->privateDocument = privateDocument;
  state->environmentCopy = copy;
  state->objectId = next->GetObjectId();
  // The size travels in the record, so the worker need not ask the user's node for it.
  state->sizeIndex = sizeIndex;
  // The release store comes after all request fields, as the worker may start on them at once.
  state->status.store(kStatusPending, std::memory_order_release);
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, state->objectId);
  SendMessage(MESSAGE_UI_MANAGER_TEXTURES_UPDATE, state->objectId);
}

}  // namespace QEL
