#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "application/Application.h"
#include "application/DocumentScene.h"
#include "application/Library.h"
#include "application/PreferencesColorScheme.h"
#include "application/PreferencesFont.h"
#include "application/PreferencesGeneral.h"
#include "application/PreferencesGrid.h"
#include "application/PreferencesPath.h"
#include "application/PreferencesSpaceMouse.h"
#include "library/core/Array.h"
#include "library/core/HashMap.h"
#include "library/core/StringTable.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/BaseClass.h"
#include "library/data/ClassRegistry.h"
#include "library/data/Data.h"
#include "library/data/WindowHost.h"
#include "library/geometry/NodeSurfacePoly.h"
#include "library/gui/Dialog.h"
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

// The choices of every combo of the panel, read where the combo reads them: the entries
// under its label. The value it starts with (the bound one, else the template's default)
// must be one of them. A failure names the panel, the attribute and what was found.
std::string ComboFaults(const std::string& panel, const Dialog& dialog) {
  std::string faults;
  for (std::int32_t i = 0; i < dialog.GetRowCount(); ++i) {
    const Control* row = dialog.GetRow(i);
    if (!row || row->GetControlType() != Control::kTypeCombo) continue;
    const std::string where = panel + " " + Hex(row->GetId());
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

  // The check run over each of those panels, what it reports gathered.
  template <typename Check>
  std::string CheckPanels(Check check) const {
    std::string found;
    for (const auto& [panel, host] : Panels()) {
      Dialog* dialog = host ? host->BuildDialog(nullptr, nullptr) : nullptr;
      if (!dialog) {
        ADD_FAILURE() << panel << ": no panel";
        continue;
      }
      found += check(panel, *dialog);
      delete dialog;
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

// Every combo a user can open offers something to choose: the document and preference
// panels and the panel of every class the program can create.
TEST_F(StartedLibrary, EveryComboOffersChoicesThatHoldItsStartingValue) {
  ASSERT_NE(library.currentDocument, nullptr);
  std::string faults = CheckPanels(ComboFaults);
  std::int32_t objectPanels = 0;
  for (std::int32_t i = 0; i < GetClassInfoCount(); ++i) {
    const ClassInfo* info = GetClassInfo(i);
    if (!info || !info->factory) continue;
    BaseClass* object = CreateObjectOfClass(library.currentDocument, nullptr, info->classId);
    if (!object) continue;
    if (Dialog* dialog = object->BuildDialog(nullptr, nullptr)) {
      faults += ComboFaults(Hex(info->classId) + " " + info->internalName.ToUtf8(), *dialog);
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

}  // namespace
}  // namespace QEL
