#pragma once
// Solid text: for every glyph of one line of text, laid out as the text curve lays it out, a
// flat front and back cap and a side wall along every contour of its outline, the wall
// starting and ending in a chamfered, convex or hollow edge. Curved outline segments are
// flattened into polylines first; the side faces are grouped into smooth runs that only
// the outline's own corners break.
#include <cstdint>
#include <vector>

#include "library/nodes/generators/NodeSurfaceGenerator.h"

namespace QEL {

class GlyphOutline;

class NodeSurfacePolyText : public NodeSurfaceGenerator {
 public:
  static constexpr std::int32_t kClassId = 0x1536;
  static constexpr std::int32_t kIconId = 32;

  static constexpr std::int32_t kFaceId = 0x5000;
  static constexpr std::int32_t kBoldId = 0x5010;
  static constexpr std::int32_t kItalicId = 0x5020;
  static constexpr std::int32_t kTextId = 0x5100;
  static constexpr std::int32_t kWeldId = 0x5110;
  static constexpr std::int32_t kFrontId = 0x5120;
  static constexpr std::int32_t kBackId = 0x5130;
  static constexpr std::int32_t kSidesId = 0x5140;
  static constexpr std::int32_t kKerningId = 0x5200;
  static constexpr std::int32_t kTiltId = 0x5210;
  static constexpr std::int32_t kExtrudeSegmentsId = 0x5300;
  static constexpr std::int32_t kCapSegmentsId = 0x5310;
  static constexpr std::int32_t kWidthId = 0x5320;
  static constexpr std::int32_t kDepthId = 0x5330;
  static constexpr std::int32_t kExtrudeDepthId = 0x5340;
  static constexpr std::int32_t kCapEdgesId = 0x5350;
  static constexpr std::int32_t kToleranceId = 0x5400;
  static constexpr std::int32_t kMinLengthId = 0x5410;
  static constexpr std::int32_t kMapScaleSurfaceId = 0x5500;
  static constexpr std::int32_t kMapScaleSidesId = 0x5510;
  static constexpr std::int32_t kMapCharactersId = 0x5520;
  static constexpr std::int32_t kSurfacesSectionId = 0x5A30;
  static constexpr std::int32_t kSpacingSectionId = 0x5A40;
  static constexpr std::int32_t kShapeSectionId = 0x5A50;
  static constexpr std::int32_t kFlatteningSectionId = 0x5A60;
  static constexpr std::int32_t kMappingSectionId = 0x5A70;

  static constexpr std::int32_t kFrontGroup = 1;
  static constexpr std::int32_t kBackGroup = 2;
  static constexpr std::int32_t kSideGroup = 16;
  // Carried by every cap face.
  static constexpr std::uint32_t kCapFaceFlag = 0x10000;
  // Deeper halvings of a segment stop: at most 2^17 + 1 points come from one segment.
  static constexpr std::int32_t kMaximumDepth = 16;

  // A point of a flattened outline in ems, slanted, the pen not yet added; smooth for the
  // points that flattening put inside a curved segment.
  struct FlatPoint {
    double x = 0.0;
    double y = 0.0;
    bool smooth = false;
  };
  // Every contour repeats its first point at its end.
  using FlatContour = std::vector<FlatPoint>;

  // As NodeSurfacePolyCube's.
  static NodeSurfacePolyText* Create(Document* document);
  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  Dialog* BuildDialog(Window* window, Control* parent) override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // An empty mesh without the font, and past the mesh budget, which the event log then names.
  CustomData* BuildGeometry(bool rebuild) override;

  void AddGeneratorPanel(Dialog& dialog, Control* parent);

  // One flattened contour per glyph contour; tolerance in percent of the chord, minLength
  // in ems, scale from font units to ems. A contour without on-curve points flattens to
  // nothing.
  static void FlattenGlyph(const GlyphOutline& glyph, double tiltDegrees, double tolerance, double minLength,
                           double scale, std::vector<FlatContour>& contours);
  // Appends the polyline of the Bezier segment of count control points, from the first to
  // the last control point; minLength in the control points' units.
  static void SubdivideBezier(const Vector* control, std::int32_t count, std::vector<Vector>& points,
                              double tolerance, double minLength);
};

}  // namespace QEL
