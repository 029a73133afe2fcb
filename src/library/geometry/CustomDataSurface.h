#pragma once
// What every surface payload has: a bounding box, the document objects its faces refer to
// and the id under which the renderer keeps its GPU resources.
#include <cstdint>

#include "library/core/BoundingBox.h"
#include "library/core/Matrix.h"
#include "library/data/CustomData.h"
#include "library/geometry/MeshRecords.h"

namespace QEL {

class CustomDataSurface : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2300;

  static CustomData* Create();

  CustomDataSurface() = default;
  // Releases the renderer resources kept under the resource id.
  ~CustomDataSurface() override;

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  // Bounds and object ids.
  bool Write(MemoryStream& stream) const override;
  bool Read(MemoryStream& stream) override;
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;
  std::int64_t GetMemorySize() const override { return sizeof(CustomDataSurface); }

  virtual BoundingBox GetBounds(const Matrix&) const { return {}; }
  virtual void Transform(const Matrix& M);
  std::int32_t GetObjectIdCount() const { return objectIds.GetCount(); }
  std::int32_t GetObjectId(std::int32_t i) const { return objectIds[i]; }
  void ClearObjectIds() { objectIds.Clear(); }
  // Appends only an id the list does not hold.
  bool AddObjectId(std::int32_t id);
  virtual void Mirror(std::int32_t, bool) {}
  virtual bool RayCast(const Matrix&, const Matrix&, const Vector&, const Vector&, double*, std::int32_t*) {
    return false;
  }
  void SetResourceId(std::int32_t id) { resourceId = id; }
  // Flags the renderer resources for rebuild.
  void SetDirty(bool dirty);
  std::int32_t GetResourceId() const { return resourceId; }

  BoundingBox& GetStoredBounds() { return bounds; }
  const BoundingBox& GetStoredBounds() const { return bounds; }

 protected:
  void CopyBaseFrom(const CustomDataSurface& source);

  std::int32_t resourceId = -1;
  BoundingBox bounds{{0, 0, 0, 1}, {0, 0, 0, 1}, false};
  ObjectIdArray objectIds;
};

}  // namespace QEL
