#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "application/Application.h"
#include "application/ComboItems.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/PreferencesGeneral.h"
#include "application/PreferencesGrid.h"
#include "application/PreferencesPath.h"
#include "application/PreferencesSpaceMouse.h"
#include "application/WindowRenderSetup.h"
#include "application/windows/WindowToolBarMenu.h"
#include "library/core/Array.h"
#include "library/core/HashMap.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/gui/ControlCombo.h"
#include "library/gui/ControlLink.h"
#include "library/gui/ControlList.h"
#include "library/gui/ListRow.h"
#include "library/gui/MenuData.h"
#include "library/gui/Dialog.h"
#include "library/gui/Window.h"
#include "platform/win32/ui/VirtualScreen.h"
#include "support/ConfigFolder.h"

namespace QEL {
namespace {

struct QuietApp : App {
  bool OnStart() override { return true; }
};

std::string Hex(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

// The label row a missing descriptor needs, in the string file's own notation,
// so a failure reads as the lines to add.
std::string EntryLine(const AttributeDescriptor& descriptor) {
  const std::string name = descriptor.GetName().ToUtf8();
  std::string key;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) key += c;
  }
  if (key.empty()) key = "Attribute" + Hex(descriptor.GetId()).substr(2);
  return "    entry " + Hex(descriptor.GetId()) + " " + key + " | " + name;
}

// The rows whose text the string table lacks, one line each.
std::string MissingTexts(const std::string& panel, const Dialog& dialog) {
  std::string missing;
  for (std::int32_t i = 0; i < dialog.GetRowCount(); ++i) {
    const Control* row = dialog.GetRow(i);
    const std::string text = row ? row->GetText().ToUtf8() : std::string();
    if (text.rfind("Not found", 0) == 0) missing += panel + ": " + text + "\n";
  }
  return missing;
}

// A combo its window's host fills, as it shows when painted: it has choices and, bound to
// a value, shows one of them with its text.
std::string HostFilledFaults(const std::string& where, ControlCombo& combo) {
  combo.Update();
  if (combo.GetItemCount() == 0) return where + ": the host gives no choices\n";
  if (!combo.GetData(0)) return {};
  for (std::int32_t i = 0; i < combo.GetItemCount(); ++i) {
    const ComboItem* item = combo.GetItem(i);
    if (item->value == combo.GetValue() && item->text == combo.GetText()) return {};
  }
  return where + ": shows \"" + combo.GetText().ToUtf8() + "\" (" + std::to_string(combo.GetValue()) +
         "), not a choice\n";
}

// The choices of every combo of the panel, read where the combo reads them: what the
// window's host gives it, else the entries under its label. The value it starts with (the
// bound one, else the template's default) must be one of them. A failure names the panel,
// the attribute and what was found.
// A host may add items to a combo while answering false, so that the combo then shows the
// bound value among them: the tags' surface selectors.
std::string ComboFaultsAmong(const std::string& panel, const std::vector<Control*>& controls,
                             WindowHost* host = nullptr) {
  std::string faults;
  for (Control* control : controls) {
    ControlCombo* combo = AsComboControl(control);
    if (!combo) continue;
    const Control* row = combo;
    const std::string where = panel + " " + Hex(row->GetId());
    if (combo->GetWindow() && combo->GetWindow()->GetListColumns(combo)) {
      faults += HostFilledFaults(where, *combo);
      continue;
    }
    if (host) {
      combo->ClearItems();
      host->GetListColumns(combo);
      const bool filled = combo->GetItemCount() > 0;
      combo->ClearItems();
      if (filled) continue;
    }
    std::vector<std::int32_t> values;
    if (const StringEntry* entry = row->GetStringEntry()) {
      for (std::int32_t j = 0; j < entry->GetChildCount(); ++j) {
        const StringNode* child = entry->GetChild(j);
        if (child && child->GetKind() == StringNodeEntry && !static_cast<const StringEntry*>(child)->GetText(0).IsEmpty()) {
          values.push_back(child->GetId());
        }
      }
    }
    if (values.empty()) {
      faults += where + ": no choices\n";
      continue;
    }
    const Data* bound = row->GetData(0);
    Data* fallback = !bound && row->GetDescriptor() ? row->GetDescriptor()->GetDefault() : nullptr;
    const Data* start = bound ? bound : fallback;
    if (start && start->GetKind() == DataKindInt32 &&
        std::find(values.begin(), values.end(), start->GetInt32()) == values.end()) {
      faults += where + ": starts at " + std::to_string(start->GetInt32()) + ", not a choice\n";
    }
    delete fallback;
  }
  return faults;
}

std::vector<Control*> Rows(const Dialog& dialog) {
  std::vector<Control*> rows;
  for (std::int32_t i = 0; i < dialog.GetRowCount(); ++i) rows.push_back(dialog.GetRow(i));
  return rows;
}

std::string ComboFaults(const std::string& panel, const Dialog& dialog, WindowHost* host = nullptr) {
  return ComboFaultsAmong(panel, Rows(dialog), host);
}

// The combos among the controls that their window's host fills.
std::int32_t HostFilledCount(const std::vector<Control*>& controls) {
  std::int32_t count = 0;
  for (Control* control : controls) {
    ControlCombo* combo = AsComboControl(control);
    if (combo && combo->GetWindow() && combo->GetWindow()->GetListColumns(combo)) ++count;
  }
  return count;
}

class StartedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    VirtualScreen::Reset();
    folder = test::UseFreshConfigFolder("vantor-strings");
    ASSERT_TRUE(library.Startup(&app));
  }
  void TearDown() override {
    library.Shutdown();
    std::filesystem::remove_all(folder);
  }

  std::vector<AttributeTemplate*> Templates() const {
    std::vector<AttributeTemplate*> found;
    HashMap<AttributeTemplate>* registry = library.GetTemplateRegistry();
    if (!registry) return found;
    Array<AttributeTemplate*>* values = registry->GetValues();
    if (!values) return found;
    for (std::int32_t i = 0; i < values->GetCount(); ++i) found.push_back((*values)[i]);
    delete values;
    std::sort(found.begin(), found.end(),
              [](const AttributeTemplate* a, const AttributeTemplate* b) { return a->GetClassId() < b->GetClassId(); });
    return found;
  }

  // The panels the program shows before any object is made, by a short name.
  std::vector<std::pair<const char*, WindowHost*>> Panels() const {
    return {{"document", library.currentDocument}, {"general", library.general}, {"grid", library.grid},
            {"fonts", library.font},               {"paths", library.path},     {"3-D mouse", library.spaceMouse},
            {"colours", library.colorScheme}};
  }

  // The check run over each of those panels, what it reports gathered. Each is built as
  // the program shows it, on a window bound to its host, so a control asks the host what
  // the host answers for it.
  template <typename Check>
  std::string CheckPanels(Check check) const {
    std::string found;
    for (const auto& [panel, host] : Panels()) {
      Window window;
      window.SetHost(host);
      Dialog* dialog = host ? host->BuildDialog(&window, nullptr) : nullptr;
      if (!dialog) {
        ADD_FAILURE() << panel << ": no panel";
        continue;
      }
      found += check(panel, *dialog);
      delete dialog;
      window.SetHost(nullptr);
    }
    return found;
  }

  std::filesystem::path folder;
  QuietApp app;
  Library library;
};

