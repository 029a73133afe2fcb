/*
 * Turns a place, a date and time, and atmosphere settings into sky colours by direction, and keeps
 * one generated light aligned with the computed sun. Attributes in the node's own group are read
 * into a SkySettings, which feeds the SkyState member; sampling, the light and the viewport
 * compass take their results from that shared model. BeginSampling must run before SampleLatLong
 * or the compass drawing, and the computed flag records that it has run since the last attribute
 * change. EvaluateParts refreshes the sun and then the light on its own path, without touching
 * that flag.
 */
#include "library/shading/NodeEnvironmentSky.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/DateTime.h"
#include "library/core/Matrix.h"
#include "library/d3d/d3d11/D3DView.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/Preset.h"
#include "library/gui/Dialog.h"
#include "library/nodes/objects/NodeLight.h"
#include "library/nodes/objects/NodeSymbols.h"
#include "library/view/ControlView3D.h"
#include "library/view/ViewLineBatch.h"
#include "library/view/ViewServices.h"
#include "platform/win32/Kernel.h"

namespace QEL {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char16_t* kLightNamePrefix = u"Generated Environment Light - ";
// Control ids of the dialog's dividers: BuildDialog uses the first three in the sky group and the
// last one in the sun group.
constexpr std::int32_t kSkySeparators[] = {0x4B00, 0x4B10, 0x4B20, 0x4B30};

void SystemClock(DateTime& now) {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  now.year = time.wYear;
  now.month = time.wMonth;
  now.day = time.wDay;
  now.hour = time.wHour;
  now.minute = time.wMinute;
  now.second = time.wSecond;
  now.millisecond = time.wMilliseconds;
}

// One clock shared by all skies. Init calls it once for a new node, so replacing it does not alter
// dates already stored.
NodeEnvironmentSky::LocalClock localClock = SystemClock;

// Gives the fallback for a null group, a missing id, a value of another kind, or a NaN or
// infinity, so such values never reach the sky model. Finite values pass unclamped.
double FloatOr(const DataContainer* group, std::int32_t id, double fallback) {
  const Data* value = group ? group->Find(id) : nullptr;
  if (!value || value->GetKind() != DataKindFloat64) return fallback;
  const double v = value->GetFloat64();
  return std::isfinite(v) ? v : fallback;
}

// The kind must match exactly: a float stored under an integer id is not converted but gives the
// fallback.
std::int32_t IntOr(const DataContainer* group, std::int32_t id, std::int32_t fallback) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == DataKindInt32 ? value->GetInt32() : fallback;
}

bool BoolOr(const DataContainer* group, std::int32_t id, bool fallback) {
  const Data* value = group ? group->Find(id) : nullptr;
  return value && value->GetKind() == DataKindBool ? value->GetBool() : fallback;
}

}  // namespace

// Keeps localClock non-null, which lets Init call it without a check.
void NodeEnvironmentSky::SetLocalClock(LocalClock clock) { localClock = clock ? clock : SystemClock; }

BaseClass* NodeEnvironmentSky::NewObject() { return new (std::nothrow) NodeEnvironmentSky; }

