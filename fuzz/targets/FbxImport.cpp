#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "application/DocumentScene.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "fuzz/SceneKinds.h"

// An FBX file parsed and built into a document with a root, as the import window runs both
// steps with every option on.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::SceneProgram& program = QEL::fuzz::StartSceneProgram();
  static const std::string path = "/tmp/vantor-fuzz-fbx-" + std::to_string(getpid()) + ".fbx";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  program.currentDocument = &document;
  QEL::fuzz::AddSceneRoot(document);
  {
    QEL::ImportFBX importer;
    for (bool& option : importer.options) option = true;
    importer.scale = 0.01;
    if (importer.ImportFile(QEL::String::FromUtf8(path.c_str()))) importer.BuildScene(true);
  }
  program.currentDocument = nullptr;
  return 0;
}
