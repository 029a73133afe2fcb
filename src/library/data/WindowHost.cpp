/*
 * Gives hosts neutral answers to the questions a window asks, so a derived host overrides only
 * what it needs. In the other direction, the Send methods and SetControlValue go through the
 * operations table installed with the window. Without both a window and a table they do nothing,
 * so a host may call them while unbound.
 */
#include "library/data/WindowHost.h"

#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"

namespace QEL {

// The derived part is already destroyed here, so a virtual call that detach makes on this host
// reaches the defaults of this class.
WindowHost::~WindowHost() {
  if (window && windowOperations) windowOperations->detach(window, this);
  window = nullptr;
}

// Null operations keep the table from an earlier binding, so passing two nulls unbinds the window
// only.
void WindowHost::BindWindow(Window* bound, const WindowOperations* operations) {
  window = bound;
  if (operations) windowOperations = operations;
}

String WindowHost::GetString(std::int32_t stringId) {
  StringTable* table = Services().GetStringTable();
  return table ? table->GetText(GetClassId(), stringId) : String();
}

Dialog* WindowHost::BuildDialog(Window*, Control*) { return nullptr; }
void WindowHost::OnWindowAttached(Window*) {}
void WindowHost::OnWindowDetached(Window*) {}
std::int32_t WindowHost::GetTemplateClassId() { return 0; }
bool WindowHost::IsAttributeEnabled(std::int32_t) { return true; }
bool WindowHost::IsAttributeVisible(std::int32_t) { return true; }
bool WindowHost::IsAttributeChecked(std::int32_t) { return false; }
bool WindowHost::IsAttributeHighlighted(std::int32_t, bool*) { return false; }
bool WindowHost::GetListColumns(Control*) { return false; }
bool WindowHost::GetListRows(Control*) { return false; }
void WindowHost::OnGroupToggled(std::int32_t) {}
void WindowHost::RecordAttributesChange(std::int32_t, String) {}
void WindowHost::OnControlCommand(std::int32_t, std::int32_t) {}
void WindowHost::OnControlValueWritten(std::int32_t) {}
void WindowHost::OnAttributesChanged(std::int32_t) {}
void WindowHost::OnControlSelected(std::int32_t, bool) {}
void WindowHost::OnControlAction(std::int32_t, const ListAction&) {}
void WindowHost::OnControlContextMenu(std::int32_t, const PointInt*) {}
// For commands, false means the host gave no answer, and the out value stays untouched; it does
// not mean disabled.
bool WindowHost::IsCommandEnabled(std::int32_t, bool*) { return false; }
bool WindowHost::IsCommandVisible(std::int32_t, bool*) { return false; }
bool WindowHost::IsCommandChecked(std::int32_t, bool*) { return false; }
bool WindowHost::ExecuteCommand(std::int32_t) { return false; }

void WindowHost::SetControlValue(std::int32_t attributeId, std::int64_t value) {
  if (window && windowOperations) windowOperations->setControlValue(window, this, attributeId, value);
}

void WindowHost::SendControlRedraw() {
  if (window && windowOperations) windowOperations->redrawAll(window);
}

void WindowHost::SendGroupsChanged() {
  if (window && windowOperations) windowOperations->groupsChanged(window);
}

void WindowHost::SendPanelLost() {
  if (window && windowOperations) windowOperations->panelLost(window);
}

}  // namespace QEL
