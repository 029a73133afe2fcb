#pragma once
// The modeling tool bar: a tab control whose pages hold the object-creation commands and
// the editing commands of editable meshes and curves, with five read-only number fields that
// other parts of the program fill through messages. The selected page survives rebuilds.
#include <cstdint>

#include "application/windows/WindowToolBar.h"

namespace QEL {

class ControlTab;
class Data;

class WindowToolBarModeling : public WindowToolBar {
 public:
  static constexpr std::int32_t kClassId = 0x920;
  static constexpr std::int32_t kContext = 0x32;
  static constexpr std::int32_t kTabId = 0x100;
  static constexpr std::int32_t kFirstPage = 0x141;
  // The fields: selection count and total, curve midpoints, surface shading and subdivision.
  static constexpr std::int32_t kFieldIds[5] = {0x200, 0x210, 0x300, 0x400, 0x410};

  explicit WindowToolBarModeling(Frame* parentFrame);
  ~WindowToolBarModeling() override;

  String GetClassName() const override { return u"WindowToolBarModeling"; }
  std::int32_t GetClassId() const override { return kClassId; }
  Window* CreateCopy(Frame* parentFrame) override;
  String GetString(std::int32_t stringId) const override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool IsControlEnabled(Control* control) override;
  bool IsControlChecked(Control* control) override;
  void ControlNotifyCommand(Control* control, std::int32_t argument) override;
  void ControlNotifyChange(Control* control) override;
  void OnSize(std::int32_t width, std::int32_t height) override;

  void Build(bool keepPage);
  const Sizes& GetSizes() const { return sizes; }
  ControlTab* GetTab() const { return tab; }
  // The value behind the field of that id; null for another id.
  Data* GetFieldValue(std::int32_t fieldId) const;

 private:
  // The page's items from a row of command ids, separators, spacers and fields.
  void AddPage(std::int32_t pageId, const std::int32_t* row, std::int32_t count);

  Sizes sizes;
  ControlTab* tab = nullptr;
  Data* fields[5] = {};
};

}  // namespace QEL
