#pragma once
// A thick ring around the y axis whose outer and inner walls wave around the ring by a list
// of wave components; a flat annulus when it has no height. The components live in an array
// of the node's own attributes, edited through a list in the panel.
#include <cstdint>

#include "library/core/Array.h"
#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class Collection;

class NodeSurfacePolyRingWave : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x152E;
  static constexpr std::int32_t kComponentClassId = 0x15F0;
  static constexpr std::int32_t kIconId = 28;

  static constexpr std::int32_t kRingRadiusId = 0x5000;
  static constexpr std::int32_t kRingWidthId = 0x5010;
  static constexpr std::int32_t kRingHeightId = 0x5020;
  static constexpr std::int32_t kRotationSegmentsId = 0x5030;
  static constexpr std::int32_t kRingSegmentsId = 0x5040;
  static constexpr std::int32_t kHeightSegmentsId = 0x5050;
  static constexpr std::int32_t kTopCapId = 0x5060;
  static constexpr std::int32_t kBottomCapId = 0x5070;
  static constexpr std::int32_t kWeldSeamsId = 0x5080;
  static constexpr std::int32_t kOriginCenterId = 0x5090;
  static constexpr std::int32_t kTimeId = 0x5100;
  static constexpr std::int32_t kOuterWavesId = 0x5110;
  static constexpr std::int32_t kInnerWavesId = 0x5120;
  // The component list: the array, its list row, the selected index and the selected
  // component (a reference, neither owned nor saved).
  static constexpr std::int32_t kComponentsId = 0x5200;
  static constexpr std::int32_t kComponentListId = 0x5210;
  static constexpr std::int32_t kSelectedIndexId = 0x5220;
  static constexpr std::int32_t kCurrentComponentId = 0x5230;
  // A component's values; "Type" 0 acts on the outer wall, 1 on the inner one.
  static constexpr std::int32_t kTypeId = 0x5F00;
  static constexpr std::int32_t kFormId = 0x5F10;
  static constexpr std::int32_t kInverterId = 0x5F20;
  static constexpr std::int32_t kAmplitudeId = 0x5F30;
  static constexpr std::int32_t kFrequencyId = 0x5F40;
  static constexpr std::int32_t kTimeOffsetId = 0x5F50;
  static constexpr std::int32_t kTimeCycleId = 0x5F60;
  static constexpr std::int32_t kEnabledId = 0x5F70;
  // Heights up to it build the flat ring.
  static constexpr double kFlatHeight = 1e-7;

  NodeSurfacePolyRingWave();
  ~NodeSurfacePolyRingWave() override;

  static NodeSurfacePolyRingWave* Create(Document* document);
  static BaseClass* New();
  // Registers "Ring Wave" and the ring's "Wave Component" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  static AttributeTemplate* FindComponentTemplate();
  // The model of new components; the caller owns it, null when out of memory.
  static DataContainer* NewComponentTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // The component rows only while the selected index names a component.
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  // The wall thickness never exceeds the radius: each follows the other.
  void OnAttributesChanged(std::int32_t attributeId) override;
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;
  // Undo, redo and presets may have replaced the attribute tree the list edits: the list is
  // bound to the current one and the selected component found again.
  void OnAttributesRestored(std::int32_t recordKind) override;
  void OnPresetApplied() override;
  bool Init() override;
  void OnDocumentLoaded(std::int32_t value) override;
  void OnDuplicated() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
  // Binds the list to the node's own attributes with a new component model.
  void BindComponents();

  // The sum of the enabled components of the wall (0 outer, 1 inner) at u; 0 while the
  // wall's waves are off.
  double EvaluateWave(double u, std::int32_t wall) const;
  // One wall from the top row down, welded around its seam; the closing column takes the
  // first column's wave so that the seam closes at every time.
  CustomDataSurfacePoly* BuildWall(double radius, double width, double height, std::int32_t rotationSegments,
                                   std::int32_t heightSegments, std::int32_t wall, bool flip,
                                   bool originCenter) const;
  // A flat ring at y from the inner wall out to the outer one; not welded.
  CustomDataSurfacePoly* BuildCap(double radius, double width, double y, std::int32_t rotationSegments,
                                  std::int32_t ringSegments, bool flip) const;

 private:
  // The wall's wave at u = k / n for k = 0..n, the last repeating the first.
  bool EvaluateColumns(std::int32_t n, std::int32_t wall, Array<double>& values) const;
  // Points the selected-component reference at the component of the selected index, or at
  // none.
  void SelectCurrentComponent();

  Collection* components = nullptr;
};

}  // namespace QEL
