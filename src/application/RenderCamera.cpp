/*
 * Turns a render view number into a view record that belongs to the caller, either a newly made
 * camera view or a clone of an existing view.
 */
#include "application/RenderCamera.h"

#include "application/DocumentScene.h"
#include "library/data/ClassLibrary.h"
#include "library/data/CustomDataView.h"
#include "library/data/DataContainer.h"

namespace QEL {

namespace {

CustomDataView* CopyOf(const CustomDataView* view) {
  return view ? static_cast<CustomDataView*>(view->Clone()) : nullptr;
}

}  // namespace

CustomDataView* ChooseRenderCamera(const DocumentScene& document, std::int32_t renderView,
                                   const CustomDataView* activeView) {
  ClassLibrary* objects = const_cast<DocumentScene&>(document).GetClassLibrary();
  // An id that names no object fails here, misses the negative range below as well, and ends at
  // the active view.
  if (renderView >= 0 && objects && objects->FindObject(renderView)) {
    auto* camera = static_cast<CustomDataView*>(CustomDataView::Create());
    if (!camera || !camera->InitDefaultAttributes()) {
      delete camera;
      return nullptr;
    }
    DataContainer* a = camera->GetAttributes();
    a->SetInt32(CustomDataView::kShadingModeId, 2);
    a->SetInt32(CustomDataView::kViewTypeId, CustomDataView::kCamera);
    a->SetInt32(CustomDataView::kCameraId, renderView);
    return camera;
  }
  // Adding 5 turns -5 into view index 0 and -2 into index 3.
  if (renderView >= -5 && renderView <= -2) return CopyOf(document.GetView(renderView + 5));
  return CopyOf(activeView ? activeView : document.GetView(0));
}

}  // namespace QEL
