#pragma once
// Base of every modifier: a tag that turns the geometry its owner hands it into the geometry
// the next tag receives. Each keeps a copy of its last result and hands that out again while
// neither it nor anything before it in the owner's stack changed. Point deformers work in
// their own frame (the tag's X-Form, relative to the owner): a point goes in as L^-1 p, is
// deformed by DeformPoint with a parameter snapshot taken once per evaluation, and comes
// back as L q.
#include <cstdint>

#include "library/core/ClassIds.h"
#include "library/core/Vector.h"
#include "library/nodes/Node.h"

namespace QEL {

class AttributeTemplate;
class CustomData;
class PickResult;
class PickRequest;

// A modifier's parameters read once per evaluation; each class derives its own.
struct ModifierSnapshot {
  virtual ~ModifierSnapshot() = default;
};

class NodeModifier : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1800;
  // The "Deformer" group of level 0x200.
  static constexpr std::int32_t kEnabledId = 0x3000;
  // Change flags the modifiers add to those of Node: set by textures and materials on
  // themselves.
  static constexpr std::int32_t kChangeTexture = 8;
  static constexpr std::int32_t kChangeMaterial = 0x10;
  // The document switch that lets a click pick a deformer's gizmo.
  static constexpr std::int32_t kModifierPickingId = 0x1600;

  NodeModifier();
  // Deletes the cached result before the node part goes.
  ~NodeModifier() override;

  // The registered factory; null when out of memory.
  static BaseClass* NewObject();
  // Builds and registers the "Deformer" template (the class's template callback).
  static bool BuildAttributeTemplate();
  static AttributeTemplate* FindTemplate();
  // A new initialised modifier of the document, not yet in its store; null when the class
  // is not registered or the modifier cannot be made.
  static NodeModifier* Create(Document* document);
  // The node as a modifier: null for null and for any other node, whatever its class id.
  static NodeModifier* FromNode(Node* node);
  // Whether a modifier may be attached to the node: surfaces and curves, never a tag.
  static bool AcceptsModifiers(const Node* node);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  // Only a texture (8) or material (0x10) change of a dependency makes the stack run again.
  void OnDependencyChanged(std::int32_t changeFlags) override;
  void OnTimeChanged() override;
  void InvalidateAttribute(std::int32_t attributeId) override;
  // A modifier is evaluated by its owner, which also clears its flags.
  void Evaluate(std::int32_t pass) override;
  // Refreshes the tag's own matrices from its X-Form, without any parent product.
  void ApplyConstraint(Node* owner, std::int32_t stage) override;
  // The stack step with the cache.
  void ApplyToGeometry(Node* owner, CustomData*& geometry, std::int32_t reserved, bool& unchanged) override;
  bool IsTag() const override;
  bool CanAttachTo(Node* node) override;

  // The owner's smoothing angle in degrees for a surface owner, else 0.
  virtual double GetSmoothingAngle();
  // Owned by the caller, freed with FreeSnapshot; null when the class has nothing to do.
  // The owner may be null (the gizmo).
  virtual ModifierSnapshot* CreateSnapshot(Node* owner);
  virtual void FreeSnapshot(Node* owner, ModifierSnapshot* snapshot);
  // Whether the surface loop passes each point's vertex normal.
  virtual bool NeedsNormals(Node* owner, CustomData*& geometry);
  // Points and normals in the tag's frame; a null snapshot returns the point.
  virtual Vector DeformPointWithNormal(ModifierSnapshot* snapshot, const Vector& point, const Vector& normal);
  virtual Vector DeformPoint(ModifierSnapshot* snapshot, const Vector& point);
  // Applies the modifier to the geometry without looking at the cache: surfaces (0x2300,
  // 0x2310) to DeformSurface, curves (0x2400) to DeformCurvePoints, anything else unchanged.
  virtual void ApplyByGeometryKind(Node* owner, CustomData*& geometry);
  // Poly meshes only: DeformSurfacePoints.
  virtual void DeformSurface(Node* owner, CustomData*& geometry);
  // The point loops; both change the geometry in place.
  virtual void DeformSurfacePoints(Node* owner, CustomData*& geometry);
  virtual void DeformCurvePoints(Node* owner, CustomData*& geometry);

  // Replaces the cache by a clone of the geometry (emptied for null or a failed clone).
  void SetCachedResult(const CustomData* geometry);
  const CustomData* GetCachedResult() const { return cachedResult; }
  // Stored as "Enabled"; a disabled modifier hands its input on unchanged.
  bool IsEnabled() const;

  // The axis deformers' box: the cube [-1, 1]^3 of the tag's frame deformed by DeformPoint,
  // as one see-through line batch in world space. False when nothing was drawn.
  bool DrawDeformerGizmo(ControlView3D* view);
  // One hit per hit segment of that box; false without hits or while the view hides the
  // modifiers or the document's gizmo picking is off.
  bool PickDeformerGizmo(ControlView3D* view, PickResult* result, PickRequest* request);

  // The box's sampling: 12 edges of 33 points each.
  static constexpr std::int32_t kGizmoEdges = 12;
  static constexpr std::int32_t kGizmoSamples = 33;

 protected:
  // Init's step of a concrete modifier: NodeModifier::Init, then the class's template as
  // group 0x300 with its presets.
  bool InitModifier(std::int32_t classId, const char16_t* templateName);

 private:
  // The box's world points, edge after edge.
  void ComputeGizmoPoints(Vector (&points)[kGizmoEdges][kGizmoSamples]);

  CustomData* cachedResult = nullptr;
};

}  // namespace QEL
