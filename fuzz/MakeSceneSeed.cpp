// Writes the seeds of the scene_nodes target: for every node and texture class the program
// registers, a scene payload of the root and one object of that class, named after the class.
// Run it again when node or texture classes are added:
//   build/bin/make_scene_seed fuzz/seeds/scene_nodes
#include <cstdio>
#include <limits>
#include <string>

#include "application/DocumentScene.h"
#include "library/core/MemoryStream.h"
#include "library/data/DataContainer.h"
#include "fuzz/SceneKinds.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/Node.h"
#include "library/data/Link.h"
#include "library/data/Noise.h"
#include "library/shading/TextureKinds.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironment.h"
#include "library/shading/NodeEnvironmentMap.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "library/shading/NodeEnvironmentSky.h"

namespace {

constexpr std::int32_t kEditableCurveClassId = 0x1710;
// A larger seed (the teapot stores some megabytes of mesh) slows every mutation of the target.
constexpr std::int64_t kLargestSeed = 1 << 20;

// What a damaged file can hold and a new object cannot: stored values outside the templates'
// ranges and links that form a cycle, written into the object the scene was made with.
using Damage = void (*)(QEL::Document& document, QEL::BaseClass& object);

QEL::BaseClass* AddTexture(QEL::Document& document, std::int32_t classId) {
  QEL::BaseClass* object = QEL::CreateObjectOfExactClass(&document, classId);
  if (object) document.GetClassLibrary()->AddObject(object, nullptr);
  return object;
}

void LinkTo(QEL::Document& document, QEL::DataContainer* group, std::int32_t linkId, const QEL::BaseClass* target) {
  QEL::Link* link = group && target ? group->GetLink(linkId) : nullptr;
  if (link) link->SetTarget(&document, target->GetObjectId());
}

// Turbulence of 10^9 octaves over noise of 10^9 octaves.
void EndlessOctaves(QEL::Document& document, QEL::BaseClass& turbulence) {
  QEL::BaseClass* noise = AddTexture(document, QEL::TextureNoise::kClassId);
  QEL::DataContainer* set = noise ? noise->GetLevel2Attributes()->GetContainer(QEL::TextureNoise::kNoiseId) : nullptr;
  if (set) set->SetInt32(QEL::Noise::kDepthId, 1000000000);
  turbulence.GetLevel2Attributes()->SetInt32(QEL::TextureTurbulence::kOctavesId, 1000000000);
  LinkTo(document, turbulence.GetLevel2Attributes(), QEL::TextureTurbulence::kInputId, noise);
}

// A checker split at its corner, every field sampling a ramp stretched over no width.
void EmptyFields(QEL::Document& document, QEL::BaseClass& checker) {
  QEL::BaseClass* ramp = AddTexture(document, QEL::TextureRamp::kClassId);
  QEL::DataContainer* group = checker.GetLevel2Attributes();
  group->SetFloat64(QEL::TextureChecker::kWidthUId, 0.0);
  group->SetFloat64(QEL::TextureChecker::kWidthVId, 1.0);
  for (std::int32_t i = 0; i < QEL::TextureComponents::Count(group); ++i) {
    QEL::DataContainer* field = QEL::TextureComponents::At(group, i);
    field->SetInt32(QEL::TextureChecker::kTypeId, i % 2 == 0 ? QEL::TextureChecker::kFieldTexture
                                                              : QEL::TextureChecker::kFieldTinted);
    LinkTo(document, field, QEL::TextureChecker::kTextureId, ramp);
  }
}

// Two tiles that sample each other.
void LinkCycle(QEL::Document& document, QEL::BaseClass& tile) {
  QEL::BaseClass* other = AddTexture(document, QEL::TextureTile::kClassId);
  if (!other) return;
  LinkTo(document, tile.GetLevel2Attributes(), QEL::TextureTile::kInputId, other);
  LinkTo(document, other->GetLevel2Attributes(), QEL::TextureTile::kInputId, &tile);
}

// Stored values no panel would write: the readers must keep sun, light and maps finite.
void BreakSky(QEL::Document&, QEL::BaseClass& node) {
  QEL::DataContainer* sky = node.GetLevel3Attributes();
  if (sky) {
    sky->SetFloat64(QEL::NodeEnvironmentSky::kLatitudeId, std::numeric_limits<double>::quiet_NaN());
    sky->SetFloat64(QEL::NodeEnvironmentSky::kLongitudeId, std::numeric_limits<double>::infinity());
    sky->SetFloat64(QEL::NodeEnvironmentSky::kTurbidityId, std::numeric_limits<double>::quiet_NaN());
    sky->SetInt32(QEL::NodeEnvironmentSky::kTimeZoneId, std::numeric_limits<std::int32_t>::min());
  }
  if (QEL::DataContainer* group = node.GetLevel2Attributes()) group->SetInt32(QEL::NodeEnvironment::kMapSizeIndexId, 99);
}

void BreakMap(QEL::Document&, QEL::BaseClass& node) {
  if (QEL::DataContainer* map = node.GetLevel3Attributes()) {
    map->SetString(QEL::NodeEnvironmentMap::kFileNameId, QEL::String(u"missing/none.png"));
    map->SetInt32(QEL::NodeEnvironmentMap::kFileLayoutId, 99);
    map->SetFloat64(QEL::NodeEnvironmentMap::kMapGammaId, 0.0);
  }
  if (QEL::DataContainer* group = node.GetLevel2Attributes()) group->SetInt32(QEL::NodeEnvironment::kMapSizeIndexId, -7);
}

// A capture that is no strip of six faces, and settings past the template's ends.
void BreakProbe(QEL::Document&, QEL::BaseClass& node) {
  QEL::DataContainer* probe = node.GetLevel3Attributes();
  if (!probe) return;
  probe->SetBitmap(QEL::NodeEnvironmentProbe::kCaptureImageId, QEL::Bitmap::CreateNew(QEL::RGBAFloat, 4, 5));
  probe->SetInt32(QEL::NodeEnvironmentProbe::kResolutionIndexId, 1 << 20);
  probe->SetFloat64(QEL::NodeEnvironmentProbe::kDistanceMinId, std::numeric_limits<double>::quiet_NaN());
}

const struct {
  const char* name;
  std::int32_t classId;
  Damage damage;
} kDamagedScenes[] = {
    {"TextureTurbulenceEndlessOctaves", QEL::TextureTurbulence::kClassId, EndlessOctaves},
    {"TextureCheckerEmptyFields", QEL::TextureChecker::kClassId, EmptyFields},
    {"TextureTileLinkCycle", QEL::TextureTile::kClassId, LinkCycle},
    {"NodeEnvironmentSky-NonFinitePlace", QEL::NodeEnvironmentSky::kSkyClassId, BreakSky},
    {"NodeEnvironmentMap-MissingFileOddLayout", QEL::NodeEnvironmentMap::kMapClassId, BreakMap},
    {"NodeEnvironmentCapture-ShortStrip", QEL::NodeEnvironmentProbe::kProbeClassId, BreakProbe},
};

// The stored curve of an editable curve: an open and a closed fragment, some points selected.
QEL::CustomDataCurve* EditableCurveSeed() {
  auto* curve = new QEL::CustomDataCurve;
  for (int f = 0; f < 2; ++f) {
    auto* fragment = new QEL::CurveFragment;
    fragment->closed = f == 1;
    fragment->interpolation = f == 0 ? QEL::CurveFragment::Bezier : QEL::CurveFragment::BSpline;
    fragment->degree = 3;
    fragment->flags = f == 0 ? 0x4 : 0;
    for (int i = 0; i < 5; ++i) {
      QEL::CurveControlPoint point;
      point.position = QEL::Vector{double(i), double((i * 3) % 4), double(f), 1.0};
      point.flags = i == 2 ? 0x4 : 0;
      fragment->points.Add(point);
    }
    fragment->RebuildSpans();
    curve->GetFragments().Add(fragment);
  }
  return curve;
}

// A scene of the root and one node or texture of the class, as a payload; empty when the class
// makes neither.
QEL::MemoryStream* SceneOf(QEL::fuzz::SceneProgram& program, std::int32_t classId, Damage damage = nullptr) {
  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  program.currentDocument = &document;
  QEL::MemoryStream* payload = nullptr;
  QEL::BaseClass* rootObject = QEL::fuzz::AddSceneRoot(document);
  if (rootObject) {
    QEL::BaseClass* object = QEL::CreateObjectOfExactClass(&document, classId);
    QEL::Node* node = QEL::Node::FromObject(object);
    if (node && classId == kEditableCurveClassId) node->SetGeometry(EditableCurveSeed());
    if (object && !node && !QEL::Texture::FromObject(object)) {
      object->Destroy(nullptr);
      object = nullptr;
    }
    if (object) {
      document.GetClassLibrary()->AddObject(object, nullptr);
      if (node) QEL::Node::AddChild(QEL::Node::FromObject(rootObject), node, nullptr);
      if (damage) damage(document, *object);
      document.FinishSceneEdit();
      payload = new QEL::MemoryStream;
      if (!document.Write(*payload)) {
        delete payload;
        payload = nullptr;
      }
    }
  }
  program.currentDocument = nullptr;
  return payload;
}

// Writes the payload (taken) under the name; false when it cannot be written. Payloads above
// the largest seed are left out.
bool WriteSeed(const std::string& folder, const std::string& name, QEL::MemoryStream* payload, std::int32_t& written) {
  if (!payload) return true;
  if (payload->GetSize() > kLargestSeed) {
    delete payload;
    return true;
  }
  const std::string path = folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  const bool ok = file && std::fwrite(payload->GetData(), 1, payload->GetSize(), file) ==
                              static_cast<std::size_t>(payload->GetSize());
  if (file) std::fclose(file);
  delete payload;
  written += ok ? 1 : 0;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_scene_seed <folder>\n");
    return 2;
  }
  QEL::fuzz::SceneProgram& program = QEL::fuzz::StartSceneProgram();
  std::int32_t written = 0;
  for (std::int32_t i = 0; i < QEL::GetClassInfoCount(); ++i) {
    const QEL::ClassInfo* info = QEL::GetClassInfo(i);
    const std::int32_t family = info ? info->classId & 0xF000 : 0;
    if (!info || info->classId == QEL::fuzz::kRootClassId || (family != 0x1000 && family != 0x2000)) continue;
    if (!WriteSeed(argv[1], info->internalName.ToUtf8(), SceneOf(program, info->classId), written)) return 1;
  }
  for (const auto& scene : kDamagedScenes) {
    if (!WriteSeed(argv[1], scene.name, SceneOf(program, scene.classId, scene.damage), written)) return 1;
  }
  std::printf("%d scenes\n", written);
  return 0;
}
