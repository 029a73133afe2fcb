#include "library/data/WindowHost.h"

#include "library/core/ProgramServices.h"
#include "library/core/StringTable.h"

namespace QEL {

WindowHost::~WindowHost() = default;

String WindowHost::GetString(std::int32_t stringId) {
  StringTable* table = Services().GetStringTable();
  return table ? table->GetText(GetClassId(), stringId) : String();
}

Window* WindowHost::CreateDialog(Window*, Control*) { return nullptr; }
void WindowHost::OnPanelOpened() {}
void WindowHost::OnPanelClosed() {}
std::int32_t WindowHost::GetPageId() { return 0; }
bool WindowHost::IsAttributeEnabled(std::int32_t) { return true; }
bool WindowHost::IsAttributeAvailable(std::int32_t) { return true; }
bool WindowHost::IsAttributeHighlighted(std::int32_t) { return false; }
bool WindowHost::IsAttributeMarked(std::int32_t, std::int32_t) { return false; }
bool WindowHost::GetListColumnState(Control*) { return false; }
bool WindowHost::GetListRowState(Control*) { return false; }
void WindowHost::OnGroupToggled(std::int32_t) {}
void WindowHost::RecordAttributesChange(std::int32_t, String) {}
void WindowHost::OnAttributeButton(std::int32_t, std::int32_t) {}
void WindowHost::OnAttributesChanged(std::int32_t) {}
void WindowHost::OnAttributeSelected(std::int32_t, bool) {}
void WindowHost::OnListAction(std::int32_t, std::int32_t) {}
void WindowHost::OnAttributeNotify(std::int32_t, std::int64_t) {}
bool WindowHost::QueryEditModeMenu1(std::int32_t, bool&) { return false; }
bool WindowHost::QueryEditModeMenu2(std::int32_t, bool&) { return false; }
bool WindowHost::QueryEditModeMenu3(std::int32_t, bool&) { return false; }
bool WindowHost::QueryEditModeMenu4(std::int32_t, bool&) { return false; }
void WindowHost::NotifyWindow(std::int32_t, std::int64_t) {}
void WindowHost::SendControlRedraw(std::int32_t) {}
void WindowHost::ForwardGroupNotification(std::int32_t, std::int64_t) {}

}  // namespace QEL
