#pragma once
// The bones and vertex weights of the skin modifier, as the import delivers them.
#include <cstdint>

#include "library/core/Matrix.h"
#include "library/data/CustomData.h"
#include "library/data/CustomDataLists.h"

namespace QEL {

// 16 bytes: weight, vertex index, 4 zero bytes.
struct SkinInfluence {
  double weight = 0.0;
  std::int32_t vertex = 0;

  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
};

struct SkinBone {
  // The joint of the skin modifier that drives this bone.
  std::int32_t joint = -1;
  RecordArray<SkinInfluence, 16> influences;
  Matrix matrices[4] = {Matrix::Identity(), Matrix::Identity(), Matrix::Identity(), Matrix::Identity()};
  bool flag = false;

  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
  bool CopyFrom(const SkinBone& source);
};

class CustomDataSkin : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2700;

  static CustomData* Create();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  bool Write(MemoryStream& stream) const override;
  bool Read(MemoryStream& stream) override;
  // Empty bone slots are left out of the copy.
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;

  std::int32_t GetMode() const { return mode; }
  void SetMode(std::int32_t value) { mode = value; }
  Matrix& GetTransform() { return transform; }
  const Matrix& GetTransform() const { return transform; }
  OwnedList<SkinBone>& GetBones() { return bones; }
  const OwnedList<SkinBone>& GetBones() const { return bones; }

 private:
  // The import sets both before use; an unfilled skin stores mode 0 and the identity.
  std::int32_t mode = 0;
  Matrix transform = Matrix::Identity();
  OwnedList<SkinBone> bones;
};

}  // namespace QEL
