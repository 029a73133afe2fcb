/*
 * Morphs the points of a poly surface by the channels of the blend data. A channel lives in two
 * places under one index: its shapes in the CustomDataBlend, its switch and value in a container
 * of the channel list, and the deform pass needs both. The panel takes its rows from the blend
 * data and binds each to the matching container, under row ids that tell the channels apart.
 */
#include "library/nodes/modifiers/NodeModifierBlend.h"

#include <memory>
#include <new>

#include "library/core/ClassIds.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/CustomDataBlend.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/MeshRecords.h"
#include "library/gui/Dialog.h"
#include "library/nodes/generators/GeneratorValues.h"
#include "library/nodes/modifiers/BlendBracket.h"
#include "library/nodes/modifiers/ModifierEvent.h"

namespace QEL {

namespace {

constexpr std::int32_t kGroupCaption = 0x4A00;
constexpr std::int32_t kChannelsSection = 0x4A10;
constexpr std::int32_t kPercentEdit = 2;

// One folded state for the panels of all blend modifiers, kept while the process runs.
std::uint8_t blendGroupCollapsed = 0;
std::uint8_t channelsSectionCollapsed = 0;

// The row controls are made for the channel's own values, then answer under the row ids.
void Rebind(Control* control, const AttributeTemplate* channelTemplate, DataContainer* channel,
            std::int32_t valueId, std::int32_t rowId, const String& name) {
  if (!control) return;
  const AttributeDescriptor* found = channelTemplate ? channelTemplate->FindDescriptor(valueId) : nullptr;
  // Templates hand out read-only descriptors; controls only read them.
  auto* descriptor = const_cast<AttributeDescriptor*>(found);
  // The control keeps the channel's own descriptor and value but gets an id unique to its row.
  // Channel 3's value, for example, is attribute 0x4F10 answering as 0x4203. A channel without a
  // container binds no value.
  control->Bind(descriptor, channel ? channel->Find(valueId) : nullptr, rowId, 0, NodeModifierBlend::kChannelClassId);
  control->SetText(name);
  control->SetToolTip(name);
}

}  // namespace

BaseClass* NodeModifierBlend::New() { return new (std::nothrow) NodeModifierBlend; }

bool NodeModifierBlend::RegisterTemplates() {
  auto* blend = new (std::nothrow) AttributeTemplate(u"Blend", kClassId);
  if (!blend) return false;
  blend->AddAnimatedFloat(u"Strength", kStrengthId, 100.0, 0.0, 100.0, 0.1, 1.0);
  ::QEL::RegisterTemplate(blend);
  // The second template describes one channel, not the modifier. Its defaults are off and 0, which
  // AddChannel overrides. If this allocation fails, the call returns false although the first
  // template has already been handed over for registration.
  auto* channel = new (std::nothrow) AttributeTemplate(u"Blend Channels", kChannelClassId);
  if (!channel) return false;
  channel->AddAnimatedBool(u"Enabled", kChannelEnabledId, false);
  channel->AddAnimatedFloat(u"Value", kChannelValueId, 0.0, 0.0, 100.0, 0.1, 1.0);
  ::QEL::RegisterTemplate(channel);
  return true;
}

AttributeTemplate* NodeModifierBlend::FindTemplate() { return ::QEL::FindTemplate(kClassId); }
AttributeTemplate* NodeModifierBlend::FindChannelTemplate() { return ::QEL::FindTemplate(kChannelClassId); }

NodeModifierBlend* NodeModifierBlend::Create(Document* document) {
  return static_cast<NodeModifierBlend*>(Node::CreateOfClass(document, kClassId));
}

String NodeModifierBlend::GetClassName() const { return u"NodeModifierBlend"; }
std::int32_t NodeModifierBlend::GetClassId() const { return kClassId; }
std::int32_t NodeModifierBlend::GetClassIdMask() const { return ClassIdMask::Exact; }
std::int32_t NodeModifierBlend::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeModifierBlend::GetIconId() const { return 127; }

bool NodeModifierBlend::Init() {
  // This has to come first, since the steps below write into the level 3 container.
  if (!InitModifier(kClassId, u"Blend")) return false;
  DataContainer* group = GetLevel3Attributes();
  if (!SetEmptyList(group, kChannelsId)) return false;
  CustomData* blend = CustomDataBlend::Create();
  if (!blend) return false;
  // The container takes over the blend data only on success; after a failure it still belongs to
  // this method and is deleted here.
  if (!group->SetCustomData(kBlendDataId, blend)) {
    delete blend;
    return false;
  }
  return true;
}

CustomDataBlend* NodeModifierBlend::GetBlend() const {
  const DataContainer* group = GetLevel3Attributes();
  CustomData* data = group ? group->GetCustomData(kBlendDataId) : nullptr;
  return data && data->GetClassId() == CustomDataBlend::kClassId ? static_cast<CustomDataBlend*>(data) : nullptr;
}

// Makes only the container side of a channel; the shapes go into the blend data separately, at the
// same index. It fails on a negative index, a missing attribute container or an unregistered
// channel template.
bool NodeModifierBlend::AddChannel(std::int32_t index, String name, double value) {
  DataContainer* group = GetLevel3Attributes();
  const AttributeTemplate* channelTemplate = FindChannelTemplate();
  if (!group || !channelTemplate || index < 0) return false;
  auto* channel = new (std::nothrow) DataContainer(name, kChannelClassId);
  if (!channel) return false;
  // Defaults go in before the two settings below, or they would switch the channel off again and
  // reset its value.
  channelTemplate->FillDefaults(*channel);
  channel->SetBool(kChannelEnabledId, true);
  channel->SetFloat64(kChannelValueId, value);
  return group->SetArrayItemContainer(kChannelsId, index, channel);
}

DataContainer* NodeModifierBlend::GetChannelContainer(std::int32_t index) const {
  const DataContainer* group = GetLevel3Attributes();
  if (!group || index < 0 || index >= group->GetArrayCount(kChannelsId)) return nullptr;
  const Data* item = group->GetArrayItem(kChannelsId, index);
  return item ? item->GetContainer() : nullptr;
}

bool NodeModifierBlend::IsAttributeEnabled(std::int32_t attributeId) {
  // Only the value rows, 0x4200 to 0x42FF, depend on a channel: id 0x4205 asks for the switch of
  // channel 5. A row whose channel has no container is disabled.
  if (attributeId < kChannelValueRowId || attributeId >= kChannelValueRowId + kMaximumChannelRows) return true;
  const DataContainer* channel = GetChannelContainer(attributeId - kChannelValueRowId);
  return channel && channel->GetBool(kChannelEnabledId);
}

void NodeModifierBlend::DeformSurfacePoints(Node* owner, CustomData*& geometry) {
  ModifierEvent event(u"NodeModifierBlend", owner);
  // The cast is unchecked, so the geometry must already be a poly surface when this is called.
  auto* mesh = static_cast<CustomDataSurfacePoly*>(geometry);
  SurfaceChannel* positions = mesh->GetChannel(0);
  const CustomDataBlend* blend = GetBlend();
  // Turns percent into a factor, so 25 becomes 0.25. The channel values below are passed on still
  // in percent.
  const double strength = GeneratorValues(GetLevel3Attributes(), kClassId).GetFloat(kStrengthId) / 100.0;
  if (positions && blend && strength != 0.0 && positions->values.GetCount() > 0) {
    const std::int32_t count = positions->values.GetCount();
    Vector* points = positions->values.GetItems();
    // Keeps the incoming positions, because points is changed in place while each channel is still
    // given the unmorphed ones; otherwise a later channel would start from points already moved.
    // If the copy cannot be allocated, no channel is applied.
    std::unique_ptr<Vector[]> base(new (std::nothrow) Vector[count]);
    if (base) {
      for (std::int32_t p = 0; p < count; ++p) base[p] = points[p];
      const OwnedList<BlendChannel>& channels = blend->GetChannels();
      const AttributeTemplate* channelTemplate = FindChannelTemplate();
      for (std::int32_t i = 0; i < channels.GetCount(); ++i) {
        const DataContainer* container = GetChannelContainer(i);
        // Index i must exist on both sides; a channel lacking its shapes or its container is
        // skipped and the others still apply.
        if (!channels[i] || !container) continue;
        const GeneratorValues values(container, channelTemplate);
        const double value = values.GetFloat(kChannelValueId);
        if (!values.GetBool(kChannelEnabledId) || value == 0.0) continue;
        AddBlendChannel(*channels[i], value, strength, base.get(), points, count);
      }
    }
  }
  // Runs on every path, so the normals are recomputed even when no channel moved a point.
  mesh->ComputeNormals(GetSmoothingAngle());
}

// Neither method calls the base class, so the modifier reports nothing drawn and nothing picked in
// the view.
bool NodeModifierBlend::Draw(ControlView3D*) { return false; }
bool NodeModifierBlend::Pick(ControlView3D*, PickResult*, PickRequest*) { return false; }

Dialog* NodeModifierBlend::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (dialog) AddBlendPanel(window, *dialog, parent);
  return dialog;
}