// The kinds chosen here must agree with the readers in ReadSettings, since a value of another kind
// is silently replaced by the default there. Registration comes last, so a lookup by class id
// finds the template complete.
bool NodeEnvironmentSky::BuildAttributeTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Environment Sky", kSkyClassId);
  if (!own) return false;
  own->AddBool(kDateControlId, true);
  own->AddBool(kWorldMapId, true);
  own->AddColor(kSunColorId, Color{1.0, 1.0, 1.0, 1.0});
  own->AddAnimatedFloat(u"Latitude", kLatitudeId, 47.5872, -90.0, 90.0, 0.0, 0.0);
  own->AddAnimatedFloat(u"Longitude", kLongitudeId, -122.0456, -180.0, 180.0, 0.0, 0.0);
  // Whole hours only, stored as an integer; ReadSettings therefore fetches it with IntOr, as
  // FloatOr would reject the kind.
  own->AddAnimatedInt(u"Time Zone", kTimeZoneId, -8, -12, 12, 0.1, 1.0);
  own->AddAnimatedBool(u"Enable Sky", kEnableSkyId, true);
  own->AddAnimatedBool(u"Sky Horizon", kSkyHorizonId, false);
  own->AddAnimatedBool(u"Sky Viewport", kSkyViewportId, true);
  own->AddAnimatedFloat(u"Sky Turbidity", kTurbidityId, 2.0, 2.0, 32.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Sky Ozone", kOzoneId, 0.4, 0.0, 32.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Sky Intensity Day", kSkyIntensityDayId, 1.0, 0.0, 100.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Sky Intensity Night", kSkyIntensityNightId, 1.0, 0.0, 100.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Sky Chromaticity", kSkyChromaticityId, 1.0, 0.0, 1.0, 0.01, 0.01);
  own->AddAnimatedFloat(u"Sky Gamma", kSkyGammaId, 2.2, 0.1, 10.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Sky Hue", kSkyHueId, 0.0, 0.0, 360.0, 1.0, 1.0);
  own->AddAnimatedFloat(u"Sky Saturation", kSkySaturationId, 1.0, 0.0, 10.0, 0.1, 0.1);
  own->AddAnimatedBool(u"Enable Sun", kEnableSunId, true);
  own->AddAnimatedFloat(u"Sun Intensity", kSunIntensityId, 1.0, 0.0, 100.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Sun Seen Intensity", kSunSeenIntensityId, 1.0, 0.0, 100.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Sun Gamma", kSunGammaId, 2.2, 0.1, 10.0, 0.1, 0.1);
  own->AddAnimatedFloat(u"Sun Hue", kSunHueId, 0.0, 0.0, 360.0, 1.0, 1.0);
  own->AddAnimatedFloat(u"Sun Saturation", kSunSaturationId, 1.0, 0.0, 10.0, 0.1, 0.1);
  RegisterTemplate(own);
  return true;
}

AttributeTemplate* NodeEnvironmentSky::GetTemplate() { return FindTemplate(kSkyClassId); }

// Compares the exact class id before the cast, so null and objects of other classes, including a
// plain environment, give null.
NodeEnvironmentSky* NodeEnvironmentSky::FromObject(BaseClass* object) {
  return object && object->GetClassId() == kSkyClassId ? static_cast<NodeEnvironmentSky*>(object) : nullptr;
}

NodeEnvironmentSky* NodeEnvironmentSky::Create(Document* document) {
  return FromObject(CreateOfClass(document, kSkyClassId));
}

NodeEnvironmentSky::NodeEnvironmentSky() : NodeEnvironment(kSkyClassId) {}

String NodeEnvironmentSky::GetClassName() const { return u"NodeEnvironmentSky"; }
std::int32_t NodeEnvironmentSky::GetClassIdMask() const { return 0xFFFF; }
std::int32_t NodeEnvironmentSky::GetClassLevel() const { return ClassLevel::Third; }
std::int32_t NodeEnvironmentSky::GetIconId() const { return kIconId; }

// Looks the group up on each call instead of caching it. Null when there is no tree or the slot
// that Init fills is empty; the readers above accept that null.
DataContainer* NodeEnvironmentSky::SkyGroup() const {
  DataContainer* tree = GetAttributeTree();
  return tree ? tree->GetContainer(ClassLevel::Third) : nullptr;
}

// Only a failure of the base makes this false. If the sky's own group cannot be made or stored,
// the node still counts as initialised, but gets no date, presets or light, and its settings come
// from the SkySettings defaults.
bool NodeEnvironmentSky::Init() {
  if (!NodeEnvironment::Init()) return false;
  AttributeTemplate* own = GetTemplate();
  // Without a registered template the group starts empty, and each reader then returns its
  // fallback until a value is set.
  DataContainer* group = own ? own->CreateContainer() : new (std::nothrow) DataContainer(String(), kSkyClassId);
  if (!group || !GetAttributeTree()->SetContainer(ClassLevel::Third, group)) return true;
  if (auto* now = new (std::nothrow) DateTime) {
    localClock(*now);
    group->SetDateTime(now);
  }
  ApplyClassPresets(kSkyClassId, u"Environment Sky", own, group);
  CreateGeneratedLight();
  return true;
}

