// Writes the seed of the scene_nodes target: a scene payload holding one node of every node
// class the program registers, each under the root. Run it again when node classes are added:
//   build/bin/make_scene_seed fuzz/seeds/scene_nodes/every_class
#include <cstdio>

#include "application/DocumentScene.h"
#include "library/core/MemoryStream.h"
#include "library/data/DataContainer.h"
#include "fuzz/SceneKinds.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/nodes/Node.h"

namespace {

constexpr std::int32_t kRootClassId = 0x1F00;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_scene_seed <output>\n");
    return 2;
  }
  QEL::fuzz::SceneProgram& program = QEL::fuzz::StartSceneProgram();
  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  program.currentDocument = &document;
  if (!document.InitDefaults()) return 1;
  QEL::BaseClass* rootObject = QEL::CreateObjectOfClass(&document, nullptr, kRootClassId);
  if (!rootObject) return 1;
  document.GetClassLibrary()->AddObject(rootObject, nullptr);
  document.GetAttributes()->SetInt32(QEL::DocumentScene::kRootNodeId, rootObject->GetObjectId());
  QEL::Node* root = QEL::Node::FromObject(rootObject);
  std::int32_t nodes = 0;
  for (std::int32_t i = 0; i < QEL::GetClassInfoCount(); ++i) {
    const QEL::ClassInfo* info = QEL::GetClassInfo(i);
    if (!info || info->classId == kRootClassId || (info->classId & 0xF000) != 0x1000) continue;
    QEL::BaseClass* object = QEL::CreateObjectOfExactClass(&document, info->classId);
    QEL::Node* node = QEL::Node::FromObject(object);
    if (!node) continue;
    document.GetClassLibrary()->AddObject(node, nullptr);
    QEL::Node::AddChild(root, node, nullptr);
    ++nodes;
  }
  document.FinishSceneEdit();
  QEL::MemoryStream stream;
  if (!document.Write(stream)) return 1;
  FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 1;
  const bool written = std::fwrite(stream.GetData(), 1, stream.GetSize(), file) == static_cast<std::size_t>(stream.GetSize());
  std::fclose(file);
  std::printf("%d nodes\n", nodes);
  program.currentDocument = nullptr;
  return written ? 0 : 1;
}
