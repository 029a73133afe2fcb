#pragma once
// What every generated polygon surface shares: a class of level 4 whose own attributes,
// made from its template, are all its state; Init with the class presets and named
// shading groups; the head of its panel; the creation handles as tables; and the finishing
// sequence and grid patch of its build. It adds no members and no virtual operations, so
// each generator's virtual table continues NodeSurfacePoly's.
#include <cstdint>
#include <initializer_list>

#include "library/geometry/NodeSurfacePoly.h"
#include "library/nodes/generators/GeneratorValues.h"

namespace QEL {

class AttributeTemplate;
class Control;
class CustomDataSurfacePoly;
class Dialog;
class HandleList;
class Window;
struct Vector;

class NodeSurfaceGenerator : public NodeSurfacePoly {
 public:
  // Panel-only string ids of every generator class.
  static constexpr std::int32_t kPanelGroupId = 0x5A00;
  static constexpr std::int32_t kSweepSectionId = 0x5A10;
  static constexpr std::int32_t kSecondSectionId = 0x5A20;
  static constexpr std::int32_t kSeparatorIds[] = {0x5B00, 0x5B10, 0x5B20, 0x5B30, 0x5B40};
  // Edit type of the angle rows.
  static constexpr std::int32_t kAngleEdit = 3;
  // "Enable Sweep", the same id in every class that has one.
  static constexpr std::int32_t kEnableSweepId = 0x5100;
  static constexpr double kWeldTolerance = 1e-10;
  static constexpr double kHardEdgeAngle = 60.0;
  static constexpr double kHandleLimit = GeneratorValues::kLargestValue;

  // A start value of the creation handles: stored into the attribute before the drag.
  struct StartRow {
    std::int32_t attributeId;
    double value;
  };
  // One creation handle; ids of -1 are no limit attributes.
  struct HandleRow {
    const char16_t* label;
    std::int32_t attributeId;
    std::int32_t phase;
    bool reanchor;
    double minimum;
    double maximum;
    std::int32_t measure;
    std::int32_t lowerLimitId = -1;
    std::int32_t upperLimitId = -1;
    double offset = 0.0;
    double scale = 0.01;
  };

  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;

  // A new flat grid of uSegments x vSegments quads from origin along the two axes, texture
  // (k/nu, j/nv, 0.5); faces face along uAxis x vAxis, the other way with flip. Null when
  // out of memory; the counts are the caller's clamped ones.
  static CustomDataSurfacePoly* BuildPatch(const Vector& origin, const Vector& uAxis, const Vector& vAxis,
                                           std::int32_t uSegments, std::int32_t vSegments, bool flip);
  static void SetShadingGroup(CustomDataSurfacePoly& mesh, std::int32_t group);
  // Gives the part's faces the group, appends it to the mesh and deletes it; a null part
  // adds nothing.
  static void AppendPart(CustomDataSurfacePoly& mesh, CustomDataSurfacePoly* part, std::int32_t group);

 protected:
  // The polygon surface, the class's group 0x400 from its template with the class presets
  // named shortName over it, then one shading group per name, numbered from 1.
  bool InitGenerator(std::int32_t classId, const char16_t* shortName,
                     std::initializer_list<const char16_t*> shadingGroups);
  // The generators made from curves: the above, then the "Caps" group 0x500 with its
  // presets, and both sides shown. Both cap types keep the template's 1.
  bool InitSweep(std::int32_t classId, const char16_t* shortName, std::initializer_list<const char16_t*> shadingGroups);
  // The start of CreateDialog: a new dialog with the polygon-surface rows; null when out of
  // memory.
  Dialog* NewPanel(Window* window, Control* parent);
  // Binds the dialog to the class's own attributes and adds their group row 0x5A00 with the
  // class's collapsed-state byte.
  Control* AddGeneratorGroup(Dialog& dialog, Control* parent, std::int32_t classId, std::uint8_t* collapsed);
  GeneratorValues ReadValues(std::int32_t classId) const;
  // A new handle list over the node's own attributes; null when out of memory.
  HandleList* NewHandles(std::initializer_list<StartRow> starts, std::initializer_list<HandleRow> handles);
  // Numeric edits (editType 3 for angles) and check boxes bound to the ids, in order.
  static void AddEdits(Dialog& dialog, Control* group, std::initializer_list<std::int32_t> ids,
                       std::int32_t editType = 0);
  static void AddCheckBoxes(Dialog& dialog, Control* group, std::initializer_list<std::int32_t> ids);
  // The sweep rows the round primitives share, 0x5100-0x5130: "Enable Sweep", "Create Sweep
  // Surface" and the start and end angles.
  static void AddSweepRows(AttributeTemplate& attributes);
  // For the classes with a sweep: the rows after "Enable Sweep" up to lastDependentId need it
  // on; every other id is the polygon surface's.
  bool IsSweepRowEnabled(std::int32_t attributeId, std::int32_t lastDependentId);
  // The end of every build: the weld when the class welds here, edges linked to the faces,
  // hard edges and normals at the node's smoothing angle, GPU copies flagged.
  void FinishMesh(CustomDataSurfacePoly& mesh, bool weld);
};

}  // namespace QEL
