/*
 * Turns a private copy of a scene into a packed player file on a worker thread. Start makes the
 * copy, fills a command record and hands it to the thread, whose loop in Run polls the command
 * word and calls ExportHoloLens. That takes the copy through the stages of PlayerExport:
 * animations, lights, environments, materials, textures, then saving. The command word is read
 * again between stages, so a new command ends an export early. The record outlives the thread,
 * because Release waits for the thread to end before deleting it.
 */
#include "application/exchange/HoloLensExport.h"

#include <algorithm>
#include <new>

#include "application/DocumentCommands.h"
#include "application/DocumentScene.h"
#include "application/exchange/ObjectList.h"
#include "library/core/Array.h"
#include "library/core/CrashHandler.h"
#include "library/core/File.h"
#include "library/core/MemoryStream.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/image/Bitmap.h"
#include "library/image/TextureOperations.h"
#include "library/image/texture/ImageSet.h"
#include "library/nodes/Node.h"
#include "library/nodes/NodeGroup.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/shading/MaterialUniversal.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/Texture.h"
#include "library/shading/TextureBitmap.h"
#include "platform/win32/Exceptions.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

constexpr const char16_t* kThreadName = u"HoloLens Export Thread";
// An idle thread looks at the command word once per pause, so it can take about this long to
// notice a command.
constexpr DWORD kIdleMilliseconds = 20;
constexpr DWORD kStopDelayMilliseconds = 100;
// 0x20000 is 131072, the 128K of the messages. The comparison is strict, so exactly 131072 gives
// no warning.
constexpr std::int32_t kWarningCount = 0x20000;
constexpr std::int32_t kModifierFamily = 0x1800;
constexpr std::int32_t kBitmapTextureFamily = 0x2010;
// Leaves out the low four bits, so class ids 0x2010 to 0x201F all count as bitmap textures.
constexpr std::int32_t kBitmapTextureMask = 0xFFF0;
constexpr std::int32_t kMaterialUniversalClassId = 0x3010;
constexpr std::int32_t kFamilyMask = 0xFF00;
constexpr std::int32_t kPlanarSamplesMaximum = 3;
constexpr std::int32_t kFilterMaximum = 4;

// Lives for one export and holds the copy, the options, the window and the command word by
// reference, so all four must outlive it. The lists divide the copy's objects by class id under
// the mask 0xF000, and the stages then walk these lists instead of the node tree.
class PlayerExport {
 public:
  PlayerExport(DocumentScene& copy, const HoloLensExportOptions& options, HoloLensExportReceiver& window,
               const std::atomic<std::int32_t>& command)
      : copy(copy),
        options(options),
        window(window),
        command(command),
        nodes(copy.GetClassLibrary(), 0x1000, 0xF000),
        materials(copy.GetClassLibrary(), 0x3000, 0xF000),
        textures(copy.GetClassLibrary(), 0x2000, 0xF000) {}

  // The adjusting stages change the copy in place and report no failure, so only an abort or Save
  // can make the result false. The last check stands before Save: a command that arrives while the
  // file is being written no longer stops it.
  bool Run() {
    window.AddLogLine(String(u" * Exporting file: ") + options.path);
    window.AddLogLine(u" ");
    window.SetProgress(0.0);
    // Both limits only add a line to the log; the export goes on.
    if (options.polygonCount > kWarningCount) {
      window.AddLogLine(u" - WARNING: The poly count is greater than 128K which could prevent the scene from loading.");
    }
    if (options.vertexCount > kWarningCount) {
      window.AddLogLine(
          u" - WARNING: The vertex count is greater than 128K which could prevent the scene from loading.");
    }
    Stage(u"Adjusting animations...", 0.1);
    AdjustAnimations();
    if (IsAborted()) return Abort();
    Stage(u"Adjusting lights...", 0.2);
    AdjustLights();
    if (IsAborted()) return Abort();
    Stage(u"Adjusting environments...", 0.3);
    AdjustEnvironments();
    if (IsAborted()) return Abort();
    Stage(u"Adjusting materials...", 0.4);
    AdjustMaterials();
    if (IsAborted()) return Abort();
    Stage(u"Converting textures...", 0.5);
    ConvertTextures();
    if (IsAborted()) return Abort();
    return Save();
  }

