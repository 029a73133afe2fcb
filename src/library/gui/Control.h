#pragma once
// The base of every control: a rectangle inside one window that paints itself through a
// drawing context, takes the input its window routes to it and is usually bound to one
// attribute's descriptor and values. What the user does travels upward as notifications,
// to the parent control first, then to the window and its bound host. The window owns its
// controls; parents only refer to their children.
//
// The attribute panels still describe their rows through the builder's own kind, binding
// and kind numbers, which the panels read back.
#include <cstdint>

#include "library/core/CoreClass.h"
#include "library/core/Rect.h"
#include "library/core/String.h"
#include "library/gui/WindowTimer.h"

namespace QEL {

class AttributeDescriptor;
class AttributeTemplate;
class Data;
class DataContainer;
class DrawContext;
class StringEntry;
class Window;
struct ListAction;

enum class ControlKind : std::int32_t {
  Group,
  Section,
  Separator,
  Edit,
  Combo,
  CheckBox,
  Color,
  List,
  Image,
  Button,
  Vector,
  FontPreview,
  Source,
  Link,
  Other,
};

struct ControlBinding {
  DataContainer* data = nullptr;
  const AttributeTemplate* attributeTemplate = nullptr;
  std::int32_t classId = -1;
};

class Control : public CoreClass {
 public:
  // Control type ids.
  static constexpr std::int32_t kTypeStatic = 0x1000;
  static constexpr std::int32_t kTypeEdit = 0x1100;
  static constexpr std::int32_t kTypeButton = 0x1200;
  static constexpr std::int32_t kTypeCheckBox = 0x1300;
  static constexpr std::int32_t kTypeCombo = 0x1400;
  static constexpr std::int32_t kTypeColor = 0x1500;
  static constexpr std::int32_t kTypeList = 0x1600;
  static constexpr std::int32_t kTypeTree = 0x1700;
  static constexpr std::int32_t kTypeImage = 0x1800;
  static constexpr std::int32_t kTypeView = 0x1900;
  static constexpr std::int32_t kTypeView3D = 0x1A00;
  static constexpr std::int32_t kTypeFont = 0x1B00;
  static constexpr std::int32_t kTypeBrowser = 0x1C00;
  static constexpr std::int32_t kTypeTimeline = 0x1D00;
  static constexpr std::int32_t kTypeTimeBar = 0x1E00;
  static constexpr std::int32_t kTypeMenu = 0x1F00;
  static constexpr std::int32_t kTypeGroup = 0x2000;
  static constexpr std::int32_t kTypeCollection = 0x2100;
  static constexpr std::int32_t kTypeTab = 0x2200;
  static constexpr std::int32_t kTypeLink = 0x2400;
  static constexpr std::int32_t kTypeStatus = 0x2500;
  static constexpr std::int32_t kTypeProgress = 0x2600;
  static constexpr std::int32_t kTypeGripper = 0x2700;
  static constexpr std::int32_t kTypePalette = 0x2800;
  static constexpr std::int32_t kTypeGradient = 0x2900;
  static constexpr std::int32_t kTypeTasks = 0x2A00;
  static constexpr std::int32_t kTypeText = 0x2B00;
  static constexpr std::int32_t kTypeSeparator = 0x2C00;
  static constexpr std::int32_t kTypeWorldMap = 0x2D00;
  static constexpr std::int32_t kTypeDateTime = 0x2F00;
  static constexpr std::int32_t kTypeImageView = 0x3100;
  static constexpr std::int32_t kTypeSource = 0x3200;
  static constexpr std::int32_t kTypeAnimation = 0x4000;

  // Frame styles of DrawFrame.
  static constexpr std::int32_t kFrameNone = 0;
  static constexpr std::int32_t kFrameSingle = 1;
  static constexpr std::int32_t kFrameDouble = 2;
  static constexpr std::int32_t kFrameButton = 3;

