/*
 * Gives derived windows their common life cycle and the helpers that build their contents. A
 * derived constructor passes title and size limits to the base, adds frames with a list or tree in
 * each, and then calls Open to create and register the host. Later, Refill makes a list or tree
 * request its rows again, which the derived window supplies.
 */
#include "application/windows/debug/WindowDeveloper.h"

#include <new>

#include "application/Shortcut.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/ControlTree.h"
#include "library/gui/ListRow.h"
#include "library/gui/TreeItem.h"

namespace QEL {

namespace {

constexpr std::int32_t kCaptionFrame = ControlGroup::kKindCaption;
constexpr std::int32_t kFirstListHeight = 200;

}  // namespace

WindowDeveloper::WindowDeveloper(std::int32_t titleStringId, std::int32_t minWidth, std::int32_t minHeight,
                                 std::int32_t maxWidth, std::int32_t maxHeight)
    : titleId(titleStringId) {
  SetHasTitleBar(false);
  SetHasMenuRow(false);
  SetHasWindowMenuBox(false);
  SetSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
}

// A window destroyed before Open was never registered, so the flag keeps it from being taken off
// the list.
WindowDeveloper::~WindowDeveloper() {
  if (registered) UnregisterOpenWindow(this);
}

// Must run from the derived constructor's body or later: GetClassId and GetClassName are virtual,
// and during this base's own constructor they would not reach the derived versions. Place depends
// on the same rule.
void WindowDeveloper::Open(std::int32_t clientWidth, std::int32_t clientHeight) {
  SetTitle(GetString(titleId));
  CreateTopLevel(kPlaceInWorkArea, GetTitle(), RectInt{0, 0, clientWidth, clientHeight}, GetClassId(), false, false);
  Redraw(GetClassName() + String(u"::") + GetClassName(), kRedrawAll);
  RegisterOpenWindow(this);
  registered = true;
}

void WindowDeveloper::Place(Control* control, std::int32_t id, std::int32_t width, std::int32_t height,
                            std::int32_t layer, Data* value) {
  control->Bind(nullptr, value, id, 0, GetClassId());
  control->Create(0, 0, width, height, layer);
  AddControl(control);
}

ControlGroup* WindowDeveloper::AddFrame(std::int32_t id) {
  auto* frame = new ControlGroup(this);
  frame->SetGroupKind(kCaptionFrame);
  Place(frame, id, 100, 100, 1);
  return frame;
}

void WindowDeveloper::AddSingleRow(ControlGroup* frame, Control* control) {
  auto* row = new (std::nothrow) GroupRow(nullptr, control);
  if (row) frame->AddRow(row);
}

ControlList* WindowDeveloper::AddList(ControlGroup* frame, std::int32_t id, bool rowColors) {
  auto* list = new ControlList(this);
  list->SetRowColors(rowColors);
  list->SetFullRowSelect(true);
  Place(list, id, 100, kFirstListHeight, 2);
  AddSingleRow(frame, list);
  return list;
}

ControlTree* WindowDeveloper::AddTree(ControlGroup* frame, std::int32_t id) {
  auto* tree = new ControlTree(this, ControlTree::kLayoutColumns, false);
  Place(tree, id, 100, kFirstListHeight, 2);
  AddSingleRow(frame, tree);
  return tree;
}

void WindowDeveloper::PlaceFrame(ControlGroup* frame, std::int32_t x, std::int32_t y, std::int32_t width) {
  if (frame) frame->SetRect(x, y, width, frame->GetHeight());
}

void WindowDeveloper::Refill(Control* control) {
  if (!control) return;
  if (control->GetControlType() == Control::kTypeTree) {
    control->SetValue(ControlTree::kValueRefill);
    return;
  }
  // Trees take a plain code, but lists take the address of a notification passed as an integer.
  // This one lives on the stack, so it is valid only until SetValue returns.
  ListNotification rebuild;
  rebuild.code = ListNotification::kRebuild;
  control->SetValue(reinterpret_cast<std::int64_t>(&rebuild));
}

void WindowDeveloper::AddListColumn(ControlList* list, const char16_t* caption, std::int32_t width) {
  auto* column = new (std::nothrow) ListColumn(caption, width);
  // A refused column still belongs to this function, which deletes it.
  if (column && !list->AddColumn(column)) delete column;
}

void WindowDeveloper::AddTreeColumn(ControlTree* tree, const char16_t* caption, std::int32_t width) {
  if (auto* column = new (std::nothrow) ColumnInfo(caption, width)) tree->AddColumn(column);
}

}  // namespace QEL
