// Writes the seeds of the scene_nodes target: for every node class the program registers, a
// scene payload of the root and one node of that class, named after the class. Run it again
// when node classes are added:
//   build/bin/make_scene_seed fuzz/seeds/scene_nodes
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "application/DocumentScene.h"
#include "library/core/MemoryStream.h"
#include "library/data/DataContainer.h"
#include "fuzz/SceneKinds.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/nodes/Node.h"
#include "library/shading/NodeEnvironment.h"
#include "library/image/Bitmap.h"
#include "library/shading/NodeEnvironmentMap.h"
#include "library/shading/NodeEnvironmentProbe.h"
#include "library/shading/NodeEnvironmentSky.h"

namespace {

constexpr std::int32_t kRootClassId = 0x1F00;
// A larger seed (the teapot stores some megabytes of mesh) slows every mutation of the target.
constexpr std::int64_t kLargestSeed = 1 << 20;

using Mutation = void (*)(QEL::Node& node);

// Stored values no panel would write: the readers must keep sun, light and maps finite.
void BreakSky(QEL::Node& node) {
  QEL::DataContainer* sky = node.GetLevel3Attributes();
  if (sky) {
    sky->SetFloat64(QEL::NodeEnvironmentSky::kLatitudeId, std::numeric_limits<double>::quiet_NaN());
    sky->SetFloat64(QEL::NodeEnvironmentSky::kLongitudeId, std::numeric_limits<double>::infinity());
    sky->SetFloat64(QEL::NodeEnvironmentSky::kTurbidityId, std::numeric_limits<double>::quiet_NaN());
    sky->SetInt32(QEL::NodeEnvironmentSky::kTimeZoneId, std::numeric_limits<std::int32_t>::min());
  }
  if (QEL::DataContainer* group = node.GetLevel2Attributes()) group->SetInt32(QEL::NodeEnvironment::kMapSizeIndexId, 99);
}

void BreakMap(QEL::Node& node) {
  if (QEL::DataContainer* map = node.GetLevel3Attributes()) {
    map->SetString(QEL::NodeEnvironmentMap::kFileNameId, QEL::String(u"missing/none.png"));
    map->SetInt32(QEL::NodeEnvironmentMap::kFileLayoutId, 99);
    map->SetFloat64(QEL::NodeEnvironmentMap::kMapGammaId, 0.0);
  }
  if (QEL::DataContainer* group = node.GetLevel2Attributes()) group->SetInt32(QEL::NodeEnvironment::kMapSizeIndexId, -7);
}

// A capture that is no strip of six faces, and settings past the template's ends.
void BreakProbe(QEL::Node& node) {
  QEL::DataContainer* probe = node.GetLevel3Attributes();
  if (!probe) return;
  probe->SetBitmap(QEL::NodeEnvironmentProbe::kCaptureImageId, QEL::Bitmap::CreateNew(QEL::RGBAFloat, 4, 5));
  probe->SetInt32(QEL::NodeEnvironmentProbe::kResolutionIndexId, 1 << 20);
  probe->SetFloat64(QEL::NodeEnvironmentProbe::kDistanceMinId, std::numeric_limits<double>::quiet_NaN());
}

const struct {
  std::int32_t classId;
  const char* name;
  Mutation mutation;
} kVariants[] = {
    {QEL::NodeEnvironmentSky::kSkyClassId, "NodeEnvironmentSky-NonFinitePlace", BreakSky},
    {QEL::NodeEnvironmentMap::kMapClassId, "NodeEnvironmentMap-MissingFileOddLayout", BreakMap},
    {QEL::NodeEnvironmentProbe::kProbeClassId, "NodeEnvironmentCapture-ShortStrip", BreakProbe},
};

// A scene of the root and one node of the class, as a payload; empty when the class makes no node.
QEL::MemoryStream* SceneOf(QEL::fuzz::SceneProgram& program, std::int32_t classId, Mutation mutation = nullptr) {
  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  program.currentDocument = &document;
  QEL::MemoryStream* payload = nullptr;
  QEL::BaseClass* rootObject = document.InitDefaults() ? QEL::CreateObjectOfClass(&document, nullptr, kRootClassId) : nullptr;
  if (rootObject) {
    document.GetClassLibrary()->AddObject(rootObject, nullptr);
    document.GetAttributes()->SetInt32(QEL::DocumentScene::kRootNodeId, rootObject->GetObjectId());
    QEL::Node* node = QEL::Node::FromObject(QEL::CreateObjectOfExactClass(&document, classId));
    if (node) {
      if (mutation) mutation(*node);
      document.GetClassLibrary()->AddObject(node, nullptr);
      QEL::Node::AddChild(QEL::Node::FromObject(rootObject), node, nullptr);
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

bool WriteSeed(const std::string& path, QEL::MemoryStream* payload) {
  FILE* file = std::fopen(path.c_str(), "wb");
  const bool ok = file && std::fwrite(payload->GetData(), 1, payload->GetSize(), file) ==
                              static_cast<std::size_t>(payload->GetSize());
  if (file) std::fclose(file);
  delete payload;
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
    if (!info || info->classId == kRootClassId || (info->classId & 0xF000) != 0x1000) continue;
    QEL::MemoryStream* payload = SceneOf(program, info->classId);
    if (!payload) continue;
    if (payload->GetSize() > kLargestSeed) {
      delete payload;
      continue;
    }
    if (!WriteSeed(std::string(argv[1]) + "/" + info->internalName.ToUtf8(), payload)) return 1;
    ++written;
  }
  for (const auto& variant : kVariants) {
    QEL::MemoryStream* payload = SceneOf(program, variant.classId, variant.mutation);
    if (!payload) continue;
    if (!WriteSeed(std::string(argv[1]) + "/" + variant.name, payload)) return 1;
    ++written;
  }
  std::printf("%d scenes\n", written);
  return 0;
}
