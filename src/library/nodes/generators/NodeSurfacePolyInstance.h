#pragma once
// A polygon surface that shows another one's generated mesh under its own transform, tags
// and material. The source is named by the link 0x5000 of its own attributes; the instance
// never stores, copies into its base or frees the source's mesh, and its tags see a clone.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyInstance : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1512;
  static constexpr std::int32_t kIconId = 17;
  static constexpr std::int32_t kSourceLinkId = 0x5000;

  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  // An instance made without an attribute tree: an empty source link, so it shows nothing.
  bool Init() override;
  std::int32_t GetIconId() const override;
  // The source's mesh, timed; it stays the source's.
  CustomData* BuildGeometry(bool rebuild) override;
  // The base mesh of the first polygon surface along the chain of instances; null when a
  // link is empty, a target is missing or no polygon surface, or the chain meets itself.
  CustomData* GetGeometry() override;
  void SetGeometry(CustomData* geometry) override;
  // Without a source mesh the shape shown before, now stale, is dropped.
  void EvaluateGeometry(bool rebuild) override;

  // The node the link names when it is a polygon surface; null otherwise.
  Node* GetSource() const;
};

}  // namespace QEL
