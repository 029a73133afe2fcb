#pragma once
// Flat caps of the closed curves linked as profiles: each curve is capped on its own, all
// fragments of one curve together so that inner fragments cut holes, placed by the curve
// node's local matrix. A new planar surface is double-sided with its start cap only.
#include <cstdint>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class NodeSurfacePolyPlanar : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1535;
  static constexpr std::int32_t kIconId = 38;

  static constexpr std::int32_t kFlipNormalsId = 0x5110;
  static constexpr std::int32_t kSectionId = 0x5A30;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyPlanar* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool Init() override;
  void OnDependencyChanged(std::int32_t changeFlags) override;
  std::int32_t GetIconId() const override;
  CustomData* BuildGeometry(bool rebuild) override;
  SourceDefinitionList* GetSourceDefinitions() override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);
};

}  // namespace QEL
