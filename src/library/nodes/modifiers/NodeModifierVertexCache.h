#pragma once
// The vertex cache modifier: plays baked point positions back on a polygon surface, one set
// per cached frame, blended linearly between the two frames around the document's frame. A
// cache with frames makes the modifier animated, so every time change re-runs it.
#include <cstdint>

#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class CustomDataVertexCache;

class NodeModifierVertexCache : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x181B;
  static constexpr std::int32_t kFirstFrameId = 0x4000;
  static constexpr std::int32_t kLastFrameId = 0x4010;
  static constexpr std::int32_t kFrameCountId = 0x4020;
  static constexpr std::int32_t kPointCountId = 0x4030;
  static constexpr std::int32_t kByteSizeId = 0x4040;
  static constexpr std::int32_t kCacheDataId = 0x4100;

  static BaseClass* New();
  // Builds and registers the "Vertex Cache" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  // Holds an empty cache: the import appends its frames and calls nothing else.
  static NodeModifierVertexCache* Create(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Frames reach the cache without passing its container, so whether it animates is asked
  // afresh at every time change.
  void SetTime(double time) override;
  bool Draw(ControlView3D* view) override;
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;

  // The cache; null when missing or of another class, as in a damaged file.
  CustomDataVertexCache* GetCache() const;
  // Writes the five figures about the cache.
  void UpdateInfo();
  void DeformSurfacePoints(Node* owner, CustomData*& geometry) override;

 private:
  void AddVertexCachePanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
