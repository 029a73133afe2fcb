#pragma once
// One line of text set in an installed font as closed outline curves: one closed fragment
// for every contour of every glyph, laid out along x from the origin in one of the three
// axis planes, optionally slanted and spaced apart. Control points sit on the outline's
// on-curve points; the control points between them only shape their neighbours' tangents.
#include <cstdint>

#include "library/core/String.h"
#include "library/nodes/curves/NodeCurveGenerator.h"

namespace QEL {

class NodeCurveText : public NodeCurveGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1725;
  static constexpr std::int32_t kFaceId = 0x4000;
  static constexpr std::int32_t kBoldId = 0x4010;
  static constexpr std::int32_t kItalicId = 0x4020;
  static constexpr std::int32_t kTextId = 0x4100;
  static constexpr std::int32_t kKerningId = 0x4200;
  static constexpr std::int32_t kTiltId = 0x4210;
  static constexpr std::int32_t kPlaneId = 0x4300;
  static constexpr std::int32_t kReverseId = 0x4310;
  // The B-spline degree every outline fragment carries.
  static constexpr std::int32_t kOutlineDegree = 4;

  static BaseClass* New();
  // Builds and registers the "Text" template.
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  static NodeCurveText* Create(Document* document);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  CustomData* BuildGeometry(bool rebuild) override;
  void AddClassPanel(Dialog& dialog, Control* parent) override;

  // The face and its style, as the font row of the panel chooses them.
  virtual bool SetFont(const String& face, bool bold, bool italic);

  // The outlines of the text in the node's font, neither span-built nor sampled; no
  // fragments without the font. Plane outside 0 to 2 lays the text in the XY plane. Null
  // when out of memory.
  CustomDataCurve* BuildTextCurve(const String& text, double kerning, double tilt, std::int32_t plane,
                                  bool reverse) const;
};

}  // namespace QEL
