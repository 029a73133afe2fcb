#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "application/DocumentScene.h"
#include "application/exchange/ImportOBJ.h"
#include "fuzz/SceneKinds.h"
#include "library/geometry/CustomDataSurfacePoly.h"
#include "library/geometry/NodeSurface.h"
#include "library/shading/MaterialUniversal.h"

namespace {

bool Finite(const QEL::Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The channels the file fills: positions and texture coordinates. The normals are derived, and
// finite positions near the largest double overflow in their cross products.
bool FiniteMesh(const QEL::CustomDataSurface* geometry) {
  const auto* mesh = dynamic_cast<const QEL::CustomDataSurfacePoly*>(geometry);
  for (std::int32_t slot : {QEL::CustomDataSurfacePoly::SlotPositions, QEL::CustomDataSurfacePoly::SlotMapping0}) {
    if (!mesh) break;
    const QEL::SurfaceChannel* channel = mesh->GetChannel(slot);
    for (std::int32_t i = 0; channel && i < channel->values.GetCount(); ++i) {
      if (!Finite(channel->values[i])) return false;
    }
  }
  return true;
}

// Nothing the file says may reach the document as a value that is not a finite number:
// neither the stored and evaluated meshes' values nor the materials' colours.
void CheckFinite(QEL::DocumentScene& document) {
  QEL::ClassLibrary* objects = document.GetClassLibrary();
  for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
    QEL::BaseClass* object = objects->GetObject(i);
    if (auto* surface = dynamic_cast<QEL::NodeSurface*>(object)) {
      if (!FiniteMesh(surface->GetBaseGeometry()) || !FiniteMesh(surface->GetSurface())) std::abort();
    }
    if (object->GetClassId() == QEL::MaterialUniversal::kUniversalClassId) {
      QEL::DataContainer* values = object->GetLevel2Attributes();
      for (std::int32_t id : {QEL::MaterialUniversal::kDiffuseColorId, QEL::MaterialUniversal::kSpecularColorId}) {
        const QEL::Color c = values->GetColor(id);
        if (!std::isfinite(c.red) || !std::isfinite(c.green) || !std::isfinite(c.blue)) std::abort();
      }
      if (!std::isfinite(values->GetFloat64(QEL::MaterialUniversal::kSpecularGlossinessId))) std::abort();
    }
  }
}

}  // namespace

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
  CheckFinite(document);
  program.currentDocument = nullptr;
  return 0;
}
