#pragma once
// The tag that gives a surface or a curve its material. In its owner's geometry stack it
// writes the linked material's object id into the matched faces of the mesh (those of one
// shading group, or all, and one side or both) or into every fragment of a curve. Faces
// keep an id an earlier tag wrote, so on a mesh the first tag that reaches a face wins; a
// curve takes the last tag's. The tag does not depend on its material: the renderer reads
// the material by id.
#include <cstdint>

#include "library/core/ClassIds.h"
#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class CustomDataCurve;
class CustomDataSurfacePoly;
class Link;

class NodeShadingAssign : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = ClassId::NodeShadingAssign;
  static constexpr std::int32_t kIconId = 144;
  // The material link of the tag's own level, outside the template.
  static constexpr std::int32_t kMaterialLinkId = 0x4000;
  static constexpr std::int32_t kSelectorId = 0x4010;
  static constexpr std::int32_t kSidesId = 0x4020;
  enum Sides : std::int32_t { kBothSides = 0, kFrontSide = 1, kBackSide = 2 };
  // Every shading group from this number up counts as one.
  static constexpr std::int32_t kSharedGroups = 16;

  // The factory of class id 0x1A10; null when allocation fails.
  static BaseClass* NewObject();
  // Registers the class's "Assign" template (the class's template callback).
  static bool BuildAttributeTemplate();
  static AttributeTemplate* FindTemplate();
  // A new initialised tag attached to the document, not yet in its store; null when the
  // class is not registered or the tag cannot be made.
  static NodeShadingAssign* Create(Document* document);
  // Null for null and for nodes of any other class.
  static NodeShadingAssign* FromNode(Node* node);

  // Whether a face of shading group `group` is one the selector names: every face for 0 or
  // less, the group itself below 16, every group from 16 up for a selector from 16 up.
  static bool MatchesSelector(std::int32_t selector, std::int32_t group);
  // The mesh's matched faces take the id on the chosen sides where they have none yet;
  // the mesh's list of used ids is then rebuilt. Other sides values fill both sides.
  static void AssignFaces(CustomDataSurfacePoly& mesh, std::int32_t materialId, std::int32_t selector,
                          std::int32_t sides);
  // Every fragment takes the id.
  static void AssignCurve(CustomDataCurve& curve, std::int32_t materialId);
  // The shading-tag selector list: "All Surfaces" (0), then for a polygon-surface owner a
  // separator (-1) and one item per shading group; the current item is the value.
  static void FillSelectorCombo(Control* control, Node* owner, std::int32_t value);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // Timed as a modifier step.
  void DeformSurface(Node* owner, CustomData*& geometry) override;
  void DeformSurfacePoints(Node* owner, CustomData*& geometry) override;
  void DeformCurvePoints(Node* owner, CustomData*& geometry) override;
  // The panel: the material link, the selector and the sides.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Fills the selector combo; other lists are the string table's.
  bool GetListColumns(Control* control) override;

  // Null when the level or its link is missing, as in a damaged file.
  Link* GetMaterialLink() const;
  // The linked material's object id; -1 without one.
  std::int32_t GetMaterialId() const;
};

}  // namespace QEL