TEST_F(StartedLibrary, EveryDescriptorOfEveryTemplateHasItsLabel) {
  StringTable* strings = library.GetStringTable();
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->GetLoadError(), 0);
  const std::vector<AttributeTemplate*> templates = Templates();
  ASSERT_FALSE(templates.empty());
  std::string missing;
  for (const AttributeTemplate* attributeTemplate : templates) {
    StringClass* stringClass = strings->FindClass(attributeTemplate->GetClassId());
    std::vector<const AttributeDescriptor*> descriptors;
    attributeTemplate->GetDescriptors().ForEach([&](const AttributeDescriptor* descriptor) {
      if (descriptor) descriptors.push_back(descriptor);
    });
    std::sort(descriptors.begin(), descriptors.end(),
              [](const AttributeDescriptor* a, const AttributeDescriptor* b) { return a->GetId() < b->GetId(); });
    std::string lines;
    for (const AttributeDescriptor* descriptor : descriptors) {
      StringNode* node = stringClass ? stringClass->FindChild(descriptor->GetId()) : nullptr;
      const bool labelled =
          node && node->GetKind() == StringNodeEntry && !static_cast<StringEntry*>(node)->GetText(0).IsEmpty();
      if (!labelled) lines += EntryLine(*descriptor) + "\n";
      // A named attribute is labelled with the template's own name for it.
      if (labelled && !descriptor->GetName().IsEmpty()) {
        EXPECT_EQ(static_cast<StringEntry*>(node)->GetText(0).ToUtf8(), descriptor->GetName().ToUtf8())
            << attributeTemplate->GetName().ToUtf8() << " " << Hex(descriptor->GetId());
      }
    }
    if (!lines.empty()) {
      missing += "  class " + Hex(attributeTemplate->GetClassId()) + " " + attributeTemplate->GetName().ToUtf8() +
                 "\n" + lines;
    }
  }
  EXPECT_TRUE(missing.empty()) << "labels missing from strings.txt:\n" << missing;
}

