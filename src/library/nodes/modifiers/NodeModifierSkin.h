#pragma once
// The skin modifier: every vertex of a polygon surface follows the weighted movements of the
// joints of its bones. The bones and weights live in the skin data the import fills; the
// joints are links, so a moved joint re-runs the stack. While the modifier's panel is open the
// selected bone's weights are painted on the surface.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class CustomDataSkin;
class CustomDataSurfacePoly;
struct SkinBone;

class NodeModifierSkin : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x181C;
  static constexpr std::int32_t kShowWeightsId = 0x4010;
  static constexpr std::int32_t kClusterCountId = 0x4100;
  static constexpr std::int32_t kClusterListId = 0x4110;
  static constexpr std::int32_t kSelectedClusterId = 0x4120;
  // Element j links the joint of the bones with joint index j.
  static constexpr std::int32_t kJointLinksId = 0x4800;
  static constexpr std::int32_t kSkinDataId = 0x4900;

  static BaseClass* New();
  // Builds and registers the "Skin" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  // Holds an empty joint list and empty skin data: the import fills both and calls nothing else.
  static NodeModifierSkin* Create(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  void OnWindowAttached(Window* window) override;
  void OnWindowDetached(Window* window) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void OnControlAction(std::int32_t attributeId, const ListAction& action) override;
  // Only a moved joint (flag 4) matters: it re-runs the stack (1) and moves the owner (4).
  void OnDependencyChanged(std::int32_t changeFlags) override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The skin data; null when missing or of another class, as in a damaged file.
  CustomDataSkin* GetSkin() const;
  // The node the joint link of the index targets; null without one.
  Node* GetJoint(std::int32_t index) const;
  // The selected bone, -1 for none.
  std::int32_t GetSelectedCluster() const;
  void UpdateClusterCount();
  // Blue everywhere, then the selected bone's weights from blue (0) over yellow to red (1).
  void PaintClusterWeights(CustomDataSurfacePoly& mesh) const;
  Matrix ComputeClusterMatrix(const Matrix& ownerWorld, const CustomDataSkin& skin, const SkinBone& bone) const;
  void DeformSurfacePoints(Node* owner, CustomData*& geometry) override;

 private:
  void AddSkinPanel(Dialog& dialog, Control* parent);
  // The owner's weight display on or off, its mesh flagged for the renderer.
  void ShowOwnerWeights(bool on);
};

}  // namespace QEL
