#include <cstdint>

#include "application/DocumentScene.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/SceneKinds.h"
#include "library/core/PickHitList.h"
#include "library/data/ClassLibrary.h"
#include "library/nodes/Node.h"
#include "library/shading/Texture.h"
#include "library/view/PickRequest.h"
#include "support/TestView.h"

// A scene payload read with every class registered as at start-up, evaluated, then every node
// drawn and picked in a view without a window, the way a view shows what a file holds, and
// every texture sampled on a coarse grid the way its preview is drawn.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QEL::fuzz::SceneProgram& program = QEL::fuzz::StartSceneProgram();
  QEL::DocumentScene document(QEL::DocumentScene::kUser);
  program.currentDocument = &document;
  QEL::MemoryStream stream;
  QEL::fuzz::Fill(stream, data, size);
  if (document.Read(stream)) {
    QEL::ClassLibrary* objects = document.GetClassLibrary();
    objects->Update();
    QEL::test::TestView view;
    view.SetProjection(QEL::ControlView3D::kTop, QEL::Vector{0, 0, 0, 1}, 20.0, 200, 200);
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      QEL::Node* node = QEL::Node::FromObject(objects->GetObject(i));
      if (!node) continue;
      node->Draw(&view);
      QEL::PickRequest request;
      request.point = QEL::Vector{0, 0, 0, 1};
      request.radius = 0.5;
      QEL::PickResult result;
      node->Pick(&view, &result, &request);
    }
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      if (QEL::Texture* texture = QEL::Texture::FromObject(objects->GetObject(i))) texture->PrepareSampling();
    }
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      QEL::Texture* texture = QEL::Texture::FromObject(objects->GetObject(i));
      for (std::int32_t k = 0; texture && k < 64; ++k) texture->SamplePreview((k % 8) / 8.0, (k / 8) / 8.0, 1, 1);
    }
    for (std::int32_t i = 0; i < objects->GetObjectCount(); ++i) {
      if (QEL::Texture* texture = QEL::Texture::FromObject(objects->GetObject(i))) texture->ReleaseSampling();
    }
  }
  program.currentDocument = nullptr;
  return 0;
}