 private:
  // The thread clears the word before it starts an export, so any other value here is a new
  // command. It is only read, not cleared, so that the loop in Run finds it afterwards and carries
  // it out.
  bool IsAborted() const { return command.load() != HoloLensExportCommand::kNone; }

  bool Abort() {
    window.AddLogLine(String::CreateEmpty());
    window.AddLogLine(u"The export has been aborted.");
    return false;
  }

  void Stage(const char16_t* line, double progress) {
    window.AddLogLine(line);
    window.SetProgress(progress);
  }

  static void ClearKeys(DataContainer* container) {
    // Accepts null, so callers can pass on a container the object may not have.
    if (container) container->ClearKeys();
  }

  // Every class level of the object.
  static void ClearAllKeys(BaseClass* object) { ClearKeys(object->GetAttributeTree()); }

  void AdjustAnimations() {
    for (std::int32_t i = 0; i < nodes.GetCount(); ++i) {
      Node* node = Node::FromObject(nodes.Get(i));
      if (!node) continue;
      // Only the transform container is cleared here; keys in the node's other containers stay.
      if (!options.keepNodeAnimation) ClearKeys(node->GetXFormAttributes());
      // Modifiers are part of the node list, told apart by class ids 0x1800 to 0x18FF. All their
      // levels are cleared, not just the transform.
      if (!options.keepModifierAnimation && node->IsClassId(kModifierFamily, kFamilyMask)) ClearAllKeys(node);
    }
    if (!options.keepMaterialAnimation) {
      for (std::int32_t i = 0; i < materials.GetCount(); ++i) ClearAllKeys(materials.Get(i));
    }
    if (!options.keepTextureAnimation) {
      for (std::int32_t i = 0; i < textures.GetCount(); ++i) ClearAllKeys(textures.Get(i));
    }
  }

  void AdjustLights() {
    for (std::int32_t i = 0; i < nodes.GetCount(); ++i) {
      BaseClass* node = nodes.Get(i);
      // The light's settings sit in its second attribute level. Other nodes give null here and are
      // skipped.
      DataContainer* light = node->IsClassId(NodeLight::kClassId, kFamilyMask) ? node->GetLevel2Attributes() : nullptr;
      if (!light) continue;
      // The modes go from the strongest cut to the weakest: 0 turns shadows off, 1 keeps them but
      // sets the filter type to 0, 2 keeps the filter and caps its two sizes at 4. Any other mode
      // leaves the light as it is.
      switch (options.lightsMode) {
        case 0:
          light->SetBool(NodeLight::kEnableShadowsId, false);
          break;
        case 1:
          if (light->GetInt32(NodeLight::kFilterTypeId) != 0) light->SetInt32(NodeLight::kFilterTypeId, 0);
          break;
        case 2:
          for (std::int32_t id : {NodeLight::kFilterSearchId, NodeLight::kFilterSamplesId}) {
            if (light->GetInt32(id) > kFilterMaximum) light->SetInt32(id, kFilterMaximum);
          }
          break;
        default:
          break;
      }
    }
  }

  void AdjustEnvironments() {
    for (std::int32_t i = 0; i < nodes.GetCount(); ++i) {
      BaseClass* node = nodes.Get(i);
      if (!node->IsClassId(NodeEnvironment::kClassId, kFamilyMask)) continue;
      DataContainer* maps = node->GetLevel2Attributes();
      // Mode 0 keeps the environment node in the file but hides it in both editor and renderer.
      // The other modes leave its visibility alone and mark its image persistent.
      if (options.environmentMode == 0) {
        if (DataContainer* first = node->GetAttributes()) {
          first->SetBool(Node::kVisibleEditorId, false);
          first->SetBool(Node::kVisibleRendererId, false);
        }
      } else if (maps) {
        maps->SetPersistent(NodeEnvironment::kImageId, true);
      }
      // Depends on the materials mode, not the environment mode, so the strip is marked even for
      // an environment that was just hidden.
      if (options.materialsMode != 0 && maps) maps->SetPersistent(NodeEnvironment::kStripId, true);
    }
  }

