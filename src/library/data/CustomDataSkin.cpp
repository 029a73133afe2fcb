/*
 * Stores skin data as a list of bones, each with a joint, influences, four matrices and a flag,
 * and moves it to and from a MemoryStream. Write and Read must take the fields in the same order
 * at each level. The writers carry on after a failure and report it at the end; the readers stop
 * at the first one, with earlier fields already overwritten.
 */
#include "library/data/CustomDataSkin.h"

#include <new>

namespace QEL {

bool SkinInfluence::Write(MemoryStream& stream) const {
  bool ok = stream.WriteFloat64(weight);
  ok = stream.WriteInt32(vertex) && ok;
  return stream.WriteInt32(0) && ok;
}

bool SkinInfluence::Read(MemoryStream& stream) {
  std::int32_t padding = 0;
  return stream.ReadFloat64(weight) && stream.ReadInt32(vertex) && stream.ReadInt32(padding);
}

bool SkinBone::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(joint);
  ok = influences.Write(stream) && ok;
  for (const Matrix& matrix : matrices) ok = matrix.Write(stream) && ok;
  return stream.WriteBool(flag) && ok;
}

bool SkinBone::Read(MemoryStream& stream) {
  if (!stream.ReadInt32(joint) || !influences.Read(stream)) return false;
  for (Matrix& matrix : matrices) {
    if (!matrix.Read(stream)) return false;
  }
  return stream.ReadBool(flag);
}

bool SkinBone::CopyFrom(const SkinBone& source) {
  joint = source.joint;
  for (int i = 0; i < 4; ++i) matrices[i] = source.matrices[i];
  flag = source.flag;
  return influences.CopyFrom(source.influences);
}

CustomData* CustomDataSkin::Create() { return new (std::nothrow) CustomDataSkin; }

String CustomDataSkin::GetClassName() const { return u"CustomDataSkin"; }

bool CustomDataSkin::Write(MemoryStream& stream) const {
  bool ok = stream.WriteInt32(mode);
  ok = transform.Write(stream) && ok;
  return bones.Write(stream) && ok;
}

bool CustomDataSkin::Read(MemoryStream& stream) {
  return stream.ReadInt32(mode) && transform.Read(stream) && bones.Read(stream);
}

void CustomDataSkin::CopyFrom(const CustomData& source) {
  // Without the self check, Clear below would empty the source before it is copied.
  if (&source == this || source.GetClassId() != kClassId) return;
  const auto& other = static_cast<const CustomDataSkin&>(source);
  mode = other.mode;
  transform = other.transform;
  bones.Clear();
  for (std::int32_t i = 0; i < other.bones.GetCount(); ++i) {
    if (!other.bones[i]) continue;
    auto* bone = new (std::nothrow) SkinBone;
    // A bone the list has not accepted still belongs to this function, hence the delete, which
    // does nothing for null. Bones copied so far stay, so the result can be partial.
    if (!bone || !bone->CopyFrom(*other.bones[i]) || !bones.Add(bone)) {
      delete bone;
      return;
    }
  }
}

CustomData* CustomDataSkin::Clone() const {
  CustomData* copy = Create();
  if (copy) copy->CopyFrom(*this);
  return copy;
}

}  // namespace QEL
