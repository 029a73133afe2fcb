/*
 * Draws the frames of an offline render from its own document copy, camera, engine and view
 * buffer. Create makes the copy and hands it over, and Open builds the engine and the buffer. Each
 * frame then needs SetUpFrame before RenderFrame: the first evaluates the scene and renders the
 * shadow and reflection maps, the second draws the colour pass into the target bitmap.
 */
#include "application/WindowRenderSource.h"

#include <new>

#include "application/DocumentScene.h"
#include "application/WindowRender.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11ViewBuffer.h"
#include "library/d3d/d3d11/D3DRenderEvent.h"
#include "library/data/CustomDataView.h"
#include "library/nodes/Node.h"
#include "library/view/ControlView3D.h"

namespace QEL {

OfflineFrameSource::OfflineFrameSource(DocumentScene* copy, CustomDataView* view, std::int32_t antiAliasing)
    : document(copy), camera(view), antiAliasing(antiAliasing) {}

// The view was built on the engine, so it goes first; the camera and the copy go last, after the
// objects that drew from them.
OfflineFrameSource::~OfflineFrameSource() {
  delete view;
  delete engine;
  delete camera;
  delete document;
}

bool OfflineFrameSource::Open(std::int32_t outputWidth, std::int32_t outputHeight) {
  if (!document || !camera || view) return false;
  engine = new (std::nothrow) D3D11Engine(D3D11Engine::kRenderEngineId);
  if (!engine || !engine->InitCommon()) return false;
  view = new (std::nothrow) D3D11ViewBuffer(engine, outputWidth, outputHeight, antiAliasing);
  if (!view || !view->GetTargetTexture()) return false;
  width = outputWidth;
  height = outputHeight;
  return true;
}

// The scene is moved to the frame before the projection is updated and the view drawn, so both use
// that frame's state.
bool OfflineFrameSource::SetUpFrame(std::int32_t frame) {
  if (!view) return false;
  document->EvaluateAtTime(frame);
  camera->UpdateProjection(width, height);
  RenderContext context{document, camera, engine, view};
  if (!view->RenderView(context)) return false;
  // The frame's events come from the nodes as a viewport collects them, through a view
  // that has no window: the copy's nodes never see the user's viewports.
  ControlView3D collector;
  collector.SetD3DView(view);
  collector.SetDocument(document);
  collector.SetViewRecord(camera);
  collector.SetRect(0, 0, width, height);
  if (Node* root = Node::FromObject(document->GetRootNode())) root->Draw(&collector);
  view->RenderShadowMaps(context, D3DEngine::PassPlanarShadows);
  view->RenderReflectionMaps(context, D3DEngine::PassPlanarReflection);
  return true;
}

bool OfflineFrameSource::RenderFrame(Bitmap& target) {
  if (!view) return false;
  RenderContext context{document, camera, engine, view};
  return view->RenderView(context, D3DEngine::PassColor, 0.0, &target);
}

// The camera belongs to this call from the start, so the failure paths delete it; once the source
// is constructed, its destructor does.
RenderFrameSource* OfflineFrameSource::Create(const RenderProperties::Settings& settings, CustomDataView* camera) {
  auto* scene = CurrentScene();
  DocumentScene* copy = scene && camera ? scene->CreateCopy(DocumentScene::kOfflineRenderer, false) : nullptr;
  if (!copy) {
    delete camera;
    return nullptr;
  }
  auto* source = new (std::nothrow) OfflineFrameSource(copy, camera, settings.supersampling);
  if (!source) {
    delete copy;
    delete camera;
  }
  return source;
}

void OfflineFrameSource::Install() { WindowRender::SetRendererFactory(Create); }

}  // namespace QEL
