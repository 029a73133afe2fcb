/*
 * Keeps a vertex cache as custom data in the modifier's own attributes and plays it onto a mesh.
 * Init stores an empty cache there, GetCache is the checked way back to it, and
 * DeformSurfacePoints overwrites the mesh's positions for the document's current frame before
 * renewing the normals. The five figures in the panel are copies worked out from the cache;
 * UpdateInfo refreshes them when a dialog is built.
 */
#include "library/nodes/modifiers/NodeModifierVertexCache.h"

#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/CustomDataVertexCache.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/gui/Dialog.h"
#include "library/nodes/modifiers/ModifierEvent.h"
#include "library/nodes/modifiers/VertexCachePlayback.h"

namespace QEL {

namespace {

constexpr std::int32_t kGroupCaption = 0x4A00;
constexpr std::int32_t kFramesSeparator = 0x4B00;
constexpr std::int32_t kPointsSeparator = 0x4B10;
constexpr std::int32_t kByteSizeEdit = 5;

// One flag for the whole program: the panels of all vertex cache modifiers get its address and so
// share their collapsed state.
std::uint8_t cacheGroupCollapsed = 0;

}  // namespace

BaseClass* NodeModifierVertexCache::New() { return new (std::nothrow) NodeModifierVertexCache; }

bool NodeModifierVertexCache::RegisterTemplate() {
  auto* cache = new (std::nothrow) AttributeTemplate(u"Vertex Cache", kClassId);
  if (!cache) return false;
  for (std::int32_t id : {kFirstFrameId, kLastFrameId, kFrameCountId, kPointCountId, kByteSizeId})
    cache->AddInt(id, 0, 0, 1000);
  ::QEL::RegisterTemplate(cache);
  return true;
}

// The qualified name is needed: inside the class, the member without parameters hides the free
// function that takes a class id.
AttributeTemplate* NodeModifierVertexCache::FindTemplate() { return ::QEL::FindTemplate(kClassId); }

NodeModifierVertexCache* NodeModifierVertexCache::Create(Document* document) {
  return static_cast<NodeModifierVertexCache*>(Node::CreateOfClass(document, kClassId));
}

String NodeModifierVertexCache::GetClassName() const { return u"NodeModifierVertexCache"; }
std::int32_t NodeModifierVertexCache::GetClassId() const { return kClassId; }
std::int32_t NodeModifierVertexCache::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeModifierVertexCache::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeModifierVertexCache::GetIconId() const { return 125; }

bool NodeModifierVertexCache::Init() {
  if (!InitModifier(kClassId, u"Vertex Cache")) return false;
  CustomData* cache = CustomDataVertexCache::Create();
  if (!cache) return false;
  // The container takes the cache over when this succeeds; on failure it still belongs to Init,
  // which has to delete it.
  if (!GetLevel3Attributes()->SetCustomData(kCacheDataId, cache)) {
    delete cache;
    return false;
  }
  return true;
}

CustomDataVertexCache* NodeModifierVertexCache::GetCache() const {
  const DataContainer* group = GetLevel3Attributes();
  CustomData* data = group ? group->GetCustomData(kCacheDataId) : nullptr;
  // The class id is compared first because static_cast would accept custom data of another class
  // unchecked.
  return data && data->GetClassId() == CustomDataVertexCache::kClassId ? static_cast<CustomDataVertexCache*>(data)
                                                                         : nullptr;
}

void NodeModifierVertexCache::UpdateInfo() {
  DataContainer* group = GetLevel3Attributes();
  if (!group) return;
  const CustomDataVertexCache* cache = GetCache();
  // Without a cache the default info is written, so figures of an earlier cache do not linger.
  const VertexCacheInfo info = cache ? ComputeVertexCacheInfo(*cache) : VertexCacheInfo{};
  group->SetInt32(kFirstFrameId, info.firstFrame);
  group->SetInt32(kLastFrameId, info.lastFrame);
  group->SetInt32(kFrameCountId, info.frameCount);
  group->SetInt32(kPointCountId, info.pointCount);
  group->SetInt32(kByteSizeId, info.byteSize);
}

void NodeModifierVertexCache::DeformSurfacePoints(Node* owner, CustomData*& geometry) {
  ModifierEvent event(u"NodeModifierVertexCache", owner);
  auto* mesh = static_cast<CustomDataSurfacePoly*>(geometry);
  SurfaceChannel* positions = mesh->GetChannel(0);
  const CustomDataVertexCache* cache = GetCache();
  Document* document = GetDocument();
  // Playback gets the channel's own array and its count, so it changes the mesh in place. With no
  // positions, cache or document the points stay as they came.
  if (positions && cache && document)
    PlayVertexCache(*cache, document->GetCurrentFrame(), positions->values.GetItems(), positions->values.GetCount());
  // The old normals belong to the positions before playback; they are recomputed even when nothing
  // was played.
  mesh->ComputeNormals(GetSmoothingAngle());
}

void NodeModifierVertexCache::SetTime(double time) {
  DataContainer* group = GetLevel3Attributes();
  // Marked before the base class handles the time, so that its work in this same change already
  // meets the stale mark.
  if (Data* slot = group ? group->Find(kCacheDataId) : nullptr) slot->MarkAnimationStale();
  NodeModifier::SetTime(time);
}

bool NodeModifierVertexCache::Draw(ControlView3D*) { return false; }
bool NodeModifierVertexCache::Pick(ControlView3D*, PickResult*, PickRequest*) { return false; }

Dialog* NodeModifierVertexCache::BuildDialog(Window* window, Control* parent) {
  // The import appends frames without touching the figures, so they are brought up to date before
  // the rows show them.
  UpdateInfo();
  auto* dialog = new (std::nothrow) Dialog(window);
  if (dialog) AddVertexCachePanel(*dialog, parent);
  return dialog;
}

void NodeModifierVertexCache::AddVertexCachePanel(Dialog& dialog, Control* parent) {
  dialog.SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kGroupCaption, Dialog::kGroupOuter, &cacheGroupCollapsed);
  for (std::int32_t id : {kFirstFrameId, kLastFrameId, kFrameCountId})
    dialog.AddEdit(group, id, Dialog::kEditPlain, 0, true, true);
  dialog.AddSeparator(group, kFramesSeparator);
  dialog.AddEdit(group, kPointCountId, Dialog::kEditPlain, 0, true, true);
  dialog.AddSeparator(group, kPointsSeparator);
  dialog.AddEdit(group, kByteSizeId, Dialog::kEditPlain, kByteSizeEdit, true, true);
}

}  // namespace QEL
