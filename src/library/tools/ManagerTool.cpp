/*
 * Keeps a document's interactive tools and decides which one is current. The tools live in the
 * document's class library and the manager holds a list of pointers into it, so the list has to be
 * collected again when the library's objects are replaced. A row table ties tool classes to
 * command ids and also drives the creation of absent tools. Selecting a tool moves the active flag
 * and can tell the interface through dispatcher messages, while 3-D mouse motion goes to the
 * current tool and is grouped into bursts that share one undo step.
 */
#include <chrono>

#include "library/core/MessageDispatcher.h"
#include "library/core/Messages.h"
#include "library/core/ProgramServices.h"
#include "library/data/ClassLibrary.h"
#include "library/data/ClassRegistry.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"
#include "library/gui/WindowServices.h"
#include "library/tools/Tool.h"

namespace QEL {

namespace {

// The tool classes in creation order with the commands that select them.
struct ToolRow {
  std::int32_t classId;
  std::int32_t commandId;
};
constexpr ToolRow kToolRows[] = {
    {0x4210, 0x2000}, {0x4110, 0x2010}, {0x4550, 0x2021}, {0x4120, 0x2020}, {0x4130, 0x2030},
    {0x4140, 0x2040}, {0x4570, 0x2050}, {0x4580, 0x2051}, {0x4390, 0x2060}, {0x43A0, 0x2061},
    {0x43B0, 0x2062}, {0x4410, 0x2080}, {0x4420, 0x2081}, {0x4430, 0x2082}, {0x4440, 0x2083},
    {0x4450, 0x2084}, {0x4460, 0x2085}, {0x4470, 0x2086}, {0x4480, 0x2087},
};

// A burst of 3-D mouse motion ends after this long without motion.
constexpr double kBurstGapSeconds = 0.5;

// Without a dispatcher the message is dropped, so the manager also works where no interface is
// running.
void Send(std::int32_t id, std::int64_t parameter) {
  if (MessageDispatcher* dispatcher = Services().GetMessageDispatcher()) {
    dispatcher->Send(u"ManagerTool", static_cast<std::uint32_t>(id), parameter);
  }
}

double NowSeconds() {
  // The steady clock doesn't run backwards, so a change of the system time can't stretch or cut a
  // burst.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool HasToolOfClass(ClassLibrary& library, std::int32_t classId) {
  for (std::int32_t i = 0; i < library.GetObjectCount(); ++i) {
    if (library.GetObject(i)->GetClassId() == classId) return true;
  }
  return false;
}

// Adds, without undo, a tool of every class the store lacks.
void AddMissingTools(Document& document, ClassLibrary& library) {
  for (const ToolRow& row : kToolRows) {
    if (HasToolOfClass(library, row.classId)) continue;
    if (BaseClass* tool = CreateObjectOfExactClass(&document, row.classId)) library.AddObject(tool, nullptr);
  }
}

}  // namespace

void ManagerTool::CreateTools(Document* document) {
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return;
  AddMissingTools(*document, *library);
  CollectTools(document);
  SetCurrentTool(FindTool(Tool::kMoveToolClassId), false);
}

void ManagerTool::CollectTools(Document* document) {
  // The pointers are dropped before the library is read, so a document without a library leaves an
  // empty list and no current tool.
  tools.Clear();
  currentTool = nullptr;
  burstTool = nullptr;
  ClassLibrary* library = document ? document->GetClassLibrary() : nullptr;
  if (!library) return;
  // A scene written without its tools, or with some missing, would leave the views deaf.
  if (!document->IsPrivate()) AddMissingTools(*document, *library);
  for (std::int32_t i = 0; i < library->GetObjectCount(); ++i) {
    if (Tool* tool = Tool::FromObject(library->GetObject(i))) tools.Add(tool);
  }
  // The active flag stored in the tools picks the current one. If several carry it the last wins,
  // with none the move tool is used, and the loop below then leaves the flag on that single tool.
  for (std::int32_t i = 0; i < tools.GetCount(); ++i) {
    if (tools[i]->IsActive()) currentTool = tools[i];
  }
  if (!currentTool) currentTool = FindTool(Tool::kMoveToolClassId);
  for (std::int32_t i = 0; i < tools.GetCount(); ++i) tools[i]->SetActive(tools[i] == currentTool);
}

Tool* ManagerTool::FindTool(std::int32_t classId) const {
  for (std::int32_t i = 0; i < tools.GetCount(); ++i) {
    if (tools[i]->GetClassId() == classId) return tools[i];
  }
  return nullptr;
}

void ManagerTool::AddTool(Tool* tool) {
  if (tool) tools.Add(tool);
}

void ManagerTool::SetCurrentTool(Tool* tool, bool notify) {
  if (currentTool) currentTool->SetActive(false);
  currentTool = tool;
  // Forgetting the burst makes the next accepted 3-D mouse motion record its own undo step, even
  // if the same tool is selected again within the gap.
  burstTool = nullptr;
  if (tool) {
    tool->SetActive(true);
    tool->Reset();
  }
  if (!notify) return;
  Send(MESSAGE_UI_MANAGER_ATTRIBUTES_REBUILD, -1);
  Send(MESSAGE_UI_MANAGER_TOOLS_REBUILD, 0);
  Send(MESSAGE_UI_TOOLBAR_TOOLS_UPDATE, 0);
  Send(MESSAGE_UI_TOOLBAR_MODELING_UPDATE, 0);
  Send(MESSAGE_UI_VIEW_UPDATE, 0);
}

void ManagerTool::NotifyDocumentChanged(Document* document) {
  // Without an active view window nobody shows the change.
  if (!document || document->IsPrivate() || !GetWindowServices().GetLastActiveView()) return;
  MarkDocumentChanged(document);
  Send(MESSAGE_UI_VIEW_UPDATE, 0);
  Send(MESSAGE_UI_WINDOW_ANIMATION_UPDATE, 0);
  Send(MESSAGE_UI_TOOLBAR_TIMELINE_UPDATE, 0);
  Send(MESSAGE_UI_MANAGER_TOOLS_UPDATE, 0);
}

void ManagerTool::OnSpaceMouseMotion(std::int32_t mode, const double (&values)[6]) {
  ++spaceMouseMotions;
  lastSpaceMouseMode = mode;
  for (int axis = 0; axis < 6; ++axis) lastSpaceMouseMotion[axis] = values[axis];
  Tool* tool = currentTool;
  if (!tool || (mode != 2 && mode != 3) || tool->IsDragging()) return;
  const double now = NowSeconds();
  // With a gap of 0.5 s, accepted motions at 0.0, 0.4 and 0.8 s share one undo step, since each is
  // measured from the one before; the next at 1.4 s starts another.
  const bool startsBurst = burstTool != tool || now - lastMotionSeconds > kBurstGapSeconds;
  lastMotionSeconds = now;
  if (!tool->AcceptsSpaceMouseMotion()) return;
  if (startsBurst) {
    burstTool = tool;
    tool->RecordUndo(tool->GetName());
  }
  if (tool->ApplySpaceMouseMotion(mode == 2, values)) NotifyDocumentChanged(tool->GetDocument());
}

std::int32_t GetToolTypeForCommand(std::int32_t commandId) {
  for (const ToolRow& row : kToolRows) {
    if (row.commandId == commandId) return row.classId;
  }
  return -1;
}

}  // namespace QEL
