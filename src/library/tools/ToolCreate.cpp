/*
 * Makes an object on a left press and then lets mouse movement size it, step by step. The press
 * stores one InteractiveCreation record in the program services; moves write measured distances
 * into its current steps, and releases advance its step index until the list is used up. The
 * handlers for moves and releases, and the task list of the panel, reach the record through
 * GetRunningCreation, which ends a stale one before its pointers are used. The destructor,
 * SetActive and OnFocusLost compare the record's tool themselves and end it through EndCreation,
 * which frees the steps and resets the record.
 */
#include "library/tools/ToolCreate.h"

#include <cmath>
#include <new>

#include "library/core/ClassIds.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/AttributeTemplateRegistry.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/ControlProgress.h"
#include "library/gui/Dialog.h"
#include "library/nodes/HandleList.h"
#include "library/nodes/Node.h"
#include "library/view/ControlView3D.h"

namespace QEL {

namespace {

// The fixed turns of a new object in the front and side views, in degrees.
const Vector kFrontTurn{-90.0, 0.0, 0.0, 0.0};
const Vector kSideTurn{-90.0, 0.0, -90.0, 0.0};

// The first handle after the phase that starts at index; the count when none follows.
std::int32_t EndOfPhase(const HandleList& steps, std::int32_t index) {
  // Steps of one phase must stand next to each other, since the scan stops at the first different
  // phase value. For phases 0, 0, 1 an index of 0 gives 2 and an index of 2 gives 3, the count.
  // OnLButtonUp relies on that count to recognise the end.
  const CreationDragValue* first = steps.GetHandle(index);
  if (!first) return steps.GetCount();
  std::int32_t end = index;
  while (end < steps.GetCount() && steps.GetHandle(end)->phase == first->phase) ++end;
  return end;
}

// The world step of one pixel outside the view's edge along the pixel axis, times the
// number of pixels outside; component 0 x, 2 z.
double BeyondEdge(ControlView3D& view, double clampedX, double clampedY, double outsideX, double outsideY,
                  int component) {
  if (outsideX == 0.0 && outsideY == 0.0) return 0.0;
  const Vector at = view.PixelToWorld(clampedX, clampedY);
  // Only the sign of the overshoot is used for the neighbouring pixel, so step already carries the
  // direction and count stays positive. A step of 0.5 at the edge with 10 pixels outside gives
  // 5.0.
  const double sx = outsideX > 0.0 ? 1.0 : (outsideX < 0.0 ? -1.0 : 0.0);
  const double sy = outsideY > 0.0 ? 1.0 : (outsideY < 0.0 ? -1.0 : 0.0);
  const Vector next = view.PixelToWorld(clampedX + sx, clampedY + sy);
  const double step = component == 0 ? next.x - at.x : next.z - at.z;
  const double count = component == 0 ? std::fabs(outsideX) : std::fabs(outsideY);
  // A step that is not finite adds nothing, so the distance measured up to the edge is still
  // usable.
  return std::isfinite(step) ? step * count : 0.0;
}

}  // namespace

BaseClass* ToolCreate::New() { return new (std::nothrow) ToolCreate; }

bool ToolCreate::RegisterTemplate() {
  auto* own = new (std::nothrow) AttributeTemplate(u"Tool Create", kClassId);
  return own && QEL::RegisterTemplate(own);
}

const AttributeTemplate* ToolCreate::FindTemplate() { return QEL::FindTemplate(kClassId); }

ToolCreate::~ToolCreate() {
  // The record holds a plain pointer to its tool, so it must be ended before this object goes
  // away. The cast in EndCreation still finds a ToolCreate while this destructor body runs.
  if (InteractiveCreation* creation = Services().GetInteractiveCreation(); creation && creation->tool == this) {
    EndCreation(*creation);
  }
}

String ToolCreate::GetClassName() const { return u"ToolCreate"; }
std::int32_t ToolCreate::GetClassId() const { return kClassId; }
std::int32_t ToolCreate::GetClassIdMask() const { return ClassIdMask::Kind; }
std::int32_t ToolCreate::GetClassLevel() const { return ClassLevel::Second; }

bool ToolCreate::Init() {
  if (!Tool::Init()) return false;
  return CreateOwnGroup(ClassLevel::Second, kClassId) != nullptr;
}

Dialog* ToolCreate::BuildDialog(Window* window, Control* parent) {
  auto* dialog = new (std::nothrow) Dialog(window);
  if (!dialog) return nullptr;
  dialog->SetData(GetOwnGroup(), FindTemplate(), kClassId);
  Control* group = dialog->AddGroup(parent, kGroupCaptionId, Dialog::kGroupOuter);
  dialog->AddTasks(group);
  return dialog;
}

bool ToolCreate::GetListColumns(Control* control) {
  auto* tasks = dynamic_cast<ControlTasks*>(control);
  if (!tasks || tasks->GetId() != kTasksId) return Tool::GetListColumns(control);
  FillTasks(*tasks);
  return true;
}

void ToolCreate::FillTasks(ControlTasks& tasks) const {
  tasks.ClearTasks();
  // Refreshing the panel can have a side effect: a stale creation is ended by this call, although
  // the method is const.
  InteractiveCreation* creation = GetRunningCreation();
  Node* node = creation ? Node::FromObject(creation->object) : nullptr;
  if (!node) return;
  // A fresh list: the running one points into attributes the panel must not keep.
  HandleList* fresh = node->GetHandles(nullptr);
  if (!fresh) return;
  std::int32_t current = 0;
  // The index jumps from phase start to phase start, so a phase gives one task, labelled by its
  // first handle.
  for (std::int32_t i = 0; i < fresh->GetCount(); i = EndOfPhase(*fresh, i)) {
    // The task count before AddTask is the index of the task about to be added, and the last phase
    // start not beyond the step wins. With starts 0, 2, 3 and step 2, current ends as 1.
    if (i <= creation->step) current = tasks.GetTaskCount();
    tasks.AddTask(fresh->GetHandle(i)->label);
  }
  tasks.SetCurrentTask(current);
  delete fresh;
}

void ToolCreate::EndCreation(InteractiveCreation& creation) {
  delete creation.steps;
  if (creation.capture) creation.capture->ReleaseCapture();
  if (auto* tool = dynamic_cast<ToolCreate*>(creation.tool)) tool->dragging = false;
  // The reset comes last because the lines above still read the steps, the capture and the tool
  // from the record.
  creation = InteractiveCreation();
}

InteractiveCreation* ToolCreate::GetRunningCreation() {
  InteractiveCreation* creation = Services().GetInteractiveCreation();
  if (!creation || !creation->object) return nullptr;
  Document* document = creation->document;
  Document* current = Services().GetCurrentDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  // The object pointer is only compared with what the library finds under the remembered id, so it
  // is not followed before the match is proven. A missing current document is accepted; a
  // different one is not. The step must index a handle, which lets callers use GetHandle(step)
  // without a null test.
  const bool sound = library && (!current || current == document) && creation->steps && creation->tool &&
                     creation->tool->IsActive() && library->FindObject(creation->objectId) == creation->object &&
                     creation->step >= 0 && creation->step < creation->steps->GetCount();
  if (sound) return creation;
  EndCreation(*creation);
  return nullptr;
}

InteractiveCreation* ToolCreate::GetOwnCreation() const {
  InteractiveCreation* creation = GetRunningCreation();
  return creation && creation->tool == this ? creation : nullptr;
}

void ToolCreate::SetActive(bool on) {
  Tool::SetActive(on);
  if (on) return;
  InteractiveCreation* creation = Services().GetInteractiveCreation();
  if (creation && creation->tool == this) EndCreation(*creation);
}

String ToolCreate::GetToolTitle() const { return u"Create"; }
std::int32_t ToolCreate::GetHoverCursor(ControlView3D*, const PointInt&) { return 12; }
std::int32_t ToolCreate::GetDragCursor(ControlView3D*, const PointInt&) { return 175; }

void ToolCreate::OnFocusLost(ControlView3D*) {
  InteractiveCreation* creation = Services().GetInteractiveCreation();
  if (creation && creation->tool == this) EndCreation(*creation);
  // Needed even after EndCreation, which clears the flag only for the tool named in a record and
  // so does nothing when no creation matched.
  dragging = false;
}

void ToolCreate::OnLButtonDown(ControlView3D* view, std::int32_t, const PointInt& point) {
  // A press during a later phase changes nothing; the release that follows it ends the phase.
  if (GetRunningCreation()) return;
  InteractiveCreation* creation = Services().GetInteractiveCreation();
  Document* document = GetDocument();
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!view || !creation || !library) return;
  // The create command builds in the current document: a tool of another one stays out.
  if (Services().GetCurrentDocument() != document) return;
  const Vector at = view->PixelToWorld(point.x, point.y);
  // Tested before the command runs, so a view that gives no usable point leaves the document
  // without a new object.
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return;
  const DataContainer* values = document->GetAttributes();
  const Data* stored = values ? values->Find(kCreateCommandId) : nullptr;
  // The default applies only when the attribute is absent; a stored value is used as it is, even
  // 0.
  const std::int32_t command = stored ? values->GetInt32(kCreateCommandId) : kDefaultCreateCommand;
  Node* node = Node::FromObject(Services().CreateObjectByCommand(command, -1, false));
  if (!node || node->GetDocument() != document) return;
  HandleList* steps = node->GetHandles(view);
  node->Translate(Vector{at.x, at.y, at.z, 0.0});
  const bool keep = steps && (steps->flags & HandleList::kKeepOrientation);
  // The turn depends on the view in which the press happened, and a handle list flagged
  // kKeepOrientation suppresses it. In other view kinds the object keeps the orientation the
  // command gave it.
  if (!keep && view->GetViewKind() == ControlView3D::kFront) node->RotateByAngles(kFrontTurn);
  if (!keep && view->GetViewKind() == ControlView3D::kSide) node->RotateByAngles(kSideTurn);
  if (steps) steps->ApplyStartValues();
  // The start values and the placement are in place before the flags are set and the library
  // updates, so the update works on the final state of the press.
  node->SetChangeFlags(0xFFFF);
  library->Update();
  // The record takes ownership of the steps, which EndCreation later frees, and starts at step 0
  // without a capture. An object with no steps is complete at once and leaves no record behind.
  if (steps && steps->GetCount() > 0) {
    *creation = InteractiveCreation{node, steps, 0, document, node->GetObjectId(), this, nullptr};
    dragging = true;
    anchor = point;
  } else {
    // Covers both an empty list and a null one, since deleting null does nothing.
    delete steps;
  }
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_MODE, 0);
  Services().BroadcastStructureChange();
}