  void AdjustMaterials() {
    for (std::int32_t i = 0; i < materials.GetCount(); ++i) {
      BaseClass* material = materials.Get(i);
      DataContainer* values =
          material->IsClassId(kMaterialUniversalClassId, 0xFFFF) ? material->GetLevel2Attributes() : nullptr;
      if (!values) continue;
      const bool planar = values->GetBool(MaterialUniversal::kPlanarEnableId);
      // Mode 0 switches reflectance off for planar and environment reflections, mode 1 only for
      // planar ones, and mode 2 keeps it on. Modes 1 and 2 also cap the planar samples at 3.
      switch (options.materialsMode) {
        case 0:
          if (planar || values->GetBool(MaterialUniversal::kReflectanceEnvironmentEnableId)) {
            values->SetBool(MaterialUniversal::kReflectanceSwitchId, false);
          }
          break;
        case 1:
          if (planar) values->SetBool(MaterialUniversal::kReflectanceSwitchId, false);
          LimitPlanarSamples(*values);
          break;
        case 2:
          LimitPlanarSamples(*values);
          break;
        default:
          break;
      }
    }
  }

  static void LimitPlanarSamples(DataContainer& values) {
    // Lowers only: a value of 2 stays 2, while 8 becomes 3.
    if (values.GetInt32(MaterialUniversal::kPlanarSamplesId) > kPlanarSamplesMaximum) {
      values.SetInt32(MaterialUniversal::kPlanarSamplesId, kPlanarSamplesMaximum);
    }
  }

  void ConvertTextures() {
    const std::int32_t count = textures.GetCount();
    const std::int32_t limit = options.GetSizeLimit();
    for (std::int32_t k = 0; k < count; ++k) {
      BaseClass* object = textures.Get(k);
      if (object->IsClassId(kBitmapTextureFamily, kBitmapTextureMask)) ConvertTexture(object, limit);
      // Textures fill the second half of the bar: with four of them the steps are 0.5, 0.625, 0.75
      // and 0.875. With none the loop is not entered, so there is no division by zero.
      window.SetProgress(0.5 + 0.5 * k / count);
    }
  }

  // Pixels come from the loaded source image, while the size bound comes from the image already
  // baked into the texture, if there is one. The result replaces that baked image. Without a
  // source, or when the conversion fails, the texture keeps what it had.
  void ConvertTexture(BaseClass* object, std::int32_t limit) {
    DataContainer* first = object->GetAttributes();
    const DataContainer* sources = object->GetLevel2Attributes();
    const Bitmap* source = sources ? sources->GetBitmap(TextureBitmap::kLoadedImageId) : nullptr;
    if (!first || !source) return;
    const Bitmap* baked = first->GetBitmap(Texture::kImageBitmapId);
    const Bitmap& reference = baked ? *baked : *source;
    Bitmap* converted = ConvertPlayerTexture(*source, reference.GetWidth(), reference.GetHeight(), limit,
                                             options.generateMipMaps, options.compressTextures);
    if (!converted) return;
    first->SetBitmap(Texture::kImageBitmapId, converted);
    first->SetPersistent(Texture::kImageBitmapId, true);
  }

  // Moves the root's children under one new group, then writes the document to memory and from
  // there to the packed file. Each failure is logged and gives false.
  bool Save() {
    if (DataContainer* attributes = copy.GetAttributes()) {
      attributes->SetInt32(DocumentScene::kExportValueId, options.cameraId);
    }
    Node* root = Node::FromObject(copy.GetRootNode());
    Node* group = root ? NodeGroup::Create(&copy) : nullptr;
    if (!group) {
      window.AddLogLine(u"Failed to save the document...");
      return false;
    }
    group->SetName(u"Quellum");
    copy.GetClassLibrary()->AddObject(group, nullptr);
    Node::AddChild(root, group, nullptr);
    // The index advances only past children that stay. Detaching child i moves the next one into
    // its place, so with A, tag, B the index stays at 0 for A, steps over the tag to 1, and finds
    // B there.
    for (std::int32_t i = 0; i < root->GetChildCount();) {
      Node* child = root->GetChild(i);
      // The new group is itself a child of the root and must not be moved into itself. Tags stay
      // on the root because they belong to it.
      if (!child || child == group || child->IsTag() || child->IsRoot()) {
        ++i;
        continue;
      }
      root->DetachChild(i, nullptr);
      Node::AddChild(group, child, nullptr);
    }
    copy.GetClassLibrary()->SetOrderDirty();
    copy.GetClassLibrary()->Update();
    copy.SetModified(false);
    // Writing to memory first means that a document that cannot be written leaves the target path
    // untouched.
    MemoryStream stream;
    if (!copy.Write(stream)) {
      window.AddLogLine(u"Failed to save the document...");
      return false;
    }
    if (!WritePackedFile(options.path, &stream, kSceneMagic)) {
      window.AddLogLine(u"Failed to save the scene file...");
      return false;
    }
    window.AddLogLine(u" ");
    window.AddLogLine(u"The scene has been successfully exported.");
    return true;
  }