void NodeModifierBlend::AddBlendPanel(Window* window, Dialog& dialog, Control* parent) {
  dialog.SetData(GetLevel3Attributes(), FindTemplate(), kClassId);
  Control* group = dialog.AddGroup(parent, kGroupCaption, Dialog::kGroupOuter, &blendGroupCollapsed);
  // Strength is added before the channel rows, because AddChannelRow switches the dialog's data to
  // the channel's container.
  dialog.AddEdit(group, kStrengthId, Dialog::kEditNumeric, kPercentEdit, true, false);
  Control* section = dialog.AddSection(group, kChannelsSection, &channelsSectionCollapsed);
  const CustomDataBlend* blend = GetBlend();
  // The blend data, not the container list, decides the number of rows; without it the section
  // stays empty.
  const std::int32_t count = blend ? blend->GetChannels().GetCount() : 0;
  // Row ids past the first 256 channels would run into the value rows' ids.
  for (std::int32_t i = 0; i < count && i < kMaximumChannelRows; ++i) {
    // A null channel still gets its row, without a name, so that row numbers stay equal to channel
    // indices.
    const BlendChannel* channel = blend->GetChannels()[i];
    AddChannelRow(window, dialog, section, i, channel ? channel->name : String());
  }
}

void NodeModifierBlend::AddChannelRow(Window*, Dialog& dialog, Control* parent, std::int32_t index,
                                      const String& name) {
  DataContainer* channel = GetChannelContainer(index);
  const AttributeTemplate* channelTemplate = FindChannelTemplate();
  dialog.SetData(channel, channelTemplate, kChannelClassId);
  // Both controls are created under attribute ids that all channels share, then moved to ids of
  // their own: the switch of channel 2 goes from 0x4F00 to 0x4102.
  Rebind(dialog.AddCheckBox(parent, kChannelEnabledId), channelTemplate, channel, kChannelEnabledId,
         kChannelRowId + index, name);
  Rebind(dialog.AddEdit(parent, kChannelValueId, Dialog::kEditNumeric, kPercentEdit, false, false), channelTemplate,
         channel, kChannelValueId, kChannelValueRowId + index, name);
}

}  // namespace QEL
