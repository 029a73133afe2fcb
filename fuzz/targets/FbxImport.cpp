#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/DocumentScene.h"
#include "application/exchange/fbx/ImportFBX.h"
#include "fuzz/SceneKinds.h"
#include "library/geometry/CustomDataSurfacePoly.h"

namespace {

bool IsFinite(const QEL::Vector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

void Fail(const char* what) {
  std::fprintf(stderr, "A value that is not a number reached the document: %s\n", what);
  std::abort();
}

// Nothing a file holds may reach the document as an infinity or a NaN: neither a node's
// placement nor the points of its mesh.
void CheckFinite(QEL::Document& document) {
  std::vector<QEL::Node*> pending;
  if (QEL::Node* root = QEL::Node::FromObject(document.GetRootNode())) pending.push_back(root);
  while (!pending.empty()) {
    QEL::Node* node = pending.back();
    pending.pop_back();
    if (const QEL::DataContainer* xform = node->GetXFormAttributes()) {
      for (std::int32_t id : {QEL::Node::kTranslationId, QEL::Node::kRotationId, QEL::Node::kScaleId}) {
        if (xform->Find(id) && !IsFinite(xform->GetVector(id))) Fail("a placement");
      }
    }
    if (const auto* mesh = dynamic_cast<const QEL::CustomDataSurfacePoly*>(node->GetGeometry())) {
      if (const QEL::SurfaceChannel* positions = mesh->GetChannel(QEL::CustomDataSurfacePoly::SlotPositions)) {
        for (std::int32_t i = 0; i < positions->values.GetCount(); ++i) {
          if (!IsFinite(positions->values[i])) Fail("a mesh point");
        }
      }
    }
    for (std::int32_t i = 0; i < node->GetChildCount(); ++i) pending.push_back(node->GetChild(i));
  }
}

}  // namespace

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
    if (importer.ImportFile(QEL::String::FromUtf8(path.c_str())) && importer.BuildScene(true)) CheckFinite(document);
  }
  program.currentDocument = nullptr;
  return 0;
}
