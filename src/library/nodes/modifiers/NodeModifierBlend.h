#pragma once
// The blend modifier: morphs a polygon surface towards stored target shapes grouped in
// channels. Each channel has its own animatable switch and value in percent, the shapes of a
// channel are reached at increasing values, and one strength scales every channel.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class CustomDataBlend;

class NodeModifierBlend : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x181D;
  static constexpr std::int32_t kChannelClassId = 0x181E;
  static constexpr std::int32_t kStrengthId = 0x4000;
  // Element i is the container of channel i, made from the channel template.
  static constexpr std::int32_t kChannelsId = 0x4010;
  static constexpr std::int32_t kBlendDataId = 0x4800;
  static constexpr std::int32_t kChannelEnabledId = 0x4F00;
  static constexpr std::int32_t kChannelValueId = 0x4F10;
  // Panel rows of channel i: its switch under kChannelRowId + i, its value under
  // kChannelValueRowId + i, for the first kMaximumChannelRows channels.
  static constexpr std::int32_t kChannelRowId = 0x4100;
  static constexpr std::int32_t kChannelValueRowId = 0x4200;
  static constexpr std::int32_t kMaximumChannelRows = 256;

  static BaseClass* New();
  // Builds and registers the "Blend" and "Blend Channels" templates.
  static bool RegisterTemplates();
  static AttributeTemplate* FindTemplate();
  static AttributeTemplate* FindChannelTemplate();
  // Holds an empty channel list and empty blend data: the import appends channels and shapes
  // and calls AddChannel per channel, nothing else.
  static NodeModifierBlend* Create(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // A channel's value row follows its switch.
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The blend data; null when missing or of another class, as in a damaged file.
  CustomDataBlend* GetBlend() const;
  // The channel's container, switched on at the value; one already there is replaced. False
  // when it cannot be made.
  bool AddChannel(std::int32_t index, String name, double value);
  // Null when the channel has no container.
  DataContainer* GetChannelContainer(std::int32_t index) const;
  void DeformSurfacePoints(Node* owner, CustomData*& geometry) override;

 private:
  void AddBlendPanel(Window* window, Dialog& dialog, Control* parent);
  void AddChannelRow(Window* window, Dialog& dialog, Control* parent, std::int32_t index, const String& name);
};

}  // namespace QEL
