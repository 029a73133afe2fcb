#pragma once
// The blend (morph) targets of the blend modifier: channels of target shapes.
#include <cstdint>

#include "library/core/String.h"
#include "library/data/CustomData.h"
#include "library/data/CustomDataLists.h"

namespace QEL {

struct BlendTarget {
  PositionArray positions;
  // The channel value at which this target is fully applied.
  double fullWeight = 0.0;
  String name = u"Undefined";

  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
  bool CopyFrom(const BlendTarget& source);
};

struct BlendChannel {
  OwnedList<BlendTarget> targets;
  String name;

  bool Write(MemoryStream& stream) const;
  bool Read(MemoryStream& stream);
  bool CopyFrom(const BlendChannel& source);
};

class CustomDataBlend : public CustomData {
 public:
  static constexpr std::int32_t kClassId = 0x2800;

  static CustomData* Create();

  String GetClassName() const override;
  std::int32_t GetClassId() const override { return kClassId; }
  bool Write(MemoryStream& stream) const override;
  bool Read(MemoryStream& stream) override;
  void CopyFrom(const CustomData& source) override;
  CustomData* Clone() const override;

  OwnedList<BlendChannel>& GetChannels() { return channels; }
  const OwnedList<BlendChannel>& GetChannels() const { return channels; }

 private:
  OwnedList<BlendChannel> channels;
};

}  // namespace QEL