bool ToolCreate::MeasureDrag(ControlView3D& view, const PointInt& anchorPixel, const PointInt& point, double& first,
                             double& second) {
  first = second = 0.0;
  const Vector a = view.PixelToWorld(anchorPixel.x, anchorPixel.y);
  // The two measures follow the axes of the view: x and y in front, x and z in top, z and y in
  // side. A kind not listed leaves both at zero and still returns true.
  switch (view.GetViewKind()) {
    case ControlView3D::kFront: {
      const Vector b = view.PixelToWorld(point.x, point.y);
      first = b.x - a.x;
      second = b.y - a.y;
      break;
    }
    case ControlView3D::kTop: {
      const Vector b = view.PixelToWorld(point.x, point.y);
      first = b.x - a.x;
      second = b.z - a.z;
      break;
    }
    case ControlView3D::kSide: {
      const Vector b = view.PixelToWorld(point.x, point.y);
      first = b.z - a.z;
      second = b.y - a.y;
      break;
    }
    case ControlView3D::kOrthoBall:
    case ControlView3D::kCamera:
    case ControlView3D::kSpotlight:
    case ControlView3D::kOrbit: {
      // Here the point is held inside the view and the overshoot is extended linearly from the
      // edge. With a width of 800 and a mouse at 810, x is 800 and outsideX is 10, so ten times
      // the world step from pixel 800 to 801 is added.
      const double width = view.GetWidth(), height = view.GetHeight();
      const double x = point.x < 0 ? 0.0 : (point.x > width ? width : point.x);
      const double y = point.y < 0 ? 0.0 : (point.y > height ? height : point.y);
      const double outsideX = point.x - x, outsideY = point.y - y;
      const Vector b = view.PixelToWorld(x, y);
      first = b.x - a.x + BeyondEdge(view, x, y, outsideX, 0.0, 0);
      second = b.z - a.z + BeyondEdge(view, x, y, 0.0, outsideY, 2);
      break;
    }
    default: break;
  }
  if (std::isfinite(first) && std::isfinite(second)) return true;
  first = second = 0.0;
  return false;
}

