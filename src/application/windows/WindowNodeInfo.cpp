/*
 * Adds up figures over the nodes in the current document's class library and shows them in four
 * numeric fields. The sums travel through a small data container made from a template of the
 * window's own: UpdateStatistics writes it, the controls are bound to it and GetStatistic reads it
 * back. Each count starts from zero and walks all objects, so no state is carried from one count
 * to the next.
 */
#include "application/windows/WindowNodeInfo.h"

#include <cstdint>
#include <new>

#include "application/Shortcut.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassLibrary.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/Dialog.h"
#include "library/nodes/Node.h"

namespace QEL {

namespace {

constexpr std::int32_t kRootId = 0x1000;
constexpr std::int32_t kGroupId = 0x1A00;
// Masking keeps bits 12 to 15 of a class id: 0x1234 gives 0x1000 and is a node, 0x2010 gives
// 0x2000 and is passed over.
constexpr std::int32_t kNodeFamily = 0x1000;
constexpr std::int32_t kFamilyMask = 0xF000;
constexpr std::int32_t kMemoryEditType = 5;
constexpr std::int32_t kInitialWidth = 300;
constexpr std::int32_t kHeight = 110;

// Only the upper end is cut: 3000000000 becomes 2147483647.
std::int32_t Clamped(std::int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value); }

}  // namespace

// The container must exist before CreateControls binds the fields to it, and the first count runs
// before the window opens.
WindowNodeInfo::WindowNodeInfo(std::int32_t countedMode) : mode(countedMode) {
  title = GetString(kTitleId);
  // Equal minimum and maximum heights leave only the width to change, from 240 to 400.
  SetSizeLimits(240, kHeight, 400, kHeight);
  statisticsTemplate = new (std::nothrow) AttributeTemplate(u"Undefined", -1);
  if (statisticsTemplate) {
    for (const std::int32_t id : {kMemoryId, kNodesId, kVerticesId, kFacesId}) statisticsTemplate->AddInt(id, 0, 0, INT32_MAX);
    statistics = statisticsTemplate->CreateContainer();
  }
  UpdateStatistics();
  CreateControls();
  CreateTopLevel(kPlaceOnCursor, title, RectInt{0, 0, kInitialWidth, kHeight}, kClassId, false, false);
  RegisterOpenWindow(this);
}

WindowNodeInfo::~WindowNodeInfo() {
  UnregisterOpenWindow(this);
  // The rows are bound to the values: they go first.
  RemoveControls(true);
  // The container goes before the template it was created from.
  delete statistics;
  delete statisticsTemplate;
}

void WindowNodeInfo::CreateControls() {
  root = new (std::nothrow) ControlGroup(this);
  if (!root) return;
  root->SetGroupKind(ControlGroup::kKindRoot);
  root->SetId(kRootId);
  root->Create(0, 0, 100, 100, 0);
  AddControl(root);
  // The dialog is a local builder; the controls it adds remain in the group after it is gone.
  Dialog dialog(this);
  dialog.SetData(statistics, statisticsTemplate, kClassId);
  Control* group = dialog.AddGroup(root, kGroupId, ControlGroup::kKindFrame);
  dialog.AddEdit(group, kMemoryId, Dialog::kEditNumeric, kMemoryEditType, true, true);
  for (const std::int32_t id : {kNodesId, kVerticesId, kFacesId}) dialog.AddEdit(group, id, Dialog::kEditNumeric, 0, true, true);
  SetFocusControl(root);
}

// Sums are kept in 64 bits and cut only when stored. Without a document the loop does not run and
// all four values become 0.
void WindowNodeInfo::UpdateStatistics() {
  std::int64_t memory = 0;
  std::int64_t nodes = 0;
  std::int64_t vertices = 0;
  std::int64_t faces = 0;
  Document* document = Services().GetCurrentDocument();
  ClassLibrary* objects = document ? document->GetClassLibrary() : nullptr;
  for (std::int32_t i = 0; objects && i < objects->GetObjectCount(); ++i) {
    BaseClass* object = objects->GetObject(i);
    if (!object || (object->GetClassId() & kFamilyMask) != kNodeFamily) continue;
    Node* node = Node::FromObject(object);
    if (!node || node->IsRoot()) continue;
    // Any mode other than kSelectedNodes counts every node except the root.
    if (mode == kSelectedNodes && !node->IsSelected()) continue;
    // A node without an attribute tree adds no memory but still counts as a node.
    if (const DataContainer* attributes = node->GetAttributeTree()) memory += attributes->GetMemorySize();
    ++nodes;
    vertices += node->GetVertexCount();
    faces += node->GetFaceCount();
  }
  if (!statistics) return;
  statistics->SetInt32(kMemoryId, Clamped(memory));
  statistics->SetInt32(kNodesId, Clamped(nodes));
  statistics->SetInt32(kVerticesId, Clamped(vertices));
  statistics->SetInt32(kFacesId, Clamped(faces));
}

std::int32_t WindowNodeInfo::GetStatistic(std::int32_t id) const { return statistics ? statistics->GetInt32(id) : 0; }

void WindowNodeInfo::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  if (id != MESSAGE_DOCUMENT_CHANGED && id != MESSAGE_UI_REBUILD && id != MESSAGE_UI_UPDATE) return;
  UpdateStatistics();
  Redraw(u"WindowNodeInfo", kRedrawAll);
}

// The root group is given 4 less each way: a width of 300 makes it 296 wide.
void WindowNodeInfo::OnSize(std::int32_t width, std::int32_t height) {
  if (root) root->SetRect(0, 0, width - 4, height - 4);
  Window::OnSize(width, height);
}

}  // namespace QEL
