#pragma once
// The tag that rewrites a polygon surface's first texture-coordinate channel: it projects
// the surface's points through its own frame onto a plane, sphere, cylinder, box or unit
// volume, applies scale, offset and flips, and stamps the wrap modes on the faces it
// touches, optionally those of one shading group only. Curves pass it unchanged.
#include <cstdint>

#include "library/core/ClassIds.h"
#include "library/nodes/modifiers/NodeModifier.h"

namespace QEL {

class CustomDataSurfacePoly;
struct Matrix;

class NodeShadingAdjustUVW : public NodeModifier {
 public:
  static constexpr std::int32_t kClassId = 0x1A11;
  static constexpr std::int32_t kIconId = 145;
  static constexpr std::int32_t kSelectorId = 0x4000;
  static constexpr std::int32_t kProjectionId = 0x4010;
  static constexpr std::int32_t kWrapUId = 0x4100;
  static constexpr std::int32_t kWrapVId = 0x4110;
  static constexpr std::int32_t kFlipUId = 0x4200;
  static constexpr std::int32_t kFlipVId = 0x4210;
  static constexpr std::int32_t kOffsetUId = 0x4300;
  static constexpr std::int32_t kOffsetVId = 0x4310;
  static constexpr std::int32_t kScaleUId = 0x4400;
  static constexpr std::int32_t kScaleVId = 0x4410;
  enum Projection : std::int32_t {
    kKeep = 0,
    kPlanar = 1,
    kSpherical = 2,
    kCylindrical = 3,
    kBox = 4,
    kVolume = 5,
  };

  // The values a projection reads; missing or wrongly typed ones read as 0 or false.
  struct Settings {
    std::int32_t selector = 0;
    std::int32_t projection = kKeep;
    std::int32_t wrapU = 0;
    std::int32_t wrapV = 0;
    bool flipU = false;
    bool flipV = false;
    double offsetU = 0.0;
    double offsetV = 0.0;
    double scaleU = 1.0;
    double scaleV = 1.0;
  };

  static BaseClass* New();
  static bool RegisterTemplate();
  static AttributeTemplate* FindTemplate();
  static NodeShadingAdjustUVW* Create(Document* document);
  // 0 when the container or the value is missing or not an integer.
  static std::int32_t GetProjection(const DataContainer* attributes);
  static Settings ReadSettings(const DataContainer* attributes);
  // Rewrites channel 5 of the matched faces; toGizmo carries mesh points into the frame of
  // the projection. A mesh without positions or texture coordinates stays as it is.
  static void Project(CustomDataSurfacePoly& mesh, const Matrix& toGizmo, const Settings& settings);

  String GetClassName() const override;
  std::int32_t GetClassId() const override;
  std::int32_t GetClassIdMask() const override;
  std::int32_t GetClassLevel() const override;
  bool Init() override;
  std::int32_t GetIconId() const override;
  // The projection's shape while the view shows shading gizmos; nothing for projection 0.
  bool Draw(ControlView3D* view) override;
  // Never hit in views.
  bool Pick(ControlView3D* view, PickResult* result, PickRequest* request) override;
  // Timed as a modifier step.
  void DeformSurface(Node* owner, CustomData*& geometry) override;
  // Projects a polygon mesh through the inverse of the tag's own frame.
  void DeformSurfacePoints(Node* owner, CustomData*& geometry) override;
  // The gizmo's transform rows, then the projection rows.
  Dialog* BuildDialog(Window* window, Control* parent) override;
  // Fills the selector combo; other lists are the string table's.
  bool GetListColumns(Control* control) override;
};

}  // namespace QEL
