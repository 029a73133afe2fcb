/*
 * Turns the deformers of an imported mesh into modifiers tagged onto the converted surface: blend
 * shapes, skins and the first vertex cache. Positions and skin influences are stored by the file's
 * control point index, so the surface must still have its vertices in that order. A skin takes two
 * passes: ConvertSkin leaves a record with the new modifier in the skin's user data, and
 * LinkSkinBones later uses that record to point the modifier at the joints, then deletes it. The
 * cache's Active property is shared state: while it is set the skins are left out, and it is
 * cleared when the cache cannot be opened.
 */
#include "application/exchange/fbx/ImportFBX.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "application/DocumentScene.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/CustomDataSkin.h"
#include "library/data/CustomDataVertexCache.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Link.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/modifiers/NodeModifierBlend.h"
#include "library/nodes/modifiers/NodeModifierSkin.h"
#include "library/nodes/modifiers/NodeModifierVertexCache.h"
#include "platform/fbx/FbxSdk.h"

namespace QEL {
namespace {

// Looks only at the channels already added to this one modifier, so of several channels with one
// name the first is kept, while another blend shape deformer of the mesh may use the name again.
bool HasChannelNamed(const CustomDataBlend& blend, const String& name) {
  const OwnedList<BlendChannel>& channels = blend.GetChannels();
  for (std::int32_t i = 0; i < channels.GetCount(); ++i) {
    if (channels[i] && channels[i]->name == name) return true;
  }
  return false;
}

// A shape that lists the points it moves leaves the others where the mesh has them, and a
// shape shorter than the mesh is completed from the mesh, so every point of the mesh gets a
// position and no index from the file reaches past either array.
std::vector<FbxVector4> ShapePoints(const FbxMesh& mesh, const FbxShape& shape) {
  const int count = mesh.GetControlPointsCount();
  const int shapeCount = shape.GetControlPointsCount();
  std::vector<FbxVector4> points(mesh.GetControlPoints(), mesh.GetControlPoints() + count);
  // Without an index list, shape point k belongs to mesh point k: for a mesh of 8 points and a
  // shape of 5, points 5 to 7 keep the mesh's positions.
  if (shape.mIndices.empty()) {
    for (int k = 0; k < count && k < shapeCount; ++k) points[static_cast<std::size_t>(k)] = shape.GetControlPoints()[k];
    return points;
  }
  // Entry i of the list names the mesh point that shape point i moves. With 4 mesh points and the
  // list 2, 9, point 2 takes shape point 0, the 9 is passed over, and points 0, 1 and 3 stay as in
  // the mesh.
  for (std::size_t i = 0; i < shape.mIndices.size() && i < static_cast<std::size_t>(shapeCount); ++i) {
    const int index = shape.mIndices[i];
    if (index >= 0 && index < count) points[static_cast<std::size_t>(index)] = shape.GetControlPoints()[i];
  }
  return points;
}

// Scales the offset alone and leaves rotation and scaling as they are, to match points that
// ToPoint has scaled: at scale 0.1 a translation of (10, 0, 5) becomes (1, 0, 0.5).
FbxAMatrix ScaleTranslation(const FbxAMatrix& matrix, double scale) {
  FbxAMatrix scaled = matrix;
  const FbxVector4 t = matrix.GetT();
  scaled.SetT(FbxVector4(t[0] * scale, t[1] * scale, t[2] * scale));
  return scaled;
}

// The skins of a mesh share one mode; a first skin without clusters hands the choice to the
// first cluster of any skin.
std::int32_t SkinningMode(const FbxMesh& mesh) {
  for (int s = 0; s < mesh.GetDeformerCount(FbxDeformer::eSkin); ++s) {
    const auto* skin = static_cast<const FbxSkin*>(mesh.GetDeformer(s, FbxDeformer::eSkin));
    if (skin->GetClusterCount() > 0) return static_cast<std::int32_t>(skin->GetCluster(0)->GetLinkMode());
  }
  return 0;
}

// Asks for index 0 only, so further vertex caches on the mesh are not converted. Both callers test
// the result for null.
FbxVertexCacheDeformer* FirstVertexCache(const FbxMesh& mesh) {
  return static_cast<FbxVertexCacheDeformer*>(mesh.GetDeformer(0, FbxDeformer::eVertexCache));
}

// An unreadable cache is switched off in the scene, so that a later build of the same parse
// converts the skin in its place.
bool OpenCache(FbxVertexCacheDeformer& deformer) {
  // After a true result the file is open and the caller has to close it. A missing cache, a format
  // other than the two named here and a failed open all give false.
  FbxCache* cache = deformer.GetCache();
  bool open = false;
  if (cache) {
    const FbxCache::EFileFormat format = cache->GetCacheFileFormat();
    // The format is changed before the file is opened; the test on the next line still uses the
    // value read before the change.
    if (format == FbxCache::eMaxPointCacheV2) cache->SetCacheFileFormat(FbxCache::eMayaCache);
    if (format == FbxCache::eMaxPointCacheV2 || format == FbxCache::eMayaCache) open = cache->OpenFileForRead();
  }
  if (!open) deformer.Active.Set(false);
  return open;
}

// A range from a damaged file can lie far beyond any frame number the document holds.
bool IsFrameNumber(double value) {
  // Must pass before a double is cast to int32, as that cast is undefined for NaN, infinity or a
  // value out of range. 2147483647 passes, 2147483648 does not.
  return std::isfinite(value) && std::fabs(value) <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

// A cache's frames times points beyond this would hold more memory than one import may take,
// so such a cache is refused before anything is made for it.
constexpr std::int64_t kMaxCachePositions = 16777216;

// Closes the cache at each way out of ConvertVertexCache once the file is open. It holds a
// reference, so the cache has to outlive it, and it cannot be copied because a copy would close
// the file a second time.
class CacheCloser {
 public:
  explicit CacheCloser(FbxCache& cache) : cache(cache) {}
  CacheCloser(const CacheCloser&) = delete;
  CacheCloser& operator=(const CacheCloser&) = delete;
  ~CacheCloser() { cache.CloseFile(); }

 private:
  FbxCache& cache;
};

}  // namespace

// Makes one modifier per blend shape deformer, one channel entry per distinct channel name and one
// target per shape of that channel. A new entry or target belongs to its list once Add succeeds;
// until then it is deleted here.
void ImportFBX::ConvertBlendShapes(Document* document, FbxMesh* mesh, NodeSurfacePolyEdit* target) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library || !mesh || !target) return;
  const int count = mesh->GetControlPointsCount();
  if (mesh->GetShapeCount() == 0 || count == 0) return;
  for (int b = 0; b < mesh->GetDeformerCount(FbxDeformer::eBlendShape); ++b) {
    auto* deformer = static_cast<FbxBlendShape*>(mesh->GetDeformer(b, FbxDeformer::eBlendShape));
    NodeModifierBlend* modifier = NodeModifierBlend::Create(document);
    if (!modifier) continue;
    library->AddObject(modifier, nullptr);
    Node::AddTag(target, modifier, nullptr);
    CustomDataBlend* blend = modifier->GetBlend();
    if (!blend) continue;
    for (int c = 0; c < deformer->GetBlendShapeChannelCount(); ++c) {
      FbxBlendShapeChannel* channel = deformer->GetBlendShapeChannel(c);
      const String name = FromUtf8(channel->GetName());
      if (HasChannelNamed(*blend, name)) continue;
      auto* entry = new (std::nothrow) BlendChannel;
      if (!entry) continue;
      entry->name = name;
      if (!blend->GetChannels().Add(entry)) {
        delete entry;
        continue;
      }
      // The modifier pairs channel data and channel settings by their place in its own list,
      // which a passed-over duplicate leaves behind the channel's index in the file.
      modifier->AddChannel(blend->GetChannels().GetCount() - 1, name, channel->DeformPercent.Get());
      // Shapes are looked up by the channel's index c in the file, not by its place in the
      // modifier's list, which falls behind c after a duplicate.
      for (int s = 0; s < channel->GetTargetShapeCount(); ++s) {
        const FbxShape* shape = mesh->GetShape(b, c, s);
        if (!shape) continue;
        auto* blendTarget = new (std::nothrow) BlendTarget;
        if (!blendTarget) continue;
        // The percentage at which this shape is fully reached. A channel with in-between shapes
        // has several, for example 50 and 100.
        blendTarget->fullWeight = channel->GetTargetShapeFullWeights()[s];
        blendTarget->name = FromUtf8(shape->GetName());
        blendTarget->positions.GetValues().Reserve(count);
        // ShapePoints returns exactly count absolute positions, not offsets, and ToPoint gives
        // them the same scale and mirroring as the surface's own vertices.
        for (const FbxVector4& point : ShapePoints(*mesh, *shape)) blendTarget->positions.Add(ToPoint(point));
        if (!entry->targets.Add(blendTarget)) delete blendTarget;
      }
    }
  }
}

