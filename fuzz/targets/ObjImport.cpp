#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "application/DocumentScene.h"
#include "application/exchange/ImportOBJ.h"
#include "fuzz/SceneKinds.h"

// An OBJ text scanned and imported into a document with a root, as the import window runs
// both passes; with FUZZ_MTL the input is a material library that a fixed OBJ text names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::SceneProgram& program = QEL::fuzz::StartSceneProgram();
  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  program.currentDocument = &document;
  QEL::fuzz::AddSceneRoot(document);
  QEL::ImportOBJ importer;
#ifdef FUZZ_MTL
  static const std::string folder = "/tmp/vantor-fuzz-mtl-" + std::to_string(getpid()) + "/";
  static const int made = ::mkdir(folder.c_str(), 0700);
  (void)made;
  if (std::FILE* file = std::fopen((folder + "lib.mtl").c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  const char obj[] = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl A\nf 1 2 3\n";
  importer.SetPath(QEL::String::FromUtf8((folder + "in.obj").c_str()));
  importer.GetText().SetText(obj, sizeof(obj) - 1);
#else
  importer.GetText().SetText(reinterpret_cast<const char*>(data), static_cast<std::int64_t>(size));
#endif
  importer.Parse(false, &document);
  importer.ImportFile();
  program.currentDocument = nullptr;
  return 0;
}
