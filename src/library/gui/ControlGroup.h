/*
 * Extends a scrolling control with two pointer lists, rows and tabs, and an integer kind, and
 * overrides the painting, mouse, keyframe and layout entry points it inherits. A row reaches its
 * controls through cell records, while a tab record reaches a nested group, so groups can form a
 * tree. The rectangles for frame, header, box and tabs are stored state that starts out as a
 * sentinel, so they mean something only once a layout has filled them. Most added operations are
 * virtual, which lets a derived group replace one measure or drawing step alone.
 */
#pragma once
// The container of attribute panels: rows of up to three controls side by side (label,
// value, extra) inside a frame whose look follows the group kind. A row's value can itself
// be a group; the root of a panel scrolls vertically; kind 2 shows one tab per nested group;
// kind 8 is a collapsible section. The window owns the controls, the group its rows and tabs.
#include <cstdint>

#include "library/core/Array.h"
#include "library/gui/ControlScroll.h"

namespace QEL {

class ControlGroup;

// Has no destructor, so deleting a cell leaves the control it points to alive. The pointer must
// not be followed once the window has destroyed that control.
struct GroupCell {
  Control* control = nullptr;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

// Deleting a row deletes its cell records, never the controls.
class GroupRow {
 public:
  // Leaves all three cells null, so code that walks a row has to test each cell before using it.
  GroupRow() = default;
  GroupRow(Control* labelControl, Control* valueControl, Control* extraControl = nullptr);
  // Copying is disabled because the row owns its cells through raw pointers: two copies would
  // delete the same cells twice.
  GroupRow(const GroupRow&) = delete;
  GroupRow& operator=(const GroupRow&) = delete;
  virtual ~GroupRow();

  // Hidden controls take no space: 0 when none of the cells is visible.
  std::int32_t GetHeight() const;

  // The three cells are independent and each may be null; a row built from two controls has no
  // extra control.
  GroupCell* label = nullptr;
  GroupCell* value = nullptr;
  GroupCell* extra = nullptr;
};

// A plain record: deleting it does not delete the nested group.
struct GroupTab {
  ControlGroup* group = nullptr;
  // Holds the sentinel until a layout assigns a position, so it is no use for drawing or hit tests
  // before that.
  RectInt rect = kEmptyRectSentinel;
  // Kept per tab instead of as one index in the group, so the type itself does not stop two tabs
  // from being selected at once. Changing the selection means updating the old tab as well as the
  // new one.
  bool selected = false;
};

class ControlGroup : public ControlScroll {
 public:
  // Kinds travel as plain integers, so the compiler does not reject a value outside 0 to 9. A new
  // group starts as kKindPlain.
  static constexpr std::int32_t kKindPlain = 0;
  static constexpr std::int32_t kKindRoot = 1;
  static constexpr std::int32_t kKindTabs = 2;
  static constexpr std::int32_t kKindFrame = 3;
  static constexpr std::int32_t kKindCaption = 4;
  static constexpr std::int32_t kKindHeader = 5;
  static constexpr std::int32_t kKindCaptionBox = 6;
  static constexpr std::int32_t kKindNested = 7;
  static constexpr std::int32_t kKindSection = 8;
  static constexpr std::int32_t kKindHeaderFrame = 9;

  static constexpr std::int32_t kTabFont = 0x2560;
  static constexpr std::int32_t kHandCursor = 144;

  explicit ControlGroup(Window* window);
  ~ControlGroup() override;

  String GetClassName() const override { return u"ControlGroup"; }
  std::int32_t GetControlType() const override { return kTypeGroup; }
  std::int32_t GetHeight() const override;
  void RefreshVisibility() override;
  bool IsAnimatable(std::int32_t component) override;
  bool HasKeyAt(std::int32_t frame, std::int32_t component) override;
  bool HasNextKey(std::int32_t frame, std::int32_t component) override;
  bool HasPreviousKey(std::int32_t frame, std::int32_t component) override;
  void SetKey(std::int32_t frame, std::int32_t component) override;
  void DeleteKey(std::int32_t frame, std::int32_t component) override;
  std::int32_t GetNextKeyFrame(std::int32_t frame, std::int32_t component) override;
  std::int32_t GetPreviousKeyFrame(std::int32_t frame, std::int32_t component) override;
  void SelectAnimation(std::int32_t component) override;
  void Paint(DrawContext& context) override;
  bool Refresh() override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseRButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  void OnWindowCreated(Window* created) override;
  void SetValue(std::int64_t value) override;
  void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight) override;
  // False for any point, so the group offers no tooltip of its own.
  bool HasToolTip(const PointInt&) const override { return false; }
  void LayoutContent() override;
  void ArrangeContent() override;