// Makes one modifier per skin that has clusters. The joints themselves are not linked here, since
// their objects may not have been made yet; LinkSkinBones does that through the record.
void ImportFBX::ConvertSkin(Document* document, FbxMesh* mesh, NodeSurfacePolyEdit* target) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library || !mesh || !target) return;
  const FbxVertexCacheDeformer* cache = FirstVertexCache(*mesh);
  // Only the Active property is looked at, not whether the cache file can be read.
  if (cache && cache->Active.Get()) return;
  const int skins = mesh->GetDeformerCount(FbxDeformer::eSkin);
  int clusters = 0;
  // The clusters are summed over all skins first, so a mesh whose skins are all empty returns
  // before anything is made for it.
  for (int s = 0; s < skins; ++s) clusters += static_cast<FbxSkin*>(mesh->GetDeformer(s, FbxDeformer::eSkin))->GetClusterCount();
  if (clusters == 0) return;
  const std::int32_t mode = SkinningMode(*mesh);
  const Matrix geometry = ToMatrix(MirrorZ(GetGeometricMatrix(mesh->GetNode())));
  const int count = mesh->GetControlPointsCount();
  for (int s = 0; s < skins; ++s) {
    auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(s, FbxDeformer::eSkin));
    if (skin->GetClusterCount() == 0) continue;
    // A mesh shared by several nodes reaches its skins again; the record then names the
    // latest modifier instead of being lost.
    ImportFBXRecord* record = GetRecord(skin);
    if (!record) {
      record = new (std::nothrow) ImportFBXRecord;
      if (!record) continue;
      // Stored under the skin's unique id, the key under which LinkSkinBones clears it again.
      skin->SetUserDataPtr(skin->GetUniqueID(), record);
    }
    NodeModifierSkin* modifier = NodeModifierSkin::Create(document);
    if (!modifier) continue;
    library->AddObject(modifier, nullptr);
    Node::AddTag(target, modifier, nullptr);
    record->object = modifier;
    CustomDataSkin* data = modifier->GetSkin();
    if (!data) continue;
    data->SetMode(mode);
    data->GetTransform() = geometry;
    for (int i = 0; i < skin->GetClusterCount(); ++i) {
      FbxCluster* cluster = skin->GetCluster(i);
      // A cluster without a joint gives no bone, but i still advances. Of clusters 0, 1 and 2 with
      // no joint on 1, the bones carry joint 0 and 2, the same numbers LinkSkinBones uses as
      // places for its links.
      if (!cluster->GetLink()) continue;
      auto* bone = new (std::nothrow) SkinBone;
      if (!bone) continue;
      bone->joint = i;
      const int* indices = cluster->GetControlPointIndices();
      const double* weights = cluster->GetControlPointWeights();
      for (int j = 0; j < cluster->GetControlPointIndicesCount(); ++j) {
        // Indices come from the file; one outside the control points is dropped together with its
        // weight, and the remaining weights stay as the file gives them.
        if (indices[j] < 0 || indices[j] >= count) continue;
        bone->influences.Add(SkinInfluence{weights[j], indices[j]});
      }
      FbxAMatrix transform;
      FbxAMatrix link;
      FbxAMatrix associate;
      FbxAMatrix parent;
      cluster->GetTransformMatrix(transform);
      cluster->GetTransformLinkMatrix(link);
      cluster->GetTransformAssociateModelMatrix(associate);
      cluster->GetTransformParentMatrix(parent);
      bone->matrices[0] = ToMatrix(MirrorZ(ScaleTranslation(transform, scale)));
      // The joint's bind transform is stored inverted: with no rotation or scaling, an x
      // translation of 10 at scale 0.1 becomes 1 and then -1.
      bone->matrices[1] = ToMatrix(MirrorZ(ScaleTranslation(link, scale).Inverse()));
      bone->matrices[2] = ToMatrix(MirrorZ(associate));
      bone->matrices[3] = ToMatrix(MirrorZ(parent));
      bone->flag = cluster->IsTransformParentSet();
      if (!data->GetBones().Add(bone)) delete bone;
    }
  }
}

