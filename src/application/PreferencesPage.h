#pragma once
// What every preference page shares: a window host of the 0x8000 class family whose whole
// state is one owned attribute container, written as one block of the configuration file,
// and a panel bound to that container and the page's template.
#include <cstdint>
#include <initializer_list>

#include "application/ComboItems.h"
#include "library/core/String.h"
#include "library/data/WindowHost.h"

namespace QEL {

class AttributeTemplate;
class Control;
class DataContainer;
class Dialog;
struct ListContent;

class PreferencesPage : public WindowHost {
 public:
  static constexpr std::int32_t kFamilyMask = 0xFF00;

  PreferencesPage(std::int32_t classId, String className);
  ~PreferencesPage() override;

  String GetClassName() const override { return className; }
  std::int32_t GetClassId() const override { return classId; }
  std::int32_t GetClassIdMask() const override { return kFamilyMask; }
  std::int32_t GetTemplateClassId() override { return classId; }

  DataContainer* GetAttributes() const { return attributes; }
  // Takes the container; the previous one is deleted (a configuration block replaces the
  // page's whole state).
  void SetAttributes(DataContainer* container);
  // The template registered under the page's class id, or null.
  AttributeTemplate* GetTemplate() const;
  // A new container with every default of the template; false without a template.
  bool CreateAttributesFromTemplate();
  // After the page's container was replaced by one read from the configuration file:
  // completes what the page needs and the stored one lacks, and rebuilds what is not
  // stored. Nothing by default, since a stored absence can be a setting.
  virtual void OnAttributesRead() {}
  // The columns and cells of a list of the page's panel; false for another list.
  virtual bool FillList(std::int32_t attributeId, ListContent& list);
  // The items of a combo of the page's panel bound to the attribute of the container, the
  // container's value chosen; false for a combo whose items are its label's entries.
  virtual bool FillCombo(std::int32_t attributeId, const DataContainer* container, ComboItems& combo);
  // A list of the panel takes its columns and its rows of cell editors from FillList, a
  // combo its items from FillCombo.
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;

 protected:
  // Every attribute of the template that the container lacks, at its default.
  void RestoreTemplateDefaults();
  // Numeric edit rows with labels, editable, for the ids in order.
  static void AddNumericRows(Dialog& dialog, Control* parent, std::initializer_list<std::int32_t> ids);
  // A panel builder bound to the window, the container and the template, with the page's
  // class id for the label texts; null when out of memory. The caller owns it.
  Dialog* CreatePanel(Window* window) const;

 private:
  std::int32_t classId;
  String className;
  DataContainer* attributes = nullptr;
};

}  // namespace QEL