  // 1-2.
  virtual void SetGroupKind(std::int32_t value);
  virtual std::int32_t GetGroupKind() const { return kind; }
  // The state has two possible homes with opposite meanings, the expanded member and the collapsed
  // byte, so ask here instead of reading either one directly.
  virtual bool IsExpanded() const;
  virtual void SetExpanded(bool value);
  // The byte holds true while collapsed, so that a zeroed flag of a new object means expanded.
  virtual void SetCollapsedStorage(std::uint8_t* storage) { collapsedStorage = storage; }
  // Null until a byte has been supplied. The setter keeps just the address, so the byte must live
  // for as long as the group may use it.
  std::uint8_t* GetCollapsedStorage() const { return collapsedStorage; }
  virtual void SetPresetClassId(std::int32_t value) { presetClassId = value; }
  virtual std::int32_t GetPresetClassId() const { return presetClassId; }
  // Stores the pointer without copying the template, which therefore has to outlive its use here.
  virtual void SetOwnTemplate(const AttributeTemplate* value) { ownTemplate = value; }
  virtual const AttributeTemplate* GetOwnTemplate() const { return ownTemplate; }

  // 3.
  virtual std::int32_t GetKindHeaderHeight() const;
  virtual std::int32_t GetRowsHeight() const;
  virtual std::int32_t GetKindTopInset() const;
  virtual std::int32_t GetKindSideMargin() const;

  // 4. Getters outside the lists answer a static empty entry; removers then do nothing.
  virtual void AddRow(GroupRow* row);
  // The length of the list, so a row whose controls are all hidden still counts although its
  // height is 0.
  virtual std::int32_t GetRowCount() const { return rows.GetCount(); }
  // A bad index cannot be found by testing for null, because the empty entry is a real object; its
  // cells are null instead. That entry is shared, so do not fill or delete it.
  virtual GroupRow* GetRow(std::int32_t index) const;
  virtual void RemoveRow(GroupRow* row);
  virtual void RemoveRowAt(std::int32_t index);
  virtual void RemoveAllRows();
  virtual void AddTab(GroupTab* tab);
  virtual std::int32_t GetTabCount() const { return tabs.GetCount(); }
  // As with rows, look at the group pointer of the result, which is null in an empty entry.
  virtual GroupTab* GetTab(std::int32_t index) const;
  virtual void RemoveTab(GroupTab* tab);
  virtual void RemoveTabAt(std::int32_t index);
  virtual void RemoveAllTabs();

  // 5.
  virtual void UpdateLayout();
  virtual void SelectTab(GroupTab* tab, std::int32_t flags);
  virtual void RebindNested();
  virtual void ClearBoxFlag() { boxFlag = false; }
  // A hook that does nothing here; a derived group overrides it to react.
  virtual void OnBoxClicked() {}
  virtual void CollectAttributes();

  // 6.
  virtual void SetFixedWidth(std::int32_t value) { fixedWidth = value; }
  virtual void SetFixedHeight(std::int32_t value) { fixedHeight = value; }
  virtual std::int32_t GetFixedWidth() const { return fixedWidth; }
  virtual std::int32_t GetFixedHeight() const { return fixedHeight; }

  // 7.
  virtual void DrawCell(DrawContext& context, const RectInt& clip, const GroupCell* cell);
  // A row record stores no position of its own, so the caller passes it as x and y.
  virtual void DrawRow(DrawContext& context, const RectInt& clip, std::int32_t x, std::int32_t y,
                       const GroupRow* row);
  virtual void DrawGroupFrame(DrawContext& context, const RectInt& rect, std::int32_t a, std::int32_t b);

  // These rectangle getters return references to the members, so a later layout changes what the
  // caller sees; copy the rectangle to keep an old value.
  const RectInt& GetHeaderRect() const { return headerRect; }
  const RectInt& GetFrameRect() const { return frameRect; }
  const RectInt& GetBoxRect() const { return boxRect; }
  bool GetBoxFlag() const { return boxFlag; }

 private:
  // The body is not in the header, so calls must sit in a source file that sees the definition.
  // The visitor's type is deduced, which lets a lambda be passed directly.
  template <typename Visit>
  void ForEachKeyedControl(Visit visit) const;
  void LayoutTabs();

  ArrayPtr<GroupRow> rows;
  ArrayPtr<GroupTab> tabs;
  // Borrowed from the tabs list, so it must be reset before that tab is deleted or it would
  // dangle.
  GroupTab* pressedTab = nullptr;
  std::int32_t kind = kKindPlain;
  RectInt frameRect = kEmptyRectSentinel;
  RectInt headerRect = kEmptyRectSentinel;
  RectInt boxRect = kEmptyRectSentinel;
  // Both sizes start at -1, which no real size can be, and the getters pass it on unchanged, so
  // callers must handle it.
  std::int32_t fixedWidth = -1;
  std::int32_t fixedHeight = -1;
  // Opposite sense to the byte behind collapsedStorage: true here corresponds to 0 there.
  bool expanded = true;
  std::uint8_t* collapsedStorage = nullptr;
  bool boxFlag = false;
  std::int32_t presetClassId = -1;
  const AttributeTemplate* ownTemplate = nullptr;
};

}  // namespace QEL
