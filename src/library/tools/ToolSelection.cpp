// The tool base's selection by click and by rectangle: in object mode the document's node
// selection with its undo steps, in the element modes the edited node's own rules.
#include <new>

#include "library/core/PickHitList.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DocumentInterface.h"
#include "library/data/HistoryCommand.h"
#include "library/data/ManagerHistory.h"
#include "library/geometry/NodeSurfacePolyEdit.h"
#include "library/nodes/Node.h"
#include "library/tools/Tool.h"
#include "library/view/ControlView3D.h"
#include "library/view/PickRequest.h"
#include "library/view/ViewServices.h"

namespace QEL {

namespace {

constexpr std::int32_t kNodes = ClassLibrary::kSelectionNodes;

// The edited node of an element mode, as the node slots take it.
Node* EditedNodeOf(const Tool& tool) {
  if (tool.GetEditMode() == Tool::kEditCurvePoints) return tool.GetEditedCurveNode();
  if (tool.GetEditMode() == Tool::kEditMesh) return tool.GetEditedMeshNode();
  return nullptr;
}

}  // namespace

// In object mode a click on a gizmo handle leaves the selection alone, because it belongs to the
// handle. In the element modes the edited node decides what the click selects.
void Tool::SelectAt(ControlView3D* view, const PointInt& pixel, bool isSelectTool, bool uniqueOnly) {
  if (!view) return;
  const std::int32_t mode = GetEditMode();
  if (mode == kEditObjects) {
    if (HitTestHandles(view, pixel) != 0) return;
    // A unique pick over several objects is no pick at all, not a click into empty space.
    if (uniqueOnly && CountHitsAt(view, pixel) > 1) return;
    Node* picked = view->PickNodeAt(pixel, uniqueOnly);
    const bool control = IsControlKeyDown();
    // With another tool and plain-click selection off, a plain click changes nothing. A control
    // click replaces the selection here instead of adding to it, and on empty space it clears it.
    if (!isSelectTool && !GetViewServices().SelectsOnPlainClick()) {
      if (control) SetSelection(picked);
      return;
    }
    // Control on a node toggles it through AddSelection, and control on empty space keeps the
    // selection. A plain click there clears it.
    if (picked) {
      if (control) {
        AddSelection(picked);
      } else {
        SetSelection(picked);
      }
    } else if (!control) {
      SetSelection(nullptr);
    }
    return;
  }
  Node* edited = EditedNodeOf(*this);
  if (!edited) return;
  if (HitTestHandles(view, pixel) != 0) {
    edited->SelectComponentAtGizmo(view, pixel, 1);
  } else if (isSelectTool || GetViewServices().SelectsOnPlainClick() || IsControlKeyDown()) {
    edited->SelectComponentAt(view, pixel, 1);
  }
}

void Tool::SelectInRectangle(ControlView3D* view, const RectInt& rect) {
  if (!view) return;
  if (GetEditMode() == kEditObjects) {
    SelectObjectsInRectangle(view, rect);
  } else if (Node* edited = EditedNodeOf(*this)) {
    edited->SelectComponentsInRect(view, rect, 0);
  }
}

// Null clears the selection. Both early returns come before the command is made, so a click that
// changes nothing leaves no undo step.
void Tool::SetSelection(BaseClass* object) {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  if (!library || !history) return;
  const std::int32_t count = library->GetSelectedCount(kNodes);
  if (object && count == 1 && library->GetSelected(kNodes, 0) == object) return;
  if (!object && count == 0) return;
  auto* command = new (std::nothrow) HistoryCommand(u"Set Selection");
  if (!command) return;
  history->PushUndo(command);
  library->SelectOnly(kNodes, object, command);
  FinishSelectionChange();
}

// Works as a toggle: a node that is already selected is removed.
void Tool::AddSelection(BaseClass* object) {
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  if (!object || !library || !history) return;
  auto* command = new (std::nothrow) HistoryCommand(u"Add Selection");
  if (!command) return;
  history->PushUndo(command);
  if (library->IsSelected(kNodes, object)) {
    // RemoveFromSelection takes no command, so the old selection has to be recorded before the
    // node is taken out.
    library->RecordSelectionChange(kNodes, command);
    library->RemoveFromSelection(kNodes, object);
  } else {
    library->AddToSelection(kNodes, object, command);
  }
  FinishSelectionChange();
}

void Tool::SelectObjectsInRectangle(ControlView3D* view, const RectInt& rect) {
  Document* document = view ? view->GetDocument() : nullptr;
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  ManagerHistory* history = document ? document->GetHistory() : nullptr;
  if (!library || !history || view->GetViewKind() == ControlView3D::kEmpty) return;
  PickRequest request;
  request.rectangle = true;
  // The request carries the same two corners twice, as world points and as pixels.
  request.corners[0] = view->PixelToWorld(rect.left, rect.top);
  request.corners[1] = view->PixelToWorld(rect.right, rect.bottom);
  request.pixelCorners[0][0] = rect.left;
  request.pixelCorners[0][1] = rect.top;
  request.pixelCorners[1][0] = rect.right;
  request.pixelCorners[1][1] = rect.bottom;
  PickResult result;
  Node* single = Node::FromObject(view->GetSingleSelectedObject());
  // The view's single selected object is picked first; the document's root is tried when there is
  // none or when that pick returns false.
  if (!single || !single->Pick(view, &result, &request)) {
    if (Node* root = Node::FromObject(document->GetRootNode())) root->Pick(view, &result, &request);
  }
  result.CollectNodes();
  auto* command = new (std::nothrow) HistoryCommand(u"Rect Selection");
  if (!command) return;
  // The rectangle adds to the selection: nodes selected earlier stay selected even if they lie
  // outside it.
  for (const auto* entry = result.GetNodes().GetHead(); entry; entry = entry->next) {
    if (entry->value) library->AddToSelection(kNodes, entry->value, command);
  }
  // The command is pushed after it has been filled, unlike in SetSelection, so that a rectangle
  // that recorded nothing adds no undo step. Until it is pushed it belongs to this method, which
  // deletes it.
  if (command->GetDataCount() == 0) {
    delete command;
  } else {
    history->PushUndo(command);
  }
  FinishSelectionChange();
}

// Shared end of the selection changes above. The centre is updated before Reset and the
// announcement, so both run with the new centre in place.
void Tool::FinishSelectionChange() {
  Document* document = GetDocument();
  if (!document) return;
  document->UpdateSelectionCenter(true);
  Reset();
  document->AnnounceSelectionChange();
}

}  // namespace QEL