// The panels the program shows before any object is made: every row, group and
// section caption they build is found in the string table.
TEST_F(StartedLibrary, TheDocumentAndPreferencePanelsShowNoMissingText) {
  ASSERT_NE(library.currentDocument, nullptr);
  const std::string missing = CheckPanels([](const std::string& panel, const Dialog& dialog) {
    EXPECT_GT(dialog.GetRowCount(), 0) << panel;
    return MissingTexts(panel, dialog);
  });
  EXPECT_TRUE(missing.empty()) << missing;
}

// A node's panel: its own groups and sections and the node and transform rows above them.
TEST_F(StartedLibrary, TheNodePanelsShowNoMissingText) {
  ASSERT_NE(library.currentDocument, nullptr);
  const std::int32_t classes[] = {0x1200, 0x1210, 0x1300, 0x1510, 0x1511, 0x1910, 0x1911, 0x1913, 0x1914,
                                  0x1915, 0x1916, 0x1B10, 0x1B11, 0x1B14, 0x1B15, 0x1B16, 0x1C00};
  std::string missing;
  for (std::int32_t classId : classes) {
    BaseClass* object = CreateObjectOfClass(library.currentDocument, nullptr, classId);
    ASSERT_NE(object, nullptr) << Hex(classId);
    Dialog* dialog = object->BuildDialog(nullptr, nullptr);
    ASSERT_NE(dialog, nullptr) << Hex(classId);
    missing += MissingTexts(Hex(classId), *dialog);
    delete dialog;
    object->Destroy(nullptr);
  }
  EXPECT_TRUE(missing.empty()) << missing;
}

TEST_F(StartedLibrary, TheTexturePanelsShowNoMissingText) {
  ASSERT_NE(library.currentDocument, nullptr);
  std::string missing;
  for (std::int32_t classId : {0x2010, 0x2020, 0x2030, 0x2040, 0x2060, 0x2200, 0x2210, 0x2220}) {
    BaseClass* object = CreateObjectOfClass(library.currentDocument, nullptr, classId);
    ASSERT_NE(object, nullptr) << Hex(classId);
    Dialog* dialog = object->BuildDialog(nullptr, nullptr);
    ASSERT_NE(dialog, nullptr) << Hex(classId);
    missing += MissingTexts(Hex(classId), *dialog);
    delete dialog;
    object->Destroy(nullptr);
  }
  EXPECT_TRUE(missing.empty()) << missing;
}

TEST_F(StartedLibrary, TheMaterialPanelsShowNoMissingText) {
  ASSERT_NE(library.currentDocument, nullptr);
  std::string missing;
  for (std::int32_t classId : {0x3010, 0x3020}) {
    BaseClass* object = CreateObjectOfClass(library.currentDocument, nullptr, classId);
    ASSERT_NE(object, nullptr) << Hex(classId);
    Dialog* dialog = object->BuildDialog(nullptr, nullptr);
    ASSERT_NE(dialog, nullptr) << Hex(classId);
    missing += MissingTexts(Hex(classId), *dialog);
    delete dialog;
    object->Destroy(nullptr);
  }
  EXPECT_TRUE(missing.empty()) << missing;
}

