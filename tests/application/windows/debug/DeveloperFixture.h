#pragma once
// The program-wide state the developer windows read: a fresh document as the current one,
// an event log and a string table, on the virtual screen.
#include <gtest/gtest.h>

#include <memory>

#include "../../document/DocumentFixture.h"
#include "library/core/ManagerEvent.h"
#include "library/core/StringTable.h"
#include "library/gui/ControlList.h"
#include "platform/win32/ui/VirtualScreen.h"

namespace QEL::test {

class DeveloperFixture : public DocumentFixture {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    DocumentFixture::SetUp();
    document = NewScene();
    services.currentDocument = document.get();
    services.events = &events;
    strings = std::make_unique<StringTable>(String(u"/nonexistent/Vantor.strings"));
    services.strings = strings.get();
  }
  void TearDown() override {
    services.strings = nullptr;
    services.events = nullptr;
    services.currentDocument = nullptr;
    document.reset();
    DocumentFixture::TearDown();
    VirtualScreen::Pump();
    VirtualScreen::Reset();
  }

  static String Cell(const ControlList& list, std::int32_t row, std::int32_t column) {
    const ListRow* found = list.GetRow(row);
    return found && column >= 0 && column < found->cells.GetCount() ? found->cells[column].text : String();
  }
  // The first control of the window of that type and id.
  static Control* Find(const Window& window, std::int32_t type, std::int32_t id) {
    for (std::int32_t i = 0; i < window.GetControlCount(); ++i) {
      Control* control = window.GetControl(i);
      if (control && control->GetControlType() == type && control->GetId() == id) return control;
    }
    return nullptr;
  }
  static std::string Utf8(const String& text) { return text.ToUtf8(); }

  std::unique_ptr<DocumentScene> document;
  ManagerEvent events;
  std::unique_ptr<StringTable> strings;
};

}  // namespace QEL::test
