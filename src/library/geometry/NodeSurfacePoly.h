#pragma once
// The node class of every polygon surface: base of the primitive and sweep generators, the
// editable mesh and the instance node. Its geometry is a CustomDataSurfacePoly in the
// slots of NodeSurface; group 0x300 holds its display switches, smoothing angle and named
// shading groups. The shared "Caps" group 0x500 is created by the sweep generators, which
// build their caps through BuildCaps.
#include <cstdint>

#include "library/geometry/NodeSurface.h"

namespace QEL {

class ContourList;
class MeshBudget;
class CustomDataSurfacePoly;
class Dialog;

class NodeSurfacePoly : public NodeSurface {
 public:
  static constexpr std::int32_t kClassId = 0x1510;
  static constexpr std::int32_t kCapsClassId = 0x1514;
  static constexpr std::int32_t kEditClassId = 0x1511;
  static constexpr std::int32_t kInstanceClassId = 0x1512;
  static constexpr std::int32_t kCapsGroupKey = 0x500;

  // Group 0x300.
  static constexpr std::int32_t kSmoothShadingId = 0x4000;
  static constexpr std::int32_t kFlipNormalsId = 0x4010;
  static constexpr std::int32_t kDoubleSidedId = 0x4020;
  static constexpr std::int32_t kShowAsBoxId = 0x4100;
  static constexpr std::int32_t kAlwaysUseNodeColorId = 0x4110;
  static constexpr std::int32_t kPolyNormalsId = 0x4120;
  static constexpr std::int32_t kPolyVerticesId = 0x4130;
  static constexpr std::int32_t kPolyWeightsId = 0x4140;
  static constexpr std::int32_t kCastShadowsId = 0x4200;
  static constexpr std::int32_t kReceiveShadowsId = 0x4210;
  static constexpr std::int32_t kAngleLimitId = 0x4300;
  static constexpr std::int32_t kAngleValueId = 0x4310;
  static constexpr std::int32_t kShadingGroupsId = 0x4400;
  // An item of the shading-group array.
  static constexpr std::int32_t kShadingGroupNumberId = 0x8000;
  static constexpr std::int32_t kShadingGroupNameId = 0x8010;

  // Group 0x500.
  static constexpr std::int32_t kCapsStartTypeId = 0x7000;
  static constexpr std::int32_t kCapsStartFilletId = 0x7010;
  static constexpr std::int32_t kCapsStartRadiusId = 0x7020;
  static constexpr std::int32_t kCapsStartStepsId = 0x7030;
  static constexpr std::int32_t kCapsEndTypeId = 0x7040;
  static constexpr std::int32_t kCapsEndFilletId = 0x7050;
  static constexpr std::int32_t kCapsEndRadiusId = 0x7060;
  static constexpr std::int32_t kCapsEndStepsId = 0x7070;
  static constexpr std::int32_t kCapsHullInwardsId = 0x7080;
  static constexpr std::int32_t kCapsHullInsideId = 0x7090;

  // The factory of class id 0x1510; null when allocation fails.
  static BaseClass* Create();
  // Builds and registers the "Poly Surface" template (the class's template callback).
  static bool BuildAttributeTemplate();
  // Builds and registers the "Caps" template; run by start-up after the class registry.
  static bool BuildCapsTemplate();
  static AttributeTemplate* GetPolySurfaceTemplate();
  static AttributeTemplate* GetCapsTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;

  // Also drops the evaluated mesh's ray accelerator; picking rebuilds it.
  void OnGeometryEvaluated() override;
  // A plain polygon surface holds its own mesh, which a rebuild keeps; generators build theirs.
  CustomData* BuildGeometry(bool rebuild) override;
  // Entries of the evaluated mesh's arrays; 0 without one.
  std::int32_t GetVertexCount() override;
  std::int32_t GetFaceCount() override;
  std::int32_t GetEdgeCount() override;
  // The channel-0 positions of the evaluated mesh under the matrix; invalid without them.
  BoundingBox GetBounds(const Matrix& matrix) override;
  // Replaces this node by an editable mesh node with a copy of the base geometry; the
  // node itself when there is no base mesh to edit or the new node cannot be made.
  Node* MakeEditable(HistoryCommand* command) override;
  bool HasEditableGeometry() const override { return true; }
  // A new instance node of the source, not yet in the document; null on failure.
  Node* CreateInstance(Node* source, HistoryCommand* command) override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // 0x4310 when "Smoothing - Angle Limit" is on, else 0.
  virtual double GetSmoothingAngle();
  virtual void AddShadingGroup(std::int32_t group, String name);
  virtual std::int32_t GetShadingGroupCount();
  // 0 outside the array or for a missing item or value.
  virtual std::int32_t GetShadingGroupId(std::int32_t index);
  // "Unknown" outside the array or for a missing item; empty without a name.
  virtual String GetShadingGroupName(std::int32_t index);
  // Whether a face material of the evaluated mesh is transparent.
  virtual bool UsesTransparentMaterial();
  // 0.25 in shaded views, else 1.
  virtual double GetPickScale(ControlView3D* view);
  virtual void SetSmoothShading(bool on);
  virtual void SetFlipNormals(bool on);
  virtual void SetDoubleSided(bool on);
  virtual void SetShowAsBox(bool on);
  virtual void SetAlwaysUseNodeColor(bool on);
  virtual void SetShowPolyNormals(bool on);
  virtual void SetShowPolyVertices(bool on);
  virtual void SetShowPolyWeights(bool on);
  // False when the value is missing or of another kind.
  virtual bool GetSmoothShading();
  virtual bool GetFlipNormals();
  virtual bool GetDoubleSided();
  virtual bool GetShowAsBox();
  virtual bool GetAlwaysUseNodeColor();
  virtual bool GetShowPolyNormals();
  virtual bool GetShowPolyVertices();
  virtual bool GetShowPolyWeights();

  // The typed meshes; null when missing or not polygon meshes. The base mesh is the stored
  // one, as GetBaseGeometry reads it.
  CustomDataSurfacePoly* GetBaseMesh() const;
  CustomDataSurfacePoly* GetMesh() const;
  DataContainer* GetCapsAttributes() const;

  // The node's attribute panel; the caller owns the builder, null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // The attribute panel and the caps section that subclasses add to theirs.
  void BuildAttributePanel(Dialog& dialog, Control* parent);
  void BuildCapsPanel(Dialog& dialog, Control* parent);

  // A new cap mesh from the node's "Caps" group (start or end attributes); empty when the
  // type is 0, the group is missing or nothing could be built; null only when out of
  // memory. segmented is for contours with break points, which no generator makes yet.
  // With a budget the cap is counted into it first, and past it the cap is empty.
  CustomDataSurfacePoly* BuildCaps(ContourList& contours, bool isStart, bool isEnd, bool flip, bool segmented,
                                   bool perContour, std::int32_t group, MeshBudget* budget = nullptr);

 private:
  bool GetSwitch(std::int32_t id) const;
  void SetSwitch(std::int32_t id, bool on);
};

}  // namespace QEL