// Starts from a default SkySettings and passes each field's own default as the fallback, so a
// partly filled group still gives a complete set. The sun colour attribute is not read: it is a
// result that BeginSampling writes, not an input.
SkySettings NodeEnvironmentSky::ReadSettings() const {
  const DataContainer* group = SkyGroup();
  SkySettings s;
  s.latitude = FloatOr(group, kLatitudeId, s.latitude);
  s.longitude = FloatOr(group, kLongitudeId, s.longitude);
  s.timeZone = IntOr(group, kTimeZoneId, s.timeZone);
  // Without a date the default month, day and time stay. The year and milliseconds are not handed
  // to the model.
  if (const DateTime* date = group ? group->GetDateTime() : nullptr) {
    s.month = date->month;
    s.day = date->day;
    s.hour = date->hour;
    s.minute = date->minute;
    s.second = date->second;
  }
  s.turbidity = FloatOr(group, kTurbidityId, s.turbidity);
  s.ozone = FloatOr(group, kOzoneId, s.ozone);
  s.enableSky = BoolOr(group, kEnableSkyId, s.enableSky);
  s.skyHorizon = BoolOr(group, kSkyHorizonId, s.skyHorizon);
  s.enableSun = BoolOr(group, kEnableSunId, s.enableSun);
  s.skyChromaticity = FloatOr(group, kSkyChromaticityId, s.skyChromaticity);
  s.skyIntensityDay = FloatOr(group, kSkyIntensityDayId, s.skyIntensityDay);
  s.skyIntensityNight = FloatOr(group, kSkyIntensityNightId, s.skyIntensityNight);
  s.skyGamma = FloatOr(group, kSkyGammaId, s.skyGamma);
  s.skyHue = FloatOr(group, kSkyHueId, s.skyHue);
  s.skySaturation = FloatOr(group, kSkySaturationId, s.skySaturation);
  s.sunIntensity = FloatOr(group, kSunIntensityId, s.sunIntensity);
  s.sunGamma = FloatOr(group, kSunGammaId, s.sunGamma);
  s.sunHue = FloatOr(group, kSunHueId, s.sunHue);
  s.sunSaturation = FloatOr(group, kSunSaturationId, s.sunSaturation);
  return s;
}

// The inputs go in first because the sun and coefficients are derived from them. The twilight
// table is left to BeginSampling, so evaluating the node does not rebuild it.
void NodeEnvironmentSky::UpdateInputsAndSun() {
  sky.UpdateInputs(ReadSettings());
  sky.UpdateSunAndCoefficients();
}

bool NodeEnvironmentSky::CreateGeneratedLight() {
  Document* document = GetDocument();
  NodeLight* light = NodeLight::Create(document);
  if (!light) return false;
  light->SetGenerated(true);
  // The name is composed once from the sky's name at this moment; nothing here follows a later
  // renaming.
  light->SetName(String(kLightNamePrefix) + GetName());
  if (DataContainer* group = NodeSymbols::OwnGroup(*light)) {
    group->SetInt32(NodeLight::kTypeId, 3);
    group->SetInt32(NodeLight::kDecayTypeId, 0);
    // UpdateGeneratedLight reads the depth back as the light's distance from the origin, so this
    // 8.0 also decides where the light stands.
    group->SetFloat64(NodeLight::kDepthId, 8.0);
    group->SetInt32(NodeLight::kFilterTypeId, 1);
    group->SetFloat64(NodeLight::kFilterSizeId, 0.01);
  }
  if (ClassLibrary* library = document ? document->GetClassLibrary() : nullptr) library->AddObject(light, nullptr);
  // Links the light to this sky. GetGeneratedLight looks only at the first generated node, so the
  // light has to be the first one added.
  AddGenerated(this, light);
  return true;
}

// Checks the class before the cast; a first generated node of another class counts as having no
// light.
NodeLight* NodeEnvironmentSky::GetGeneratedLight() const {
  Node* node = GetGeneratedCount() > 0 ? GetGenerated(0) : nullptr;
  return node && node->GetClassId() == NodeLight::kClassId ? static_cast<NodeLight*>(node) : nullptr;
}