  DocumentScene& copy;
  const HoloLensExportOptions& options;
  HoloLensExportReceiver& window;
  const std::atomic<std::int32_t>& command;
  ObjectList nodes;
  ObjectList materials;
  ObjectList textures;
};

// Pixels as the texture library takes them: a type-7 bitmap from its DDS payload, whose
// own pixels may be only a placeholder.
ImageSet* SourceImage(const Bitmap& source, ImageMetadata& metadata) {
  // The payload is decompressed so that later steps work on plain pixels. A bitmap of this type
  // without a payload matches neither test and gives null.
  if (source.GetType() == RGBA8DDS && source.GetDDS()) {
    return ImageSetDecompress(ImageSetFromDds(*source.GetDDS(), metadata), &metadata);
  }
  if (source.GetType() == RGBA8) return ImageSetFromBitmap(source, metadata);
  return nullptr;
}

// Accepts null, which is what remains after a conversion step has failed.
void Discard(ImageSet* set) {
  if (!set) return;
  set->Release();
  delete set;
}

void RunBody(void* record) { ThreadExportHoloLens::Run(static_cast<HoloLensExportCommand*>(record)); }

void ThreadMain(void* record) {
  // From here the thread runs Run under the crash filter. An ending that skips the last lines of
  // Run leaves the command word set, which is why waiters also test the thread handle.
  SetThreadName(GetCurrentThreadId(), "HoloLens Export Thread");
  RunGuarded(RunBody, record, CrashFilter, const_cast<char16_t*>(kThreadName));
}

// A timeout of zero only asks for the state and does not block.
bool HasEnded(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

// Spins until the thread has cleared the command word, or has ended without doing so.
void AwaitAcknowledgement(HoloLensExportCommand* record, HANDLE thread) {
  while (record->command.load() != HoloLensExportCommand::kNone && !HasEnded(thread)) Sleep(1);
}

}  // namespace

std::int32_t HoloLensExportOptions::GetSizeLimit() const {
  // The default size 4 gives 64 << 4 = 1024. The range check also keeps the shift from being
  // negative or too large.
  return textureSize >= 0 && textureSize <= 5 ? 64 << textureSize : 4096;
}

bool ExportHoloLens(DocumentScene& copy, const HoloLensExportOptions& options, HoloLensExportReceiver& window,
                    const std::atomic<std::int32_t>& command) {
  // The exporter is a temporary, so its lists are gone before the window hears that the export is
  // over. The window is told in every case: written, failed or aborted.
  const bool written = PlayerExport(copy, options, window, command).Run();
  window.SetProgress(0.0);
  window.OnExportFinished();
  return written;
}

Bitmap* ConvertPlayerTexture(const Bitmap& source, std::int32_t referenceWidth, std::int32_t referenceHeight,
                             std::int32_t sizeLimit, bool mipMaps, bool compress) {
  ImageMetadata metadata;
  ImageSet* set = ImageSetConvert(SourceImage(source, metadata), &metadata, DXGI_FORMAT_R8G8B8A8_UNORM);
  if (!set) return nullptr;
  // Sizes are taken from the converted image, since the bitmap's own may belong to a placeholder.
  const auto width = static_cast<std::int32_t>(metadata.width), height = static_cast<std::int32_t>(metadata.height);
  const std::int32_t limitWidth = std::min(sizeLimit, referenceWidth);
  const std::int32_t limitHeight = std::min(sizeLimit, referenceHeight);
  // With a limit of 1024, a 4096 x 512 image with a reference of the same size becomes 1024 x 512.
  // Proportions are not kept, and nothing is enlarged.
  if (width > limitWidth || height > limitHeight) {
    set = ImageSetResize(set, &metadata, std::min(width, limitWidth), std::min(height, limitHeight));
  }
  // The order matters: the mip chain is made from the final size, and compression comes last
  // because the earlier steps work on uncompressed pixels. A step that fails gives null, which
  // skips the rest.
  if (set && mipMaps) set = ImageSetGenerateMipMaps(set, &metadata);
  if (set && compress) set = ImageSetCompressBC7(set, &metadata);
  Bitmap* bitmap = set ? ImageSetToBitmap(set, &metadata) : nullptr;
  Discard(set);
  return bitmap;
}