// Every entry of the main menu and its submenus has its text, so a class of the string file
// that loses entries to its neighbour shows here.
TEST_F(StartedLibrary, EveryMainMenuEntryHasItsText) {
  MenuData* root = BuildMainMenu();
  ASSERT_NE(root, nullptr);
  std::string unnamed;
  std::int32_t named = 0;
  std::vector<const MenuData*> pending{root};
  while (!pending.empty()) {
    const MenuData* menu = pending.back();
    pending.pop_back();
    for (auto* node = menu->children.GetHead(); node; node = node->next) {
      const MenuData* entry = node->item;
      if (entry->kind == MenuData::kSeparator) continue;
      if (entry->kind == MenuData::kSubMenu) pending.push_back(entry);
      // Recent files and open documents show names, not texts of the table.
      if (entry->flags & (MenuData::kObjectName | MenuData::kDocumentName)) continue;
      const std::string text = entry->text.ToUtf8();
      if (text.empty() || text.rfind("Not found", 0) == 0) {
        unnamed += Hex(entry->commandId) + " " + text + "\n";
      } else {
        ++named;
      }
    }
  }
  MenuData::Delete(root);
  EXPECT_TRUE(unnamed.empty()) << unnamed;
  EXPECT_GT(named, 100);
}

// Every combo a user can open offers something to choose: the document and preference
// panels and the panel of every class the program can create.
TEST_F(StartedLibrary, EveryComboOffersChoicesThatHoldItsStartingValue) {
  ASSERT_NE(library.currentDocument, nullptr);
  std::string faults =
      CheckPanels([](const std::string& panel, const Dialog& dialog) { return ComboFaults(panel, dialog); });
  std::int32_t objectPanels = 0;
  for (std::int32_t i = 0; i < GetClassInfoCount(); ++i) {
    const ClassInfo* info = GetClassInfo(i);
    if (!info || !info->factory) continue;
    BaseClass* object = CreateObjectOfClass(library.currentDocument, nullptr, info->classId);
    if (!object) continue;
    if (Dialog* dialog = object->BuildDialog(nullptr, nullptr)) {
      faults += ComboFaults(Hex(info->classId) + " " + info->internalName.ToUtf8(), *dialog, object);
      delete dialog;
      ++objectPanels;
    }
    object->Destroy(nullptr);
  }
  EXPECT_GT(objectPanels, 0);
  // The caps rows that the swept surfaces add to their panels.
  auto* surface = static_cast<NodeSurfacePoly*>(
      CreateObjectOfClass(library.currentDocument, nullptr, NodeSurfacePoly::kClassId));
  ASSERT_NE(surface, nullptr);
  ASSERT_NE(NodeSurfacePoly::GetCapsTemplate(), nullptr);
  surface->GetAttributeTree()->SetContainer(NodeSurfacePoly::kCapsGroupKey,
                                            NodeSurfacePoly::GetCapsTemplate()->CreateContainer());
  Dialog caps(nullptr);
  surface->BuildCapsPanel(caps, nullptr);
  EXPECT_GT(caps.GetRowCount(), 0);
  faults += ComboFaults("caps", caps);
  surface->Destroy(nullptr);
  EXPECT_TRUE(faults.empty()) << faults;
}

// The render settings window: the host fills all its combos, each with the current
// document's value shown.
TEST_F(StartedLibrary, EveryComboOfTheRenderSettingsWindowOffersChoicesAndShowsOne) {
  ASSERT_NE(library.currentDocument, nullptr);
  WindowRenderSetup window;
  std::vector<Control*> controls;
  for (std::int32_t i = 0; i < window.GetControlCount(); ++i) controls.push_back(window.GetControl(i));
  EXPECT_EQ(HostFilledCount(controls), 5) << "format, size, frames, view and supersampling";
  const std::string faults = ComboFaultsAmong("render settings", controls);
  EXPECT_TRUE(faults.empty()) << faults;
}

