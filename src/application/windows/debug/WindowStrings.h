#pragma once
// The string-table editor: the live table's groups, classes and entries as a tree whose
// selection and open state live in the nodes, the id, name, text and tool tip of the
// current node, nodes added and deleted in place, and the table saved to, loaded from or
// imported from a file. Runs modally; the table keeps every edit.
#include <cstdint>

#include "library/core/String.h"
#include "library/gui/Window.h"

namespace QEL {

class AttributeTemplate;
class ControlTree;
class DataContainer;
class StringNode;
class StringTable;
class TreeItem;

class WindowStrings : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x380;
  static constexpr std::int32_t kTreeId = 0x1100;
  static constexpr std::int32_t kClassOrderId = 0x1110;
  static constexpr std::int32_t kEntryOrderId = 0x1120;
  static constexpr std::int32_t kIdTextId = 0x1200;
  static constexpr std::int32_t kNameId = 0x1210;
  static constexpr std::int32_t kDeleteId = 0x1230;
  static constexpr std::int32_t kAddNewId = 0x1240;
  static constexpr std::int32_t kTextId = 0x1300;
  static constexpr std::int32_t kTooltipId = 0x1310;
  static constexpr std::int32_t kImportLegacyId = 0x1500;
  static constexpr std::int32_t kLoadId = 0x1510;
  static constexpr std::int32_t kSaveId = 0x1520;
  static constexpr std::int32_t kSortById = 0;
  static constexpr std::int32_t kSortByName = 1;
  static constexpr std::int32_t kResultOk = 1;

  explicit WindowStrings(StringTable* table);
  ~WindowStrings() override;

  String GetClassName() const override { return u"WindowStrings"; }
  std::int32_t GetClassId() const override { return kClassId; }

  // "Window (0x0380)".
  static String GetItemText(const StringNode& node);
  static bool CompareById(const TreeItem* a, const TreeItem* b);
  static bool CompareByText(const TreeItem* a, const TreeItem* b);

  bool OnModalStart() override;
  std::int32_t RunModalLoop() override;

  void ShowEntry();
  void StoreEntry();
  void AddNew();
  void DeleteCurrent();
  void RebuildTree();
  // The file commands with the path the dialog would have given.
  void LoadFile(const String& path);
  void SaveFile(const String& path);
  void ImportLegacyFile(const String& path);

  // Field values as the editor's container holds them.
  String GetField(std::int32_t id) const;
  void SetField(std::int32_t id, const String& text);
  void SetOrder(std::int32_t id, std::int32_t order);
  StringNode* GetCurrentNode() const { return current; }
  TreeItem* GetCurrentItem() const { return currentItem; }
  ControlTree* GetTree() const { return tree; }
  // The text of the last error shown; empty when none was.
  const String& GetLastError() const { return lastError; }

  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;

 private:
  void BuildValues();
  void BuildControls();
  Control* AddControl(Control* control, std::int32_t id, const char16_t* caption, std::int32_t x, std::int32_t y,
                      std::int32_t width, std::int32_t height, std::int32_t level);
  void FillTree(StringNode* node, TreeItem* parent);
  std::int32_t GetOrder(std::int32_t id) const;
  void ShowError(const String& text);
  String AskPath(std::int32_t mode, const char16_t* title, const char16_t* filter) const;

  StringTable* table;
  AttributeTemplate* attributes = nullptr;
  DataContainer* values = nullptr;
  StringNode* current = nullptr;
  TreeItem* currentItem = nullptr;
  ControlTree* tree = nullptr;
  String lastError;
};

}  // namespace QEL