// Builds an orthonormal frame whose third row points from the sun to the origin, then stores it as
// Euler angles and places the light at depth times the sun direction. It uses the sun already in
// the model, so UpdateInputsAndSun has to run before it.
void NodeEnvironmentSky::UpdateGeneratedLight() {
  NodeLight* light = GetGeneratedLight();
  if (!light) return;
  DataContainer* own = NodeSymbols::OwnGroup(*light);
  DataContainer* xform = light->GetAttributes();
  const Vector& sun = sky.GetSunDirection();
  // Switching the sun off keeps the light in place and turns its colour black. The colour used
  // here is the model's own, not the scaled one that BeginSampling stores for the sun attribute.
  if (own) own->SetColor(NodeLight::kLightColorId, sky.GetSettings().enableSun ? sky.GetSunColor() : Color{0, 0, 0, 1});
  const Vector f{-sun.x, -sun.y, -sun.z, 0.0};
  Vector up{0.0, 1.0, 0.0, 0.0};
  // Within about 8 degrees of vertical, +y is nearly parallel to f and removing its share along f
  // would leave almost nothing to normalise, so +z takes over. With the sun at (0, 1, 0), f is (0,
  // -1, 0), second becomes (0, 0, 1) and first (1, 0, 0).
  if (std::fabs(f.y) > 0.99) up = Vector{0.0, 0.0, 1.0, 0.0};
  const double d = up.x * f.x + up.y * f.y + up.z * f.z;
  const Vector second = Vector::Normalized(Vector{up.x - d * f.x, up.y - d * f.y, up.z - d * f.z, 0.0});
  const Vector first{second.y * f.z - second.z * f.y, second.z * f.x - second.x * f.z, second.x * f.y - second.y * f.x,
                     0.0};
  Matrix r;
  const Vector rows[3] = {first, second, f};
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = rows[i].x;
    r.m[i][1] = rows[i].y;
    r.m[i][2] = rows[i].z;
  }
  r.m[3][3] = 1.0;
  r.Orthonormalize();
  // The Euler angles are taken from the inverse, which for a pure rotation is the transpose;
  // taking them from r itself would turn the light the opposite way.
  Matrix inverse = r;
  inverse.InvertAffine();
  const double depth = light->GetDepth();
  if (xform) {
    // The angles are extracted in the light's own rotation order, since the same three numbers
    // mean another orientation in a different order.
    xform->SetVector(kRotationId, inverse.GetEulerAngles(light->GetRotationOrder()));
    xform->SetVector(kTranslationId, Vector{depth * sun.x, depth * sun.y, depth * sun.z, 1.0});
  }
  light->SetChangeFlags(4);
}

// The light comes last because it copies the direction and colour that the step before it
// computes.
void NodeEnvironmentSky::EvaluateParts(std::int32_t parts) {
  NodeEnvironment::EvaluateParts(parts);
  UpdateInputsAndSun();
  UpdateGeneratedLight();
}

void NodeEnvironmentSky::OnAttributesChanged(std::int32_t attributeId) {
  // Cleared before the base handles the change, so the model already counts as stale during that
  // call. The next Draw that shows the compass then runs BeginSampling.
  computed = false;
  if (attributeId == kDateControlId) SetControlValue(kWorldMapId, 0);
  NodeEnvironment::OnAttributesChanged(attributeId);
}

// Brings the whole model up to date for a run of samples: settings, sun, coefficients, then the
// twilight table.
void NodeEnvironmentSky::BeginSampling() {
  UpdateInputsAndSun();
  sky.UpdateTwilightTable();
  const Color& sun = sky.GetSunColor();
  const double e = std::max({sun.red, sun.green, sun.blue});
  if (DataContainer* group = SkyGroup())
    group->SetColor(kSunColorId, e > 1e-4 ? Color{sun.red / e, sun.green / e, sun.blue / e, sun.alpha} : sun);
  computed = true;
}

Color NodeEnvironmentSky::SampleLatLong(double u, double v, double, double, bool) {
  // v runs from 0 to pi as the polar angle. The azimuth falls as u grows, from 3/2 pi at u = 0
  // through pi/2 at u = 0.5 to -pi/2 at u = 1, so both image edges meet in the same direction. The
  // sample footprint and the raw flag have no effect.
  return sky.GetRadiance(v * kPi, 2.0 * kPi - 2.0 * kPi * u - kPi / 2.0);
}

