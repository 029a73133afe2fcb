#pragma once
// The curve payload of the object model: bounds and an owned list of fragments.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/BoundingBox.h"
#include "library/core/Matrix.h"
#include "library/data/CustomData.h"
#include "library/geometry/CurveFragment.h"

namespace QEL {

class CurveFragmentList {
 public:
  CurveFragmentList() = default;
  CurveFragmentList(const CurveFragmentList&) = delete;
  CurveFragmentList& operator=(const CurveFragmentList&) = delete;

  bool Add(CurveFragment* fragment) { return fragment && items.Add(fragment); }
  bool RemoveAndDelete(CurveFragment* fragment) { return items.DeleteItem(fragment); }
  void Clear() { items.DeleteAll(); }
  CurveFragment* operator[](std::int32_t i) const { return items[i]; }
  std::int32_t GetCount() const { return items.GetCount(); }

 private:
  ArrayPtr<CurveFragment> items;
};

class CustomDataCurve : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2400;

  static CustomData* Create();

  CustomDataCurve() = default;
  // Releases the renderer resources kept under the resource id.
  ~CustomDataCurve() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  bool Write(MemoryStream& stream) const override;
  // Appends the stored fragments. Fails on a short stream, a count the stream cannot hold
  // and a fragment that does not read whole; the fragments read before it stay.
  bool Read(MemoryStream& stream) override;
  // Bounds, and a copy of every fragment appended; the resource id stays this curve's.
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;
  std::int64_t GetMemorySize() const override;

  BoundingBox GetBounds(const Matrix& M) const;
  void Transform(const Matrix& M);
  void Translate(const Vector& offset);

  CurveFragmentList& GetFragments() { return fragments; }
  const CurveFragmentList& GetFragments() const { return fragments; }
  BoundingBox& GetStoredBounds() { return bounds; }
  void SetResourceId(std::int32_t id) { resourceId = id; }
  std::int32_t GetResourceId() const { return resourceId; }
  void SetDirty(bool dirty);

 private:
  std::int32_t resourceId = -1;
  BoundingBox bounds{{0, 0, 0, 1}, {0, 0, 0, 1}, false};
  CurveFragmentList fragments;
};

}  // namespace QEL
