#pragma once
// The native splitter windows of the layout frames: each covers its frame's whole area, so
// that only the bars between the children's windows are its own. They paint the bars, lay
// their frame out on every size change, let the bars be dragged with the left button and
// serve the docking drag (hover, drop, cancel).
#include <cstdint>

#include "library/core/Rect.h"
#include "platform/mfc/Wnd.h"

namespace QEL {

class Frame;
class FrameGroup;
class FrameQuad;

// What the two splitter windows share: the class, the four system cursors, the client size
// and the docking drag.
class CWinFrameSplitter : public CWnd {
 public:
  CWinFrameSplitter(const CWinFrameSplitter&) = delete;
  CWinFrameSplitter& operator=(const CWinFrameSplitter&) = delete;
  ~CWinFrameSplitter() override;

  // A visible child at (0, 0, 512, 512) under the given window; false when it cannot be made.
  virtual bool CreateUnder(CWnd* parentWindow);
  // The frame's placement from the window's current screen position and client size.
  void PlaceFrame();
  // Zero without a window.
  SizeInt GetClientSize() const;
  // Moves and sizes the window in its parent, Z order kept; a move that keeps the size still
  // places the frame, since no size message follows.
  void MoveTo(const RectInt& rect);
  void RedrawNow();
  std::int32_t GetWidth() const { return width; }
  std::int32_t GetHeight() const { return height; }
  bool IsDragging() const { return dragging; }

 protected:
  CWinFrameSplitter(Frame* frame, const char16_t* className);

  virtual Frame* GetFrame() const = 0;
  virtual void BeginDrag(const PointInt& point) = 0;
  // Splitter drags and the sizing cursors; the docking hover is handled before.
  virtual void DragTo(const PointInt& point) = 0;
  virtual void EndSplitterDrag();
  // The focus went: the drag ends and forgets its bar.
  virtual void AbandonDrag() { EndSplitterDrag(); }
  virtual void PrepareDragPreview() {}

  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnKillFocus(CWnd* next);
  BOOL OnEraseBkgnd(CDC* dc);
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  void PostNcDestroy() override {}

  DECLARE_MESSAGE_MAP()

  HCURSOR arrowCursor = nullptr;
  HCURSOR westEastCursor = nullptr;
  HCURSOR northSouthCursor = nullptr;
  HCURSOR moveCursor = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool dragging = false;
  std::int32_t lastX = 0;
  std::int32_t lastY = 0;

 private:
  const char16_t* className;
};

class CWinFrameGroup : public CWinFrameSplitter {
 public:
  // Created under the native window of the group's parent, or of the main frame.
  explicit CWinFrameGroup(FrameGroup* group);
  // The group is going: no message reaches it any more.
  void ForgetGroup() { group = nullptr; }
  std::int32_t GetDragIndex() const { return dragIndex; }

 protected:
  Frame* GetFrame() const override;
  void BeginDrag(const PointInt& point) override;
  void DragTo(const PointInt& point) override;
  void AbandonDrag() override;
  void PrepareDragPreview() override;

 private:
  FrameGroup* group;
  std::int32_t dragIndex = -1;
};

class CWinFrameQuad : public CWinFrameSplitter {
 public:
  explicit CWinFrameQuad(FrameQuad* quad);
  void ForgetQuad() { quad = nullptr; }
  bool IsDraggingHorizontalBar() const { return draggingHorizontal; }
  bool IsDraggingVerticalBar() const { return draggingVertical; }

 protected:
  Frame* GetFrame() const override;
  void BeginDrag(const PointInt& point) override;
  void DragTo(const PointInt& point) override;
  void EndSplitterDrag() override;

 private:
  FrameQuad* quad;
  bool draggingHorizontal = false;
  bool draggingVertical = false;
  std::int32_t dragSplitY = 0;
  std::int32_t dragSplitX = 0;
};

}  // namespace QEL