Dialog* NodeEnvironmentSky::BuildDialog(Window* window, Control* parent) {
  Dialog* dialog = NodeEnvironment::BuildDialog(window, parent);
  if (!dialog) return nullptr;
  // Done before the controls are added, so that their ids refer to the sky's group and template.
  dialog->SetData(SkyGroup(), GetTemplate(), kSkyClassId);
  Control* place = dialog->AddGroup(parent, kPlaceGroupId, Dialog::kGroupOuter);
  dialog->AddDateTime(place);
  dialog->AddWorldMap(place);
  Control* skyGroup = dialog->AddGroup(parent, kSkyGroupId, Dialog::kGroupOuter);
  for (const std::int32_t id : {kEnableSkyId, kSkyHorizonId, kSkyViewportId}) dialog->AddCheckBox(skyGroup, id);
  const auto edit = [&](Control* group, std::int32_t id) {
    dialog->AddEdit(group, id, Dialog::kEditNumeric, 0, true, false);
  };
  edit(skyGroup, kTurbidityId);
  edit(skyGroup, kOzoneId);
  dialog->AddSeparator(skyGroup, kSkySeparators[0]);
  edit(skyGroup, kSkyIntensityDayId);
  edit(skyGroup, kSkyIntensityNightId);
  dialog->AddSeparator(skyGroup, kSkySeparators[1]);
  edit(skyGroup, kSkyChromaticityId);
  dialog->AddSeparator(skyGroup, kSkySeparators[2]);
  edit(skyGroup, kSkyGammaId);
  edit(skyGroup, kSkyHueId);
  edit(skyGroup, kSkySaturationId);
  Control* sunGroup = dialog->AddGroup(parent, kSunGroupId, Dialog::kGroupOuter);
  dialog->AddCheckBox(sunGroup, kEnableSunId);
  dialog->AddColor(sunGroup, kSunColorId);
  edit(sunGroup, kSunIntensityId);
  dialog->AddSeparator(sunGroup, kSkySeparators[3]);
  edit(sunGroup, kSunGammaId);
  edit(sunGroup, kSunHueId);
  edit(sunGroup, kSunSaturationId);
  // The light's own controls are shown inside the sky's dialog, its main panel within the sun
  // group and its shadow panel beside the groups. Without a light just these two are left out.
  if (NodeLight* light = GetGeneratedLight()) {
    light->AddLightPanel(*dialog, sunGroup, true);
    light->AddShadowPanel(*dialog, parent);
  }
  return dialog;
}

namespace {

// Raises the letters and the sun's path slightly above the plane of the ring and needles, which
// lie at height 0.
constexpr double kLift = 0.01;
// Letters reach from radius 0.85 to 0.95, between the needle tips at 0.8 and the ring at 1.
constexpr double kLetterInner = 0.85;
constexpr double kNeedleReach = 0.8;
constexpr double kNeedleHalfWidth = 0.06;
constexpr double kLetterSize = 0.1;

struct Stroke {
  double a0, b0, a1, b1;
};

// The letters' strokes in a square of kLetterSize: a across, b outwards from the centre.
constexpr Stroke kLetterN[] = {{0, 0, 0, 0.1}, {0, 0.1, 0.1, 0}, {0.1, 0, 0.1, 0.1}};
constexpr Stroke kLetterE[] = {{0, 0, 0, 0.1}, {0, 0.1, 0.1, 0.1}, {0, 0.05, 0.08, 0.05}, {0, 0, 0.1, 0}};
constexpr Stroke kLetterS[] = {{0.1, 0.1, 0, 0.075}, {0, 0.075, 0.1, 0.025}, {0.1, 0.025, 0, 0}};
constexpr Stroke kLetterW[] = {{0, 0.1, 0.025, 0}, {0.025, 0, 0.05, 0.06}, {0.05, 0.06, 0.075, 0}, {0.075, 0, 0.1, 0.1}};

}  // namespace