// Has to run after the joints have been converted, because a cluster's joint is found through the
// record its own conversion left. A joint without an object gets no link, and its place in the
// array is not filled.
void ImportFBX::LinkSkinBones(FbxMesh* mesh) {
  if (!mesh) return;
  for (int s = 0; s < mesh->GetDeformerCount(FbxDeformer::eSkin); ++s) {
    auto* skin = static_cast<FbxSkin*>(mesh->GetDeformer(s, FbxDeformer::eSkin));
    ImportFBXRecord* record = GetRecord(skin);
    if (!record) continue;
    BaseClass* object = record->object;
    // The record holds a base pointer, so the class id is checked before the cast to the skin
    // modifier.
    if (object && object->GetClassId() == NodeModifierSkin::kClassId) {
      auto* modifier = static_cast<NodeModifierSkin*>(object);
      const Node* owner = modifier->GetParent();
      DataContainer* group = modifier->GetLevel3Attributes();
      for (int j = 0; group && j < skin->GetClusterCount(); ++j) {
        const BaseClass* joint = GetRecordObject(skin->GetCluster(j)->GetLink());
        if (!joint) continue;
        Link* link = LinkNode::CreateForObject(owner ? owner->GetObjectId() : -1);
        // The array item is asked for only when the link exists. If there is no item the link
        // still belongs to this loop and is deleted; deleting a null link does nothing.
        Data* item = link ? group->GetOrAddArrayItem(NodeModifierSkin::kJointLinksId, j) : nullptr;
        if (!item) {
          delete link;
          continue;
        }
        item->SetLink(link);
        link->SetTarget(modifier->GetDocument(), joint->GetObjectId());
      }
    }
    // The record goes whether or not links were made, and the user data is cleared with it, so
    // that a second node sharing this mesh, or the next build, does not read freed memory.
    delete record;
    skin->SetUserDataPtr(skin->GetUniqueID(), nullptr);
  }
}

