// Writes the seeds of the scene_nodes target: for every node class the program registers, a
// scene payload of the root and one node of that class, named after the class. Run it again
// when node classes are added:
//   build/bin/make_scene_seed fuzz/seeds/scene_nodes
#include <cstdio>
#include <string>

#include "application/DocumentScene.h"
#include "library/core/MemoryStream.h"
#include "library/data/DataContainer.h"
#include "fuzz/SceneKinds.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/geometry/CustomDataCurve.h"
#include "library/nodes/Node.h"

namespace {

constexpr std::int32_t kRootClassId = 0x1F00;
constexpr std::int32_t kEditableCurveClassId = 0x1710;
// A larger seed (the teapot stores some megabytes of mesh) slows every mutation of the target.
constexpr std::int64_t kLargestSeed = 1 << 20;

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

// A scene of the root and one node of the class, as a payload; empty when the class makes no node.
QEL::MemoryStream* SceneOf(QEL::fuzz::SceneProgram& program, std::int32_t classId) {
  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  program.currentDocument = &document;
  QEL::MemoryStream* payload = nullptr;
  QEL::BaseClass* rootObject = document.InitDefaults() ? QEL::CreateObjectOfClass(&document, nullptr, kRootClassId) : nullptr;
  if (rootObject) {
    document.GetClassLibrary()->AddObject(rootObject, nullptr);
    document.GetAttributes()->SetInt32(QEL::DocumentScene::kRootNodeId, rootObject->GetObjectId());
    QEL::Node* node = QEL::Node::FromObject(QEL::CreateObjectOfExactClass(&document, classId));
    if (node && classId == kEditableCurveClassId) node->SetGeometry(EditableCurveSeed());
    if (node) {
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
    const std::string path = std::string(argv[1]) + "/" + info->internalName.ToUtf8();
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file && std::fwrite(payload->GetData(), 1, payload->GetSize(), file) ==
                                static_cast<std::size_t>(payload->GetSize());
    if (file) std::fclose(file);
    delete payload;
    if (!ok) return 1;
    ++written;
  }
  std::printf("%d scenes\n", written);
  return 0;
}
