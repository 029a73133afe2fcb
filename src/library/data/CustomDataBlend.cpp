/*
 * Copies and streams a three-level tree: the payload owns channels, a channel owns targets, and a
 * target holds positions, a weight and a name. A call on the payload passes down through the
 * owning lists to the targets. Write and Read have to keep the same field order, because the
 * records carry no field tags.
 */
#include "library/data/CustomDataBlend.h"

#include <new>

namespace QEL {

bool BlendTarget::Write(MemoryStream& stream) const {
  bool ok = positions.Write(stream);
  // The write stands before the && so that it still runs after an earlier failure, while the
  // failure is kept in the result.
  ok = stream.WriteFloat64(fullWeight) && ok;
  return name.Write(stream) && ok;
}

bool BlendTarget::Read(MemoryStream& stream) {
  return positions.Read(stream) && stream.ReadFloat64(fullWeight) && name.Read(stream);
}

bool BlendTarget::CopyFrom(const BlendTarget& source) {
  fullWeight = source.fullWeight;
  return positions.CopyFrom(source.positions) && name.Assign(source.name);
}

bool BlendChannel::Write(MemoryStream& stream) const {
  const bool ok = targets.Write(stream);
  return name.Write(stream) && ok;
}

bool BlendChannel::Read(MemoryStream& stream) { return targets.Read(stream) && name.Read(stream); }

bool BlendChannel::CopyFrom(const BlendChannel& source) {
  return targets.CopyFrom(source.targets) && name.Assign(source.name);
}

CustomData* CustomDataBlend::Create() { return new (std::nothrow) CustomDataBlend; }

String CustomDataBlend::GetClassName() const { return u"CustomDataBlend"; }

bool CustomDataBlend::Write(MemoryStream& stream) const { return channels.Write(stream); }

bool CustomDataBlend::Read(MemoryStream& stream) { return channels.Read(stream); }

void CustomDataBlend::CopyFrom(const CustomData& source) {
  // The id match is what makes the downcast below valid.
  if (&source == this || source.GetClassId() != kClassId) return;
  channels.CopyFrom(static_cast<const CustomDataBlend&>(source).channels);
}

CustomData* CustomDataBlend::Clone() const {
  CustomData* copy = Create();
  if (copy) copy->CopyFrom(*this);
  return copy;
}

}  // namespace QEL