  // What the key-frame queries answer without a key.
  static constexpr std::int32_t kNoNextKey = 100000000;
  static constexpr std::int32_t kNoPreviousKey = -100000000;

  // The number of the panel builder's kind numbers.
  static constexpr std::int32_t kKindNumberCount = 3;

  explicit Control(Window* window);
  // A row of an attribute panel: bound to the attribute id of the container, template and
  // class id current when the row was added.
  Control(ControlKind kind, Control* parent, std::int32_t attributeId, const ControlBinding& binding);
  ~Control() override;

  // 1.
  String GetClassName() const override { return u"Control"; }
  // Broadcast with the control's text and type id as the sender.
  void SendMessage(std::int32_t id, std::int64_t parameter) override;

  // 2-4.
  virtual bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t layer);
  virtual void Bind(AttributeDescriptor* descriptor, Data* value, std::int32_t id, std::int32_t component,
                    std::int32_t stringClassId);
  // 0 for the base, which no window shows on its own.
  virtual std::int32_t GetControlType() const { return 0; }

  // 5.
  virtual void SetDescriptor(AttributeDescriptor* value) { descriptor = value; }
  virtual AttributeDescriptor* GetDescriptor() const { return descriptor; }
  // False for a negative index; the storage grows to hold the index, the slots between
  // stay null.
  virtual bool SetData(std::int32_t index, Data* value);
  // Null outside 0 .. count - 1.
  virtual Data* GetData(std::int32_t index) const;
  virtual void SetId(std::int32_t value) { id = value; }
  virtual std::int32_t GetId() const { return id; }
  virtual void SetTemplateClassId(std::int32_t value) { templateClassId = value; }
  virtual std::int32_t GetTemplateClassId() const { return templateClassId; }
  virtual void SetComponent(std::int32_t value) { component = value; }
  virtual std::int32_t GetComponent() const { return component; }
  virtual void SetStringClassId(std::int32_t value) { stringClassId = value; }
  virtual std::int32_t GetStringClassId() const { return stringClassId; }
  virtual void SetWindow(Window* value) { window = value; }
  virtual Window* GetWindow() const { return window; }

  // 6.
  virtual bool IsDescendantOf(const Control* ancestor) const;
  virtual void SetParent(Control* value) { parent = value; }
  virtual Control* GetParent() const { return parent; }

  // 7. The option bytes.
  virtual bool GetVisibleOption() const { return visible; }
  virtual bool GetEnabledOption() const { return enabled; }
  virtual bool GetFocusable() const { return focusable; }
  virtual bool GetReleasesPreviousFocus() const { return releasesPreviousFocus; }
  virtual bool GetCellStyle() const { return cellStyle; }
  virtual bool GetReadOnly() const { return readOnly; }
  virtual bool GetStretch() const { return stretch; }
  virtual bool GetKeep() const { return keep; }
  virtual bool GetInner() const { return inner; }
  virtual bool GetClassOption() const { return classOption; }
  virtual void SetVisibleOption(bool value) { visible = value; }
  virtual void SetEnabledOption(bool value) { enabled = value; }
  virtual void SetFocusable(bool value) { focusable = value; }
  virtual void SetReleasesPreviousFocus(bool value) { releasesPreviousFocus = value; }
  virtual void SetCellStyle(bool value) { cellStyle = value; }
  virtual void SetReadOnly(bool value) { readOnly = value; }
  virtual void SetStretch(bool value) { stretch = value; }
  virtual void SetKeep(bool value) { keep = value; }
  virtual void SetInner(bool value) { inner = value; }
  virtual void SetClassOption(bool value) { classOption = value; }

  // 8. With refresh the host is asked again; without it its last answers hold.
  virtual bool IsEnabled(bool refresh);
  virtual bool IsVisible(bool refresh);
  virtual bool IsChecked(bool refresh);
  // Asks the host and answers false whatever it said.
  virtual bool IsHighlighted();

