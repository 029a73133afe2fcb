#pragma once
// Base of every scene node that owns surface geometry. Its whole state is attributes:
// group 0x200 holds the base geometry (what the node builds from its own attributes) and
// the evaluated geometry (a copy after the node's tags ran), both owned by their
// attribute values, and the mapping channel the viewport shows. The evaluated geometry
// carries the id under which the renderer keeps its GPU copies.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

class CustomDataSurface;

class NodeSurface : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1500;
  static constexpr std::int32_t kGroupKey = 0x200;
  static constexpr std::int32_t kBaseGeometryId = 0x3000;
  static constexpr std::int32_t kGeometryId = 0x3010;
  static constexpr std::int32_t kPreviewMappingChannelId = 0x3030;

  // The factory of class id 0x1500; null when allocation fails.
  static BaseClass* Create();
  // Builds and registers the "Surface" template.
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetSurfaceTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;

  // The geometry hooks of the node evaluation: base geometry (GetGeometry, SetGeometry)
  // and evaluated geometry (GetEvaluatedGeometry, SetEvaluatedGeometry). The setters take
  // the object; storing the one already stored changes nothing.
  void OnGeometryEvaluated() override;
  CustomData* GetGeometry() override;
  CustomData* GetEvaluatedGeometry() override;
  void SetGeometry(CustomData* geometry) override;
  void SetEvaluatedGeometry(CustomData* geometry) override;

  // Tags whose "Visible - Editor" is on draw and are picked through their surface.
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The stored base geometry, read past the GetGeometry slot: callers that must see what a
  // class hands out in its place (an instance hands out its source's) use the slot. Null
  // when the value, its payload or the group is missing or of another kind.
  CustomDataSurface* GetBaseGeometry() const;
  virtual CustomDataSurface* GetSurface() const;

  // The renderer's id of the evaluated geometry; -1 without one. Setting it without an
  // evaluated geometry does nothing.
  void SetGeometryResourceId(std::int32_t id);
  std::int32_t GetGeometryResourceId() const;

 protected:
  CustomDataSurface* GroupSurface(std::int32_t id) const;
  void StoreGroupSurface(std::int32_t id, CustomData* geometry);
};

}  // namespace QEL