void ToolCreate::OnMouseMove(ControlView3D* view, std::int32_t, const PointInt& point, const PointInt&,
                             const PointInt&) {
  InteractiveCreation* creation = GetOwnCreation();
  if (!creation || !view || view->GetDocument() != GetDocument()) return;
  Node* node = Node::FromObject(creation->object);
  const HandleList& steps = *creation->steps;
  double first = 0.0, second = 0.0;
  if (!MeasureDrag(*view, anchor, point, first, second)) return;
  // The steps of the current phase are all set from the same pair of measures, so one movement can
  // drive several values. The button is not tested here, because later phases follow the mouse
  // after a release.
  const std::int32_t end = EndOfPhase(steps, creation->step);
  for (std::int32_t i = creation->step; i < end; ++i) {
    const CreationDragValue& step = *steps.GetHandle(i);
    double measured = 0.0;
    switch (step.dragKind) {
      // For measures 3 and 4, kind 0 gives the distance 5, kind 1 gives 3 and kind 2 gives 4;
      // another kind applies 0.
      case 0: measured = std::sqrt(first * first + second * second); break;
      case 1: measured = first; break;
      case 2: measured = second; break;
      default: break;
    }
    step.Apply(measured * 100.0);
  }
  node->SetChangeFlags(0xFFFF);
  if (ClassLibrary* library = GetDocument()->GetClassLibrary()) library->Update();
  MarkDocumentChanged(GetDocument());
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, node->GetObjectId());
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