  // 9.
  virtual void SetFrameStyle(std::int32_t value) { frameStyle = value; }
  virtual std::int32_t GetFrameStyle() const { return frameStyle; }
  virtual void SetStringEntry(StringEntry* value) { stringEntry = value; }
  virtual StringEntry* GetStringEntry() const { return stringEntry; }

  // 10. Controls whose parts have tool tips of their own answer per point.
  virtual void SetText(String value);
  virtual String GetText() const { return text; }
  virtual void SetToolTip(String value);
  virtual String GetToolTip(const PointInt& point) const;
  virtual bool HasToolTip(const PointInt& point) const;
  // True when the point moved onto a part with another tool tip.
  virtual bool IsToolTipChangedAt(const PointInt& point) const;

  // 11. Runs just before a drop-down window opens.
  virtual void OnBeforeDropDown() {}

  // 12. Screen positions come from the window's client area on the screen.
  virtual void SetX(std::int32_t value) { x = value; }
  virtual void SetY(std::int32_t value) { y = value; }
  virtual void SetWidth(std::int32_t value) { width = value; }
  virtual void SetHeight(std::int32_t value) { height = value; }
  virtual void SetLayer(std::int32_t value) { layer = value; }
  virtual std::int32_t GetScreenX() const;
  virtual std::int32_t GetScreenY() const;
  virtual std::int32_t GetX() const { return x; }
  virtual std::int32_t GetY() const { return y; }
  virtual std::int32_t GetWidth() const { return width; }
  virtual std::int32_t GetHeight() const { return height; }
  virtual std::int32_t GetLayer() const { return layer; }

  // 13. Window client coordinates unless named otherwise.
  virtual RectInt GetLocalRect() const;
  virtual RectInt GetContentRect() const;
  virtual RectInt GetRect() const;
  virtual RectInt GetScreenRect() const;
  virtual RectInt GetWindowClientRectScreen() const;
  // The part of the control its parents and window leave visible; the empty-rectangle
  // sentinel when either side is a point.
  virtual RectInt GetVisibleRect(bool clipToContent) const;
  // Both the right and the bottom edge count.
  virtual bool HitTest(const PointInt& point) const;
  virtual void RefreshVisibility();

  // 14. The stretch margins.
  virtual void SetMarginLeft(std::int32_t value) { marginLeft = value; }
  virtual void SetMarginRight(std::int32_t value) { marginRight = value; }
  virtual void SetMarginTop(std::int32_t value) { marginTop = value; }
  virtual void SetMarginBottom(std::int32_t value) { marginBottom = value; }
  virtual std::int32_t GetMarginLeft() const { return marginLeft; }
  virtual std::int32_t GetMarginRight() const { return marginRight; }
  virtual std::int32_t GetMarginTop() const { return marginTop; }
  virtual std::int32_t GetMarginBottom() const { return marginBottom; }

  // 15. Lays the content out again where it is.
  virtual void Relayout();

  // 16.
  virtual void Redraw();
  virtual void RedrawWindow();

  // 17-18. Forwards to the window.
  virtual bool HasToolCursor() const;
  virtual void SetCursorId(std::int32_t cursorId);
  virtual std::int32_t GetCursorId() const;
  virtual void SetCursorPos(const PointInt& screenPoint);
  virtual PointInt GetCursorPos() const;
  virtual bool HasMouseCapture() const;
  virtual void SetCapture();
  virtual void ReleaseCapture();
  virtual void TakeFocus();
  virtual void ClearFocus();
  virtual void ReleasePreviousFocus();

  // 19.
  virtual void AddTimer(WindowTimer& timer, std::int32_t mode, std::int32_t milliseconds,
                        WindowTimerCallback callback);
  virtual void SetTimer(WindowTimer& timer, std::int32_t mode, std::int32_t milliseconds);
  virtual void KillTimer(WindowTimer& timer);

