#pragma once
// The list of a node's sources in its attribute panel: one row per source with two status
// icons, the name on a band coloured by the source's type, a link field choosing the source
// object, optionally a number field and an on/off toggle, and up to three small buttons whose
// presses go to the host. The host fills the rows on request; the fields and toggles write
// into each row's own container.
//
// The link and number fields are ordinary controls of the window with this list as their
// parent. A rebuild hands the fields of the old rows to the new ones, so that rebuilding
// never piles up controls; fields no row needs are hidden, unbound and off the drop-client
// list until a later row takes them.
#include <cstdint>

#include "library/core/Array.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/data/WindowHost.h"
#include "library/gui/Control.h"

namespace QEL {

class AttributeTemplate;
class ControlEdit;
class ControlLink;
class DataContainer;
class SourceEntry;

struct SourceButton {
  static constexpr std::int32_t kMoveUp = 1;
  static constexpr std::int32_t kMoveDown = 2;
  static constexpr std::int32_t kRemove = 3;

  std::int32_t id = 0;
  SourceEntry* entry = nullptr;
  std::int32_t icon = -1;
  bool enabled = false;
  RectInt rect = kEmptyRectSentinel;
};

class SourceEntry {
 public:
  // Flags.
  static constexpr std::int32_t kToggle = 1;
  static constexpr std::int32_t kNumber = 2;
  static constexpr std::int32_t kNoButtons = 4;
  static constexpr std::int32_t kValid = 0x10;
  static constexpr std::int32_t kMissing = 0x20;
  // Bound from a child: the link is read-only and the row cannot be removed.
  static constexpr std::int32_t kBound = 0x40;
  static constexpr std::int32_t kSpacer = 0x80;

  virtual ~SourceEntry() = default;

  // Unless the row has no buttons: down (enabled by the first flag), up (by the second) and
  // remove, in this order.
  void Set(DataContainer* rowContainer, std::int32_t rowType, String rowName, std::int32_t rowFlags,
           bool downEnabled, bool upEnabled);
  bool IsSpacer() const { return (flags & kSpacer) != 0; }

  std::int32_t type = 0;
  std::int32_t flags = 0;
  String name;
  Array<SourceButton> buttons;
  // The host's; 0x2610 holds the link, 0x2620 the number, 0x2630 the toggle.
  DataContainer* container = nullptr;
  // Owned by the window.
  ControlLink* linkControl = nullptr;
  ControlEdit* numberControl = nullptr;
  RectInt nameRect = kEmptyRectSentinel;
  RectInt toggleRect = kEmptyRectSentinel;
};

// A button press as the host receives it: the code is the button's id, the row its row's
// index in the order the host filled them.
struct SourceAction : ListAction {
  SourceEntry* entry = nullptr;
};

class ControlSource : public Control {
 public:
  static constexpr std::int32_t kLinkId = 0x2610;
  static constexpr std::int32_t kNumberId = 0x2620;
  static constexpr std::int32_t kToggleId = 0x2630;
  // SetValue code of a rebuild.
  static constexpr std::int32_t kRebuild = 4;

  explicit ControlSource(Window* owner);
  // The rows and the own template go; the fields stay with the window, hidden and unbound.
  ~ControlSource() override;

  String GetClassName() const override { return u"ControlSource"; }
  std::int32_t GetControlType() const override { return kTypeSource; }

  // Takes ownership.
  virtual void AddEntry(SourceEntry* entry);
  virtual std::int32_t GetEntryCount() const { return rows.GetCount(); }
  // Null out of range.
  virtual SourceEntry* GetEntry(std::int32_t index) const;
  virtual bool DeleteEntry(SourceEntry* entry);
  virtual bool DeleteEntryAt(std::int32_t index);
  virtual void DeleteEntries();
  // An empty row appended to the list.
  virtual SourceEntry* NewEntry();
  virtual void LayoutRows();
  virtual void DrawChild(DrawContext& context, Control* child);
  virtual void DrawRow(DrawContext& context, const RectInt& clip, std::int32_t x, std::int32_t y, SourceEntry& row,
                       std::int32_t index, std::int32_t width);

  bool HasToolTip(const PointInt&) const override { return false; }
  std::int32_t GetHeight() const override;
  bool GetListRows() override;
  void Paint(DrawContext& context) override;
  bool Refresh() override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override;
  void OnKillFocus(Control* newFocus) override;
  void OnWindowCreated(Window* created) override;
  void SetValue(std::int64_t value) override;
  void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) override;

  const AttributeTemplate* GetOwnTemplate() const { return ownTemplate; }
  SourceEntry* GetPressedRow() const { return pressedRow; }
  SourceButton* GetPressedButton() const { return pressedButton; }

 private:
  // Drops fields the window no longer holds.
  void ForgetRemovedFields();
  // Off every row: hidden, unbound and off the drop-client list.
  void ParkField(Control* field);
  // Into the window as a child of this list; false when the window could not take it (it is
  // then deleted).
  bool AdoptField(Control* field);
  ControlLink* TakeLinkField(std::int32_t index);
  ControlEdit* TakeNumberField(std::int32_t index);
  void ShowField(Control* field, Data* value);

  ArrayPtr<SourceEntry> rows;
  SourceEntry* pressedRow = nullptr;
  SourceButton* pressedButton = nullptr;
  AttributeTemplate* ownTemplate = nullptr;
  // Every field this list made that the window still holds, in the order rows take them.
  Array<ControlLink*> linkFields;
  Array<ControlEdit*> numberFields;
};

}  // namespace QEL
