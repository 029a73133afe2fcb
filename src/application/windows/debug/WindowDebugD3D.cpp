/*
 * Shows GPU timings as a tree with one branch per engine, then per view, then per frame or pass,
 * down to single timed steps. The constructor stores two engine pointers, builds the controls and
 * only then opens the window. When the tree asks for its rows, GetListRows walks the engines' view
 * lists, and the static Add methods each hang their items under the parent they are given. A null
 * engine, view or item ends its own branch and leaves the others alone. Timings are reduced to
 * average, minimum and maximum as each row is made, so the rows hold finished text, not live
 * values.
 */
#include "application/windows/debug/WindowDebugD3D.h"

#include <new>

#include "application/Library.h"
#include "library/core/Messages.h"
#include "library/d3d/d3d11/D3D11Engine.h"
#include "library/d3d/d3d11/D3D11View.h"
#include "library/d3d/d3d11/ViewStatistics.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlList.h"
#include "library/gui/ControlTree.h"
#include "library/gui/TreeItem.h"

namespace QEL {

namespace {

constexpr std::int32_t kTitleString = 0x10F0;
constexpr std::int32_t kFolderIcon = 1;
constexpr std::int32_t kTimerIcon = 182;
// Sizes the name table and bounds the pass loop, so a new pass needs a name in GetPassName too.
constexpr std::int32_t kPassCount = 7;
constexpr std::int32_t kDefaultEngine = 17;
constexpr std::int32_t kHeadsetEngine = 18;

// Returns null both when allocation fails and when the parent refuses the child. A refused item is
// still owned here, so it is deleted, and callers have to test the result before adding below it.
TreeItem* AddItem(TreeItem* parent, String text, bool open) {
  auto* item = new (std::nothrow) TreeItem(static_cast<String&&>(text), kFolderIcon, false, open);
  if (item && !parent->AddChild(item)) {
    delete item;
    return nullptr;
  }
  return item;
}

void AddCell(TreeItem* item, String text) {
  auto* cell = new (std::nothrow) TreeListItem(static_cast<String&&>(text), -1, false);
  if (cell && !item->AddCell(cell)) delete cell;
}

// Times are kept in seconds; 0.0025 is formatted as 2.5.
String Milliseconds(double seconds) { return String::FromDouble(seconds * 1000.0, 1, 4); }

D3D11Engine* ProgramEngine(bool headset) {
  const Library* library = GetProgramLibrary();
  if (!library) return nullptr;
  return headset ? library->headsetEngine : library->windowEngine;
}

}  // namespace

String WindowDebugD3D::GetEngineLabel(std::int32_t engineId) {
  if (engineId == kDefaultEngine) return u"Default";
  if (engineId == kHeadsetEngine) return u"Oculus";
  return u"Unknown";
}

String WindowDebugD3D::GetPassName(std::int32_t pass) {
  static const char16_t* const kNames[kPassCount] = {u"Main",
                                                     u"Geometry Alone",
                                                     u"Shadow Map (Planar)",
                                                     u"Shadow Map (Cubic)",
                                                     u"Reflection Map (Planar)",
                                                     u"Reflection Map (Cubic)",
                                                     u"Environment Map"};
  // Passes count from 1, so pass 1 reads entry 0. Pass 0 holds the whole frame's timings in the
  // statistics and has no name here.
  return pass >= 1 && pass <= kPassCount ? String(kNames[pass - 1]) : String(u"Unknown");
}

WindowDebugD3D::WindowDebugD3D() : WindowDebugD3D(ProgramEngine(false), ProgramEngine(true)) {}

// The engines are kept as bare pointers and read when the tree fills, so they must still be alive
// then.
WindowDebugD3D::WindowDebugD3D(D3D11Engine* first, D3D11Engine* second)
    : WindowDeveloper(kTitleString, 640, 540, -1, -1), engines{first, second} {
  BuildControls();
  Open(740, 900);
}

void WindowDebugD3D::BuildControls() {
  treeFrame = AddFrame(kTreeFrameId);
  tree = AddTree(treeFrame, kTreeId);
  listFrame = AddFrame(kListFrameId);
  list = AddList(listFrame, kListId, true);
}

void WindowDebugD3D::AddEngineItems(TreeItem* parent, D3D11Engine* engine) {
  if (!engine) return;
  TreeItem* item = AddItem(parent, GetEngineLabel(engine->GetEngineId()), engine->GetEngineId() == kDefaultEngine);
  if (!item) return;
  std::int32_t index = 0;
  // The index advances for a null view too, so the number shown is the view's position in the
  // engine's list.
  for (auto* node = engine->GetViews().GetHead(); node; node = node->next) AddViewItems(item, node->item, index++);
}

void WindowDebugD3D::AddViewItems(TreeItem* parent, D3DView* view, std::int32_t index) {
  if (!view) return;
  const String name = view->GetViewport() ? view->GetName() : String(u"Unknown");
  TreeItem* item = AddItem(parent, String(u"View ") + String::FromIntDefault(index) + String(u" - ") + name, true);
  auto* renderer = dynamic_cast<D3D11View*>(view);
  // A view that is not a D3D11View keeps its named item but gets no timings below it.
  if (!item || !renderer) return;
  const ViewStatistics& statistics = renderer->GetStatistics();
  const std::int32_t latest = statistics.GetSlot();
  if (TreeItem* frame = AddItem(item, u"Frame", true)) {
    for (std::int32_t slot = 0; slot < ViewStatistics::kEntries; ++slot)
      AddTimerRow(frame, statistics.Get(0, slot), latest, false);
  }
  for (std::int32_t pass = 1; pass <= kPassCount; ++pass) {
    TreeItem* passItem = AddItem(item, String(u"Pass - ") + GetPassName(pass), false);
    if (!passItem) continue;
    // Slot 0 is used twice: its figures go into the pass item's own cells, so they show while the
    // pass is folded, and the loop below lists it again as a named row.
    AddTimerRow(passItem, statistics.Get(pass, 0), latest, true);
    for (std::int32_t slot = 0; slot < ViewStatistics::kEntries; ++slot)
      AddTimerRow(passItem, statistics.Get(pass, slot), latest, false);
  }
}

void WindowDebugD3D::AddTimerRow(TreeItem* parent, const ViewStatEntry& slot, std::int32_t latestFrame,
                                 bool intoParent) {
  if (!parent || !slot.used) return;
  std::int32_t frames = 0;
  double sum = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  for (std::int32_t i = 0; i < ViewStatEntry::kFrames; ++i) {
    // Frames in which the step did not run are left out, or their zeros would pull down the
    // average and the minimum. Frames of 0.002 and 0.004 seconds with the rest idle give an
    // average of 0.003, not a sixteenth of the sum.
    if (slot.count[i] <= 0) continue;
    const double seconds = slot.seconds[i];
    // The first counted frame sets both bounds; without that the minimum would stay at its initial
    // 0.
    if (frames == 0 || seconds < minimum) minimum = seconds;
    if (frames == 0 || seconds > maximum) maximum = seconds;
    sum += seconds;
    ++frames;
  }
  const double average = frames > 0 ? sum / frames : 0.0;
  TreeItem* target = parent;
  if (!intoParent) {
    target = new (std::nothrow) TreeItem(slot.name, kTimerIcon, false, true);
    if (!target) return;
    if (!parent->AddChild(target)) {
      delete target;
      return;
    }
  }
  const bool inRing = latestFrame >= 0 && latestFrame < ViewStatEntry::kFrames;
  // The call count belongs to the latest frame alone, while the three times span all the kept
  // frames. The range test keeps a slot number outside the ring from indexing past the array.
  AddCell(target, String::FromIntDefault(inRing ? slot.count[latestFrame] : 0));
  AddCell(target, Milliseconds(average));
  AddCell(target, Milliseconds(minimum));
  AddCell(target, Milliseconds(maximum));
}

bool WindowDebugD3D::GetListColumns(Control* control) {
  if (control == tree) {
    tree->DeleteColumns();
    AddTreeColumn(tree, u"Name", 260);
    AddTreeColumn(tree, u"Call Count", 100);
    AddTreeColumn(tree, u"Avg Time (ms)", 100);
    AddTreeColumn(tree, u"Min Time (ms)", 100);
    AddTreeColumn(tree, u"Max Time (ms)", 100);
    return true;
  }
  if (control == list) {
    list->RemoveAllColumns();
    AddListColumn(list, u"Error Message", 660);
    return true;
  }
  return Window::GetListColumns(control);
}

bool WindowDebugD3D::GetListRows(Control* control) {
  if (control != tree && control != list) return Window::GetListRows(control);
  if (control == tree) {
    for (D3D11Engine* engine : engines) AddEngineItems(tree->GetRoot(), engine);
  }
  control->Relayout();
  return true;
}

void WindowDebugD3D::OnMessage(std::int32_t id, std::int64_t parameter) {
  Window::OnMessage(id, parameter);
  if (id == MESSAGE_UI_REBUILD) Relayout();
  if (id == MESSAGE_UI_UPDATE) Redraw(u"WindowDebugD3D::MessageHandler", 16);
}

void WindowDebugD3D::OnSize(std::int32_t width, std::int32_t height) {
  // With a height of 900 the tree gets 600 and the list frame starts at 630. The controls are null
  // until BuildControls has run, hence the tests.
  if (tree) tree->SetHeight(height - 300);
  PlaceFrame(treeFrame, 0, 0, width - 2);
  if (list) list->SetHeight(240);
  PlaceFrame(listFrame, 0, height - 270, width - 2);
  Window::OnSize(width, height);
}

}  // namespace QEL