  // 20. Animation keys of the bound value: no keys until the value controls read them.
  virtual std::int32_t GetKeyState();
  virtual std::uint32_t GetKeyStateColor();
  virtual bool IsAnimatable(std::int32_t component);
  virtual bool HasKeyAt(std::int32_t frame, std::int32_t component);
  virtual bool HasNextKey(std::int32_t frame, std::int32_t component);
  virtual bool HasPreviousKey(std::int32_t frame, std::int32_t component);
  virtual void SetKey(std::int32_t frame, std::int32_t component);
  virtual void DeleteKey(std::int32_t frame, std::int32_t component);
  virtual std::int32_t GetNextKeyFrame(std::int32_t frame, std::int32_t component);
  virtual std::int32_t GetPreviousKeyFrame(std::int32_t frame, std::int32_t component);
  virtual void SelectAnimation(std::int32_t component);

  // 21. Asked of the window's host by control id; without refresh the cached answers.
  virtual bool IsEnabledByHost(bool refresh);
  virtual bool IsVisibleByHost(bool refresh);
  virtual bool IsCheckedByHost(bool refresh);
  virtual bool IsHighlightedByHost(bool& partial);
  virtual bool GetListColumns();
  virtual bool GetListRows();

  // 22. A child's notification; true when the parent handled it.
  virtual bool OnChildValue(std::int32_t childId);
  virtual bool OnChildCommand(std::int32_t childId, std::int32_t argument);
  virtual bool OnChildChange(std::int32_t childId);

  // 23. Each answers true.
  virtual bool NotifyGroupToggled();
  virtual bool NotifyValue();
  virtual bool NotifyCommand(std::int32_t argument);
  virtual bool NotifyChange();
  virtual bool NotifySelected(bool selected);
  virtual bool NotifyAction(const ListAction* action);
  virtual bool NotifyContextMenu(const PointInt& screenPoint);

  // A value control's change of its first bound value, in the order its host relies on:
  // NotifyValue (the host takes its undo snapshot of the old value), the write, a key at the
  // current frame when the document's auto-key mode is on, NotifyChange. False without a
  // bound value or when the value cannot be copied.
  bool WriteBoundValue(const Data& value);

  // 24-26.
  virtual void Paint(DrawContext& context);
  virtual void DrawFrame(DrawContext& context, const RectInt& rect, std::int32_t style, bool pressed, bool hot);
  // True when the control asked for a repaint.
  virtual bool Refresh();

  // 27. The state of a menu shown for this control.
  virtual bool IsCommandEnabled(std::int32_t commandId, bool defaultValue);
  virtual bool IsCommandVisible(std::int32_t commandId, bool defaultValue);
  virtual bool IsCommandChecked(std::int32_t commandId, bool defaultValue);
  virtual String GetCommandText(std::int32_t commandId, String value);
  virtual void OnMenuCommand(std::int32_t commandId);