// The fonts page gives its weight combo the weights itself; once a row is chosen the combo
// shows that slot's weight by its name.
TEST_F(StartedLibrary, TheFontWeightComboIsFilledByItsPage) {
  Window window;
  window.SetHost(library.font);
  Dialog* dialog = library.font->BuildDialog(&window, nullptr);
  ASSERT_NE(dialog, nullptr);
  const std::vector<Control*> rows = Rows(*dialog);
  delete dialog;
  EXPECT_EQ(HostFilledCount(rows), 1);
  ControlCombo* weight = nullptr;
  for (Control* row : rows) {
    if (AsComboControl(row) && row->GetId() == PreferencesFont::kWeightId) weight = AsComboControl(row);
  }
  ASSERT_NE(weight, nullptr);
  weight->Update();
  EXPECT_EQ(weight->GetItemCount(), 9);
  EXPECT_EQ(weight->GetText().ToUtf8(), "---") << "no slot chosen yet";

  library.font->OnControlAction(PreferencesFont::kListId, ListAction{ListAction::kSelect, 1});
  library.font->FindSlot(1)->SetInt32(PreferencesFont::kWeightId, 700);
  weight->Update();
  EXPECT_EQ(weight->GetValue(), 700);
  EXPECT_EQ(weight->GetText().ToUtf8(), "Bold");
  EXPECT_TRUE(ComboFaultsAmong("fonts", rows).empty()) << ComboFaultsAmong("fonts", rows);

  // Each row of the list edits its own slot's weight with a combo the page fills as well.
  ControlList* list = nullptr;
  for (Control* row : rows) {
    if (row && row->GetControlType() == Control::kTypeList) list = static_cast<ControlList*>(row);
  }
  ASSERT_NE(list, nullptr);
  list->OnWindowCreated(&window);
  ASSERT_EQ(list->GetRowCount(), PreferencesFont::kSlotCount);
  std::vector<Control*> cells;
  for (std::int32_t r = 0; r < list->GetRowCount(); ++r) {
    Control* cell = list->GetRow(r)->cells[2].editor;
    ControlCombo* combo = AsComboControl(cell);
    ASSERT_NE(combo, nullptr) << "row " << r;
    combo->Update();
    EXPECT_EQ(combo->GetValue(), library.font->FindSlot(r)->GetInt32(PreferencesFont::kWeightId)) << "row " << r;
    cells.push_back(cell);
  }
  EXPECT_EQ(HostFilledCount(cells), PreferencesFont::kSlotCount);
  EXPECT_TRUE(ComboFaultsAmong("font rows", cells).empty()) << ComboFaultsAmong("font rows", cells);
  window.SetHost(nullptr);
}

// The menu of a texture link's create button reads its entries from the string table: an
// entry without a text would show as a blank row the user cannot tell from the others.
TEST_F(StartedLibrary, TheTextureCreateMenuNamesItsEntries) {
  Window window;
  auto* link = new ControlLink(&window);
  link->SetCreateMenuKind(ControlLink::kCreateMenuTextures);
  MenuData* menu = link->BuildCreateMenu();
  delete link;
  ASSERT_NE(menu, nullptr);
  std::string unnamed;
  std::int32_t named = 0;
  for (auto* node = menu->children.GetHead(); node; node = node->next) {
    const MenuData* entry = node->item;
    if (entry->kind != MenuData::kCommand) continue;
    // Listed although it makes nothing: what it is called waits for what it will make.
    if (entry->commandId == 0x7004) continue;
    const std::string text = entry->text.ToUtf8();
    if (text.empty() || text.rfind("Not found", 0) == 0) {
      unnamed += Hex(entry->commandId) + "\n";
    } else {
      ++named;
    }
  }
  MenuData::Delete(menu);
  EXPECT_TRUE(unnamed.empty()) << "create-menu entries without a text in class 35:\n" << unnamed;
  EXPECT_EQ(named, 9);
}

// A view's shading menu names each entry after what the renderer draws for it: edges and
// points without faces or background in mode 0, flat faces in 1, smooth ones in 2, and the
// option that adds the edges to shaded faces, as their keys Shift+W, F, S and E say.
TEST_F(StartedLibrary, TheShadingMenuOfAViewIsNamedAfterWhatItDraws) {
  StringTable* strings = library.GetStringTable();
  ASSERT_NE(strings, nullptr);
  const struct {
    std::int32_t commandId;
    const char* text;
  } entries[] = {{0x3600, "Lines"}, {0x3601, "Flat"}, {0x3602, "Shaded"}, {0x3620, "Edges over Shading"}};
  for (const auto& entry : entries) {
    EXPECT_EQ(strings->GetText(0x11, entry.commandId).ToUtf8(), entry.text) << Hex(entry.commandId);
  }
}

}  // namespace
}  // namespace QEL