// Draws the compass, the sun's daily path and the sun in the node's rotation but around the world
// origin. Whatever the conditions decide, the base's Draw still runs and supplies the result.
bool NodeEnvironmentSky::Draw(ControlView3D* view) {
  const DataContainer* group = SkyGroup();
  const bool viewport = BoolOr(group, kSkyViewportId, true);
  if (view && view->ShowEnvironments() && view->ShowHelperObjects() && !view->IsHeadsetPass() && viewport) {
    // The path and the sun below read the model directly, so stale inputs must be recomputed
    // first.
    if (!computed) BeginSampling();
    const Matrix frame = GetWorldRotationMatrix();
    const auto at = [&](double x, double y, double z) {
      Vector out;
      // Transformed with w = 0 so that only rotation applies, then given w = 1 to serve as a
      // point.
      Matrix::TransformVector(out, frame, Vector{x, y, z, 0.0});
      out.w = 1.0;
      return out;
    };
    ViewLineBatch* ring = NodeSymbols::NewLines(Color{0.4, 0.5, 0.6, 1.0});
    ViewLineBatch* lines = NodeSymbols::NewLines(Color{0.5, 0.6, 0.7, 1.0});
    if (ring) {
      for (std::int32_t i = 0; i < 64; ++i) {
        const double a0 = i * 2.0 * kPi / 64.0, a1 = (i + 1) * 2.0 * kPi / 64.0;
        NodeSymbols::AddSegment(*ring, at(std::cos(a0), 0.0, std::sin(a0)), at(std::cos(a1), 0.0, std::sin(a1)));
      }
    }
    if (lines) {
      // North +z, east +x (where the sun rises), south -z, west -x.
      const struct {
        double dx, dz;
        const Stroke* strokes;
        std::size_t count;
      } letters[] = {{0, 1, kLetterN, std::size(kLetterN)},
                     {1, 0, kLetterE, std::size(kLetterE)},
                     {0, -1, kLetterS, std::size(kLetterS)},
                     {-1, 0, kLetterW, std::size(kLetterW)}};
      for (const auto& letter : letters) {
        // The across axis is the letter's direction turned a quarter in the plane. For north (0,
        // 1) it is (-1, 0), so the stroke point (0, 0) lands at x = 0.05, z = 0.85.
        const double tx = -letter.dz, tz = letter.dx;
        const auto point = [&](double a, double b) {
          const double r = kLetterInner + b, across = a - kLetterSize / 2.0;
          return at(letter.dx * r + tx * across, kLift, letter.dz * r + tz * across);
        };
        for (std::size_t k = 0; k < letter.count; ++k) {
          const Stroke& s = letter.strokes[k];
          NodeSymbols::AddSegment(*lines, point(s.a0, s.b0), point(s.a1, s.b1));
        }
      }
      // The one part that follows the node: a square around its position.
      const Vector centre = GetWorldPosition();
      // The first corner is repeated at the end so that four segments close the square.
      const double corners[5][2] = {{-0.1, -0.1}, {0.1, -0.1}, {0.1, 0.1}, {-0.1, 0.1}, {-0.1, -0.1}};
      for (int k = 0; k < 4; ++k) {
        const Vector p0 = at(corners[k][0], 0.0, corners[k][1]), p1 = at(corners[k + 1][0], 0.0, corners[k + 1][1]);
        NodeSymbols::AddSegment(*lines, Vector{centre.x + p0.x, centre.y + p0.y, centre.z + p0.z, 1.0},
                                Vector{centre.x + p1.x, centre.y + p1.y, centre.z + p1.z, 1.0});
      }
      // The sun's path over the day, closed, and the sun with its cross.
      Vector previous;
      // 180 steps of 8 minutes cover 24 hours; step 90 is 12:00. The remainder maps step 180 back
      // to hour 0, so the last segment ends exactly at the first point.
      for (std::int32_t j = 0; j <= 180; ++j) {
        const Vector d = SkyState::SunDirection(sky.GetLatitude(), sky.GetLongitude(), sky.GetDayOfYear(),
                                                (j % 180) * 24.0 / 180.0);
        const Vector p = at(d.x, d.y + kLift, d.z);
        if (j > 0) NodeSymbols::AddSegment(*lines, previous, p);
        previous = p;
      }
      const Vector& sun = sky.GetSunDirection();
      const Vector s = at(sun.x, sun.y + kLift, sun.z);
      NodeSymbols::AddSegment(*lines, s, at(0.0, 0.0, 0.0));
      for (int axis = 0; axis < 3; ++axis) {
        // The offsets are applied after the rotation, so the cross stays aligned with the world
        // axes however the node is turned.
        Vector a = s, b = s;
        double* ca = axis == 0 ? &a.x : axis == 1 ? &a.y : &a.z;
        double* cb = axis == 0 ? &b.x : axis == 1 ? &b.y : &b.z;
        *ca -= 0.1;
        *cb += 0.1;
        NodeSymbols::AddSegment(*lines, a, b);
      }
    }
    NodeSymbols::Submit(*view, ring);
    NodeSymbols::Submit(*view, lines);
    // Filled polygons need the Direct3D view; without it the line work above is still submitted.
    if (D3DView* renderer = GetViewServices().IsDirect3DReady() ? view->GetD3DView() : nullptr) {
      // The compass needles: a flat triangle from the centre out along each axis direction.
      const Color needle{0.4, 0.5, 0.6, 1.0};
      const double directions[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
      for (const auto& d : directions) {
        const double across = kNeedleHalfWidth;
        // The event takes four corners, so the centre is added as the fourth. It lies midway
        // between the two base corners and the shape stays a triangle: for north the tip is at z =
        // 0.8 and the base runs from x = -0.06 to 0.06.
        const Vector corners[4] = {at(d[0] * kNeedleReach, 0.0, d[1] * kNeedleReach),
                                   at(-d[1] * across, 0.0, d[0] * across), at(d[1] * across, 0.0, -d[0] * across),
                                   at(0.0, 0.0, 0.0)};
        renderer->CreatePolyEvent(nullptr, corners, needle, false, false, false);
      }
    }
  }
  return NodeEnvironment::Draw(view);
}

}  // namespace QEL