void ToolCreate::OnLButtonUp(ControlView3D* view, std::int32_t, const PointInt& point) {
  InteractiveCreation* creation = GetOwnCreation();
  if (!creation) return;
  Node* node = Node::FromObject(creation->object);
  // Kept in a local because the attribute message goes out after the last phase may already have
  // reset the record.
  const std::int32_t objectId = node->GetObjectId();
  // After the last phase this becomes the count, for which GetHandle gives null, and the branch
  // below finishes the object.
  creation->step = EndOfPhase(*creation->steps, creation->step);
  if (const CreationDragValue* next = creation->steps->GetHandle(creation->step)) {
    // With reanchor the next phase measures from the release point; otherwise it goes on measuring
    // from the earlier anchor.
    if (next->reanchor) anchor = point;
    if (view) {
      view->SetCapture();
      // Remembered so that EndCreation can release the capture however the creation ends.
      creation->capture = view;
    }
  } else {
    node->CenterPivot(nullptr);
    node->SetChangeFlags(Node::kChangeTransform);
    if (ClassLibrary* library = GetDocument()->GetClassLibrary()) library->Update();
    EndCreation(*creation);
  }
  SendMessage(MESSAGE_UI_MANAGER_ATTRIBUTES_UPDATE, objectId);
  SendMessage(MESSAGE_UI_MANAGER_TOOLS_REBUILD, 0);
  SendMessage(MESSAGE_UI_VIEW_UPDATE, 0);
}

}  // namespace QEL