ThreadExportHoloLens::~ThreadExportHoloLens() { Stop(); }

bool ThreadExportHoloLens::Start(HoloLensExportReceiver* window, const HoloLensExportOptions& options,
                                 const DocumentScene& document, String* error) {
  // Comes before every check, so an earlier export is ended even if this start is then refused.
  Stop();
  auto refuse = [error](const char16_t* reason) {
    if (error) *error = reason;
    return false;
  };
  if (!window) return refuse(u"There is no window to report to.");
  auto* started = new (std::nothrow) HoloLensExportCommand;
  if (!started) return refuse(u"The export could not be prepared.");
  // Copied on the calling thread before the worker exists, so later edits of the document do not
  // reach the export.
  started->document = document.CreateCopy(DocumentScene::kHoloLensExport, false);
  if (!started->document) {
    delete started;
    return refuse(u"The document could not be copied.");
  }
  started->options = options;
  started->window = window;
  thread = starter(ThreadMain, started, -1);
  if (!thread) {
    // Normally the thread deletes the document, but it never ran, so both must be freed here.
    delete started->document;
    delete started;
    return refuse(u"The export thread could not be started.");
  }
  record = started;
  // The record starts with the hello command, so the first wait proves that the loop is running.
  // Only then is the export command stored, and the second wait ends once the thread has taken it,
  // not when the export is done.
  AwaitAcknowledgement(record, thread);
  if (record->status.load() != HoloLensExportCommand::kQuitted) {
    record->command.store(HoloLensExportCommand::kExport);
    AwaitAcknowledgement(record, thread);
  }
  return true;
}

void ThreadExportHoloLens::Stop() {
  if (!record) return;
  // The thread may still be writing the lines of its ending into the window.
  Sleep(kStopDelayMilliseconds);
  if (record->status.load() != HoloLensExportCommand::kQuitted) {
    record->command.store(HoloLensExportCommand::kQuit);
    // The loop clears the quit command only after it has deleted the document, so this wait covers
    // an export still on its way to its next check.
    AwaitAcknowledgement(record, thread);
  }
  Release();
}

void ThreadExportHoloLens::Release() {
  // The thread touches the record up to its last step, so the record may be deleted only after the
  // thread has ended.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  thread = nullptr;
  delete record;
  record = nullptr;
}

std::int32_t ThreadExportHoloLens::GetStatus() const {
  // An object that was never started, or was stopped, reads as quitted.
  return record ? record->status.load() : static_cast<std::int32_t>(HoloLensExportCommand::kQuitted);
}

void ThreadExportHoloLens::Run(HoloLensExportCommand* record) {
  DocumentScene* copy = record->document;
  for (bool running = true; running;) {
    switch (record->command.load()) {
      case HoloLensExportCommand::kNone:
        record->status.store(HoloLensExportCommand::kIdle);
        Sleep(kIdleMilliseconds);
        break;
      case HoloLensExportCommand::kHello:
        record->command.store(HoloLensExportCommand::kNone);
        record->status.store(HoloLensExportCommand::kIdle);
        Sleep(kIdleMilliseconds);
        break;
      case HoloLensExportCommand::kQuit:
        running = false;
        break;
      case HoloLensExportCommand::kExport:
        // Cleared before the export begins: this frees the waiting Start, and from now on any
        // value in the word means abort.
        record->command.store(HoloLensExportCommand::kNone);
        record->status.store(HoloLensExportCommand::kExporting);
        ExportHoloLens(*copy, record->options, *record->window, record->command);
        break;
      default:
        break;
    }
  }
  delete copy;
  record->document = nullptr;
  // The command word is cleared last because waiters wake on it; by then the document is gone and
  // the status is final.
  record->status.store(HoloLensExportCommand::kQuitted);
  record->command.store(HoloLensExportCommand::kNone);
}

}  // namespace QEL
