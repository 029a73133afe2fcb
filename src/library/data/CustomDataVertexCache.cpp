/*
 * Keeps one set of vertex positions per frame number, and streams, copies and searches that list.
 * The guard in CopyFrom makes its cast valid, since only a source with the same class id gets
 * through.
 */
#include "library/data/CustomDataVertexCache.h"

#include <new>

namespace QEL {

bool VertexCacheFrame::Write(MemoryStream& stream) const {
  const bool ok = stream.WriteInt32(frame);
  return positions.Write(stream) && ok;
}

bool VertexCacheFrame::Read(MemoryStream& stream) { return stream.ReadInt32(frame) && positions.Read(stream); }

// Only the copy of the positions can report failure, and by then the frame number has already been
// replaced.
bool VertexCacheFrame::CopyFrom(const VertexCacheFrame& source) {
  frame = source.frame;
  return positions.CopyFrom(source.positions);
}

CustomData* CustomDataVertexCache::Create() { return new (std::nothrow) CustomDataVertexCache; }

String CustomDataVertexCache::GetClassName() const { return u"CustomDataVertexCache"; }

bool CustomDataVertexCache::Write(MemoryStream& stream) const { return frames.Write(stream); }

bool CustomDataVertexCache::Read(MemoryStream& stream) { return frames.Read(stream); }

void CustomDataVertexCache::CopyFrom(const CustomData& source) {
  if (&source == this || source.GetClassId() != kClassId) return;
  frames.CopyFrom(static_cast<const CustomDataVertexCache&>(source).frames);
}

CustomData* CustomDataVertexCache::Clone() const {
  CustomData* copy = Create();
  if (copy) copy->CopyFrom(*this);
  return copy;
}

// A linear search that skips empty slots, so a list of nothing but empty slots counts as animated
// yet has no key.
bool CustomDataVertexCache::HasKeyAt(std::int32_t frame) const {
  for (std::int32_t i = 0; i < frames.GetCount(); ++i) {
    if (frames[i] && frames[i]->frame == frame) return true;
  }
  return false;
}

}  // namespace QEL
