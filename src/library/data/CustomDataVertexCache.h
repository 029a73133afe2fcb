#pragma once
// Vertex positions per frame for the vertex-cache modifier.
#include <cstdint>

#include "library/data/CustomData.h"
#include "library/data/CustomDataLists.h"

namespace QEL {

struct VertexCacheFrame {
  PositionArray positions;
  std::int32_t frame = 0;

  // Frame number, then the position array.
  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
  bool CopyFrom(const VertexCacheFrame& source);
};

class CustomDataVertexCache : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2600;

  static CustomData* Create();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  bool Write(MemoryStream& stream) const override;
  bool Read(MemoryStream& stream) override;
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;
  bool IsAnimatable() const override { return true; }
  // Empty slots count: the modifier animates from the moment it holds any slot.
  bool IsAnimated() override { return frames.GetCount() >= 1; }
  bool HasKeyAt(std::int32_t frame) const override;

  OwnedList<VertexCacheFrame>& GetFrames() { return frames; }
  const OwnedList<VertexCacheFrame>& GetFrames() const { return frames; }

 private:
  OwnedList<VertexCacheFrame> frames;
};

}  // namespace QEL
