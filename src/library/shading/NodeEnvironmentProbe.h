#pragma once
// A reflection probe (class id 0x1D12): an environment the renderer captures from the
// probe's position into a cube, so that the scene itself becomes the environment. The node
// keeps the capture settings, a list of surfaces left out of the capture (with undo), and
// the last capture read back from the GPU as a strip of six faces, from which it makes its
// preview. The environment thread never bakes probes; it sets them up to date directly.
#include <cstdint>

#include "library/shading/NodeEnvironment.h"

namespace QEL {

class NodeEnvironmentProbe : public NodeEnvironment {
 public:
  static constexpr std::int32_t kProbeClassId = 0x1D12;
  static constexpr std::int32_t kCommandId = 0x1262;
  static constexpr std::int32_t kIconId = 50;
  // Attributes of the group 0x300.
  static constexpr std::int32_t kResolutionIndexId = 0x4000;
  static constexpr std::int32_t kCaptureModeId = 0x4010;
  static constexpr std::int32_t kReflectionIntensityId = 0x4020;
  static constexpr std::int32_t kDistanceMinId = 0x4030;
  static constexpr std::int32_t kDistanceMaxId = 0x4040;
  static constexpr std::int32_t kFloatCaptureId = 0x4050;
  static constexpr std::int32_t kCaptureEnvironmentsId = 0x4060;
  static constexpr std::int32_t kCaptureImageId = 0x40A0;
  static constexpr std::int32_t kUpdateButtonId = 0x40B0;
  static constexpr std::int32_t kExclusionsId = 0x41A0;
  static constexpr std::int32_t kExclusionListId = 0x41B0;
  // The link of an exclusion entry.
  static constexpr std::int32_t kExclusionLinkId = 0x2610;
  static constexpr std::int32_t kCaptureGroupId = 0x4A00;
  static constexpr std::int32_t kExclusionGroupId = 0x4A10;
  static constexpr std::int32_t kCaptureSeparatorId = 0x4B00;
  // Capture modes: never, once (while the captured flag is clear), every frame.
  enum UpdateMode : std::int32_t { kNever = 0, kOnce = 1, kAlways = 2 };
  // The list action that deletes a row.
  static constexpr std::int32_t kDeleteAction = 3;

  static BaseClass* NewObject();
  // Registers the "Environment Probe" template; false when it cannot be made.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();
  static NodeEnvironmentProbe* FromObject(BaseClass* object);
  // A new probe made through the class registry, attached to the document and initialised;
  // null when either fails.
  static NodeEnvironmentProbe* Create(Document* document);

  NodeEnvironmentProbe();

  String GetClassName() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  std::int32_t GetIconId() const override;
  bool Init() override;
  void OnControlCommand(std::int32_t attributeId, std::int32_t argument) override;
  void OnAttributesChanged(std::int32_t attributeId) override;
  bool GetListRows(Control* control) override;
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // From the capture; a cleared 8-bit image without one.
  Bitmap* BakeLatLong(std::int32_t width, std::int32_t height, bool adjust) override;

  void InitExclusions();
  // Appends an entry when every entry has a target, so the list ends with an empty one.
  void EnsureEmptyExclusion();
  void AppendExclusion();
  std::int32_t GetExclusionCount() const;
  // Null outside the list.
  DataContainer* GetExclusion(std::int32_t index) const;
  // Null when the entry, its link or its target is missing.
  BaseClass* GetExclusionTarget(std::int32_t index) const;
  // -1 when no entry is the container.
  std::int32_t FindExclusion(const DataContainer* entry) const;
  void OnExclusionChanged(std::int32_t attributeId);
  // One undo step "Exclusion change - <name>"; a delete removes the row.
  void OnExclusionListAction(std::int32_t actionCode, const DataContainer* entry);
  // Asks the window engine to read the captured cube back; nothing without one.
  void ReadBackCapture();
  // Takes the capture as the probe's image and makes the preview from it.
  void ProcessCapture(Bitmap* capture);

  // The settings as the renderer's capture reads them; the template defaults when missing.
  std::int32_t GetResolutionIndex() const;
  std::int32_t GetCaptureMode() const;
  double GetReflectionIntensity() const;
  double GetDistanceMin() const;
  double GetDistanceMax() const;
  bool IsFloatCapture() const;
  bool CapturesEnvironments() const;
  // Whether the node is the target of an exclusion entry.
  bool IsExcluded(const Node* node) const;
  Bitmap* GetCaptureImage() const;
  // Set by the renderer after each capture; the update button clears it.
  bool IsCaptured() const { return captured != 0; }
  void SetCaptured(bool value) { captured = value ? 1 : 0; }
  std::int32_t GetProbeResourceId() const { return GetCubeResourceId(); }

 private:
  DataContainer* ProbeGroup() const;
  void RebuildExclusionList();

  std::uint8_t captured = 0;
};

}  // namespace QEL
