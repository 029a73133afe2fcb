#pragma once
// A closed wavy ring: a circle whose radius is offset around the ring by the sum of the
// periodic waves of its component list, which the panel edits through a collection. The
// node's "Time" makes the waves travel. Every rebuilt attribute tree (load, merge,
// duplicate, undo, redo, preset) binds the collection to the tree's component list again.
#include <cstdint>
#include <memory>

#include "library/nodes/curves/NodeCurveGenerator.h"

namespace QEL {

class Collection;

class NodeCurveWave : public NodeCurveGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1724;
  static constexpr std::int32_t kComponentTemplateId = 0x17F0;
  static constexpr std::int32_t kRadiusId = 0x4000;
  static constexpr std::int32_t kWidthId = 0x4010;
  static constexpr std::int32_t kSegmentsId = 0x4020;
  static constexpr std::int32_t kTimeId = 0x4100;
  static constexpr std::int32_t kPlaneId = 0x4300;
  static constexpr std::int32_t kReverseId = 0x4310;
  static constexpr std::int32_t kMinimumSegments = 8;
  static constexpr std::int32_t kMaximumSegments = 1024;
  // The component list under the collection's ids.
  static constexpr std::int32_t kComponentsId = 0x4200;
  static constexpr std::int32_t kListId = 0x4210;
  static constexpr std::int32_t kSelectedIndexId = 0x4220;
  static constexpr std::int32_t kCurrentComponentId = 0x4230;
  // A component.
  static constexpr std::int32_t kFormId = 0x4F00;
  static constexpr std::int32_t kInverterId = 0x4F10;
  static constexpr std::int32_t kAmplitudeId = 0x4F20;
  static constexpr std::int32_t kFrequencyId = 0x4F30;
  static constexpr std::int32_t kTimeOffsetId = 0x4F40;
  static constexpr std::int32_t kTimeCycleId = 0x4F50;
  static constexpr std::int32_t kEnabledId = 0x4F60;
  static constexpr std::int32_t kMaximumFrequency = 512;

  NodeCurveWave();
  ~NodeCurveWave() override;

  static BaseClass* New();
  // Builds and registers the "Wave" and the "Wave Component" templates.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  static AttributeTemplate* FindComponentTemplate();
  static NodeCurveWave* Create(Document* document);
  // The model of new components; null when out of memory.
  static DataContainer* NewComponentTemplate();

  // The summed waves of the enabled components at the ring parameter u (0 at the start, 1
  // after a full turn) at the node's "Time".
  double EvaluateWave(double u) const;
  // The collection over the current attribute tree's component list.
  void BindComponents();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  // The component rows only while the selection names a component.
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;
  bool Init() override;
  void OnAttributesRestored(std::int32_t recordKind) override;
  void OnPresetApplied() override;
  void OnLoaded() override;
  void OnDocumentLoaded(std::int32_t value) override;
  void OnDuplicated() override;
  std::int32_t GetIconId() const override;
  HandleList* GetHandles(ControlView3D* view) override;
  CustomData* BuildGeometry(bool rebuild) override;
  void AddClassPanel(Dialog& dialog, Control* parent) override;

  Collection* GetCollection() const { return collection.get(); }

 private:
  // The current component reference after the selected index: a copied or read tree holds
  // none, since the reference is neither owned nor saved.
  void PointAtSelected();

  std::unique_ptr<Collection> collection;
};

}  // namespace QEL