// Samples the cache at evenly spaced times and stores each sample as a frame of mirrored, scaled
// positions. The scene's end is raised only after the range and size checks have passed.
void ImportFBX::ConvertVertexCache(FbxNode* node, Node* target) {
  FbxMesh* mesh = node ? node->GetMesh() : nullptr;
  Document* document = target ? target->GetDocument() : nullptr;
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  FbxVertexCacheDeformer* deformer = mesh ? FirstVertexCache(*mesh) : nullptr;
  // OpenCache stands last because it opens a file and can clear Active; the short circuit keeps it
  // from running when the cache could not be converted anyway.
  if (!library || !deformer || !deformer->Active.Get() || !OpenCache(*deformer)) return;
  FbxCache& cache = *deformer->GetCache();
  const CacheCloser closer(cache);
  const int channel = cache.GetChannelIndex(deformer->Channel.Get().Buffer());
  if (channel < 0) return;
  FbxTime start;
  FbxTime stop;
  if (!cache.GetAnimationRange(channel, start, stop)) return;
  const double fps = GetFrameRate();
  // The plus one counts both ends: a range of 1 second at 30 frames per second gives 31 frames.
  const double span = std::trunc((stop - start).GetSecondDouble() * fps) + 1.0;
  const double last = std::trunc(stop.GetSecondDouble() * fps);
  const double first = std::trunc(start.GetSecondDouble() * fps);
  // first + span is checked too, since it bounds firstFrame + i in the loop below and keeps that
  // sum within int32.
  if (!IsFrameNumber(span) || !IsFrameNumber(last) || !IsFrameNumber(first) || !IsFrameNumber(first + span)) return;
  const auto frames = static_cast<std::int32_t>(span);
  // A single frame holds no motion, and frames - 1 is the divisor of the step below. A stop well
  // before the start also ends here with a count of 0 or less.
  if (frames <= 1) return;
  // Every frame holds a position for each point; a frame is counted even for a mesh without
  // points, as the reads and records of a frame cost time of their own.
  const int count = mesh->GetControlPointsCount();
  // Multiplied in 64 bits, as the product can exceed int32. 1000 frames of 20000 points make
  // 20000000 positions and are refused; 1000 frames of 10000 points pass.
  if (static_cast<std::int64_t>(frames) * std::max(count, 1) > kMaxCachePositions) {
    AddMessage(String(u"ERROR: The vertex cache of ") + String::FromIntDefault(frames) + u" frames for " +
               String::FromIntDefault(count) + u" points is too large to import (limit 16777216 positions).");
    return;
  }
  const auto end = static_cast<std::int32_t>(last);
  DataContainer* settings = document->GetAttributes();
  if (settings) {
    // The two ends are only ever raised, each by itself: with a last frame of 120, an end of 90
    // becomes 120 and an end of 200 stays.
    if (settings->GetInt32(DocumentScene::kSceneEndId) < end) settings->SetInt32(DocumentScene::kSceneEndId, end);
    if (settings->GetInt32(DocumentScene::kPlayEndId) < end) settings->SetInt32(DocumentScene::kPlayEndId, end);
  }
  NodeModifierVertexCache* modifier = NodeModifierVertexCache::Create(document);
  if (!modifier) return;
  library->AddObject(modifier, nullptr);
  Node::AddTag(target, modifier, nullptr);
  CustomDataVertexCache* data = modifier->GetCache();
  if (!data) return;
  // In whole ticks. 31 frames over 1 second give 46186158000 / 30 = 1539538600, so the last sample
  // falls on the stop time.
  const FbxLongLong step = (stop - start).Get() / (frames - 1);
  const auto firstFrame = static_cast<std::int32_t>(first);
  std::vector<double> buffer(static_cast<std::size_t>(count) * 3);
  std::int64_t nonFinite = 0;
  for (std::int32_t i = 0; i < frames; ++i) {
    FbxTime time(start.Get() + i * step);
    // A frame that cannot be read is left out. The others are numbered from i, so they keep their
    // own frame numbers instead of moving up.
    if (!cache.Read(channel, time, buffer.data(), static_cast<unsigned int>(count))) continue;
    for (double& value : buffer) {
      // Replaced before ToPoint does arithmetic on it. Numbers are counted, not points: a point
      // with two bad coordinates counts twice.
      if (!std::isfinite(value)) {
        value = 0.0;
        ++nonFinite;
      }
    }
    auto* frame = new (std::nothrow) VertexCacheFrame;
    if (!frame) continue;
    frame->frame = firstFrame + i;
    frame->positions.GetValues().Reserve(count);
    for (int k = 0; k < count; ++k) {
      // The buffer holds x, y, z in turn, so point 5 is read from places 15, 16 and 17.
      const std::size_t at = static_cast<std::size_t>(k) * 3;
      frame->positions.Add(ToPoint(FbxVector4(buffer[at], buffer[at + 1], buffer[at + 2])));
    }
    if (!data->GetFrames().Add(frame)) delete frame;
  }
  // One line for the whole cache. The size limit keeps the count to at most 3 * 16777216 =
  // 50331648, so the cast to int32 loses nothing.
  if (nonFinite > 0) {
    AddMessage(String(u" - ") + String::FromIntDefault(static_cast<std::int32_t>(nonFinite)) +
               u" numbers of the vertex cache are not finite and were read as 0");
  }
}

}  // namespace QEL
