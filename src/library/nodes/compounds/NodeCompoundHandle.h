#pragma once
// A locator without geometry, drawn as an axis cross, a sphere or a cube of a world size
// or of a constant size on screen; the aim target of aimed lights and cameras. It belongs
// to the compound family by its class id only.
#include <cstdint>

#include "library/nodes/Node.h"

namespace QEL {

struct VectorPair;

class NodeCompoundHandle : public Node {
 public:
  static constexpr std::int32_t kClassId = 0x1B10;
  static constexpr std::int32_t kStyleId = 0x4000;
  static constexpr std::int32_t kScreenSizeId = 0x4100;
  static constexpr std::int32_t kSizeId = 0x4110;

  enum Style : std::int32_t {
    kCross = 0,
    kCrossSphere = 1,
    kCrossCube = 2,
    kSphere = 3,
    kCube = 4,
    kHidden = 5,
  };

  static BaseClass* NewObject();
  static Node* Create(Document* document);
  // Builds and registers the "Handle" template (the class's template callback).
  static bool BuildAttributeTemplate();
  static AttributeTemplate* GetTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  // The size is greyed while the size is constant on screen.
  bool IsAttributeEnabled(std::int32_t attributeId) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // Draws neither the node locator nor the children.
  bool Draw(ControlView3D* view) override;
  // Nothing under a handle is drawn, so nothing under it is picked either.
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The handle's attribute panel; the caller owns the builder, null when out of memory.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Half the cross and the edge of the cube: the world size, or 0.15 x the view's world
  // size at the handle while the size is constant on screen.
  double GetSize(const ControlView3D& view) const;
  std::int32_t GetStyle() const;

 private:
  void AddCross(Array<VectorPair>& segments, double size) const;
};

}  // namespace QEL
