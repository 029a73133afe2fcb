#pragma once
// A scrolling grid of thumbnail tiles, one per document object, each with its name on a
// strip below the picture. The control is a drag source only: the host decides what a press
// means and fills the drag list; the control drags only what the host put there. Its drop
// client is listed with the others but refuses every drop.
#include <cstdint>

#include "library/core/List.h"
#include "library/core/String.h"
#include "library/gui/ControlScroll.h"
#include "library/gui/DragDropClient.h"
#include "library/gui/DragSource.h"
#include "library/image/Bitmap.h"
#include "library/data/WindowHost.h"

namespace QEL {

class BaseClass;

// One tile: the thumbnail picture the host copied in, and the object it shows.
class BrowserItem : public Bitmap {
 public:
  // Both in window coordinates, set by the layout.
  RectInt tileRect = kEmptyRectSentinel;
  RectInt labelRect = kEmptyRectSentinel;
  std::int32_t objectId = -1;
  std::int32_t reserved = 0;

  // Empty when the current document holds no object of the id.
  String GetName() const;
  // A material in the material selection or a texture in the texture selection.
  bool IsObjectSelected() const;
};

// What a left press tells the host. The host fills the drag list with the objects to drag.
struct BrowserAction : ListAction {
  static constexpr std::int32_t kPress = 0;

  BrowserItem* item = nullptr;
  DragSource* dragList = nullptr;
};

class ControlBrowser : public ControlScroll {
 public:
  static constexpr std::int32_t kDragDistance = 7;

  explicit ControlBrowser(Window* owner);
  // The items go with the control; its drop client leaves the list.
  ~ControlBrowser() override;

  String GetClassName() const override { return u"ControlBrowser"; }
  std::int32_t GetControlType() const override { return kTypeBrowser; }

  virtual void ReloadColors();
  // Takes ownership; null is ignored.
  virtual void AddItem(BrowserItem* item);
  virtual std::int32_t GetItemCount() const { return items.GetCount(); }
  // Null out of range.
  virtual BrowserItem* GetItem(std::int32_t index) const;
  // False when absent or null.
  virtual bool DeleteItem(BrowserItem* item);
  virtual bool DeleteItemAt(std::int32_t index);
  virtual void DeleteItems();
  virtual void SetThumbnailWidth(std::int32_t value) { thumbnailWidth = value; }
  virtual void SetThumbnailHeight(std::int32_t value) { thumbnailHeight = value; }
  virtual std::int32_t GetThumbnailWidth() const { return thumbnailWidth; }
  virtual std::int32_t GetThumbnailHeight() const { return thumbnailHeight; }
  // The first tile holding the window point, edges included; the offsets from its corner and
  // its index. Without one: null, offsets 0 and index -1.
  virtual BrowserItem* HitTest(const PointInt& point, std::int32_t& offsetX, std::int32_t& offsetY,
                               std::int32_t& index) const;
  virtual void DrawItem(DrawContext& context, const RectInt& controlRect, const BrowserItem& item);

  // The scroll base's content size and layout.
  void LayoutContent() override;
  void ArrangeContent() override;

  String GetToolTip(const PointInt& point) const override;
  bool HasToolTip(const PointInt&) const override { return true; }
  bool IsToolTipChangedAt(const PointInt&) const override { return toolTipChanged; }
  void Paint(DrawContext& context) override;
  void OnMouseLButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseLButtonDouble(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonDown(std::int32_t flags, const PointInt& point) override;
  void OnMouseMButtonUp(std::int32_t flags, const PointInt& point) override;
  void OnMouseMove(std::int32_t flags, const PointInt& point) override;
  void UpdateCursor(std::int32_t flags, const PointInt& point) override;
  bool OnMouseWheel(std::int32_t flags, const PointInt& point, std::int32_t delta) override;
  // Code 1 lays the items out again, after the host added them.
  void SetValue(std::int64_t value) override;

  std::int32_t GetColumns() const { return columns; }
  std::int32_t GetHoveredIndex() const { return hoveredIndex; }
  bool IsPressed() const { return pressed; }
  bool IsDragging() const { return dragging; }
  DragSource& GetDragList() { return dragList; }
  DragDropClient& GetDropClient() { return dropClient; }

 private:
  // Listed so that a drag over the browser finds a client, which never takes the drop.
  class RefusingClient : public DragDropClient {
   public:
    using DragDropClient::DragDropClient;
    bool CanDrop(void*, const PointInt&) override { return false; }
    void Drop(void*, const PointInt&) override {}
  };

  PointInt ToWindow(const PointInt& point) const;
  PointInt ToScreen(const PointInt& point) const;

  RefusingClient dropClient;
  std::uint32_t colors[7] = {};
  BrowserItem* hoveredItem = nullptr;
  String toolTipText;
  mutable bool toolTipChanged = false;
  DragSource dragList;
  PointInt pressPoint;
  bool pressed = false;
  bool dragging = false;
  ListPtr<BrowserItem> items;
  std::int32_t hoveredIndex = -1;
  std::int32_t thumbnailWidth = 64;
  std::int32_t thumbnailHeight = 64;
  std::int32_t columns = 1;
};

}  // namespace QEL