  // 28. Toolkit mouse flags; points in control coordinates.
  virtual void OnMouseLButtonDown(std::int32_t flags, const PointInt& point);
  virtual void OnMouseLButtonUp(std::int32_t flags, const PointInt& point);
  virtual void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point);
  virtual void OnMouseRButtonDown(std::int32_t flags, const PointInt& point);
  virtual void OnMouseRButtonUp(std::int32_t flags, const PointInt& point);
  virtual void OnMouseRButtonDouble(std::int32_t flags, const PointInt& point);
  virtual void OnMouseMButtonDown(std::int32_t flags, const PointInt& point);
  virtual void OnMouseMButtonUp(std::int32_t flags, const PointInt& point);
  virtual void OnMouseMButtonDouble(std::int32_t flags, const PointInt& point);
  virtual void OnMouseMove(std::int32_t flags, const PointInt& point);
  virtual void UpdateCursor(std::int32_t flags, const PointInt& point);
  // False: not taken, so the window may hand the wheel on.
  virtual bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta);
  virtual void OnKillFocus(Control* newFocus);
  // The window took the capture away from this control (a modal loop is starting).
  virtual void OnCaptureLost() {}
  // Escape: the pop-up menu or drop-down list this control opened closes as if the user had
  // clicked beside it.
  virtual void ClosePopupWithoutChoice() {}
  virtual void OnFocusChanged(Control* newFocus);
  virtual bool OnKeyDown(std::int32_t keyCode, std::int32_t character, bool extended);
  virtual bool OnKeyUp(std::int32_t keyCode, bool extended, std::int32_t virtualKey);
  virtual void OnWindowCreated(Window* created);
  virtual void OnTimer(WindowTimer& timer, std::int32_t fireCount);
  virtual void SetValue(std::int64_t value);
  // Each -1 keeps its field.
  virtual void SetRect(std::int32_t newX, std::int32_t newY, std::int32_t newWidth, std::int32_t newHeight);

  // The panel builder's description of a row.
  ControlKind GetKind() const { return kind; }
  std::int32_t GetAttributeId() const { return id; }
  const ControlBinding& GetBinding() const { return binding; }
  void SetRecord(ControlKind value, const ControlBinding& current) {
    kind = value;
    binding = current;
  }
  // The kind's own numbers in the order the builder takes them (group kind; button and
  // format kind of an edit; list height and option; vector format and option ...); 0 past
  // what the kind has.
  std::int32_t GetKindNumber(std::int32_t index) const;
  void SetKindNumber(std::int32_t index, std::int32_t value);
  bool HasLabel() const { return withLabel; }
  void SetLabel(bool value) { withLabel = value; }
  // A section's collapsed state lives outside the panel, so that it survives reopening.
  std::uint8_t* GetCollapsedFlag() const { return collapsedFlag; }
  void SetCollapsedFlag(std::uint8_t* flag) { collapsedFlag = flag; }

 private:
  String text;
  String toolTip;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t layer = 0;
  std::int32_t marginLeft = 0;
  std::int32_t marginRight = 0;
  std::int32_t marginTop = 0;
  std::int32_t marginBottom = 0;
  AttributeDescriptor* descriptor = nullptr;
  Data** values = nullptr;
  std::int32_t valueCount = 0;
  std::int32_t valueCapacity = 0;
  std::int32_t id = 0;
  std::int32_t templateClassId = 0;
  std::int32_t component = -1;
  StringEntry* stringEntry = nullptr;
  std::int32_t stringClassId = 0;
  Window* window;
  Control* parent = nullptr;
  std::int32_t frameStyle = kFrameDouble;
  bool visible = true;
  bool enabled = true;
  bool focusable = true;
  bool releasesPreviousFocus = false;
  bool cellStyle = false;
  bool readOnly = false;
  bool stretch = false;
  bool keep = false;
  bool inner = false;
  bool classOption = false;
  bool visibleByHost = true;
  bool enabledByHost = true;
  bool checkedByHost = false;

  ControlKind kind = ControlKind::Other;
  ControlBinding binding;
  std::int32_t kindNumbers[kKindNumberCount] = {};
  bool withLabel = true;
  std::uint8_t* collapsedFlag = nullptr;
};

// The empty-rectangle sentinel: a rectangle not set yet, which holds no point.
constexpr RectInt kEmptyRectSentinel{0x40000000, 0x40000000, -0x40000000, -0x40000000};

// An inverted side collapses to the midpoint of its two edges.
inline RectInt CollapseInverted(RectInt rect) {
  if (rect.right < rect.left) rect.left = rect.right = (rect.left + rect.right) / 2;
  if (rect.bottom < rect.top) rect.top = rect.bottom = (rect.top + rect.bottom) / 2;
  return rect;
}

// The hit tests of controls count the right and bottom edges as inside.
inline bool ContainsWithEdges(const RectInt& rect, const PointInt& point) {
  return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

}  // namespace QEL
