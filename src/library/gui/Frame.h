#pragma once
// A node of the main frame's layout tree. Inner nodes lay their children out side by side
// with splitter bars; leaves are toolkit windows. The junction list, the points where the
// end of one bar meets the bar of an enclosing frame, is shared by the whole program.
#include <cstdint>

#include "library/core/Rect.h"
#include "library/core/String.h"

class CWnd;

namespace QEL {

class Bitmap;
class DrawContext;
class FrameGroup;
class Window;

class Frame {
 public:
  // What a frame is.
  enum Kind : std::int32_t { kWindow = 0, kRow = 1, kColumn = 2, kQuad = 3 };
  // The border-sides word: the sides a frame shares with the whole tree's area.
  static constexpr std::uint32_t kSideLeft = 0x10;
  static constexpr std::uint32_t kSideTop = 0x20;
  static constexpr std::uint32_t kSideRight = 0x40;
  static constexpr std::uint32_t kSideBottom = 0x80;
  static constexpr std::uint32_t kAllSides = 0xF0;

  Frame(Frame* parent, std::int32_t kind);
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  // Frees the drag previews.
  virtual ~Frame();

  // Unlinks every window of the subtree from its place without destroying it.
  virtual void DetachWindows() = 0;
  virtual CWnd* GetNativeWindow() const { return nativeWindow; }
  virtual SizeInt GetSize() const { return SizeInt{}; }
  // -1: no limit.
  virtual std::int32_t GetMinWidth() const { return -1; }
  virtual std::int32_t GetMinHeight() const { return -1; }
  virtual std::int32_t GetMaxWidth() const { return -1; }
  virtual std::int32_t GetMaxHeight() const { return -1; }
  virtual void SetBorderSides(std::uint32_t sides);
  virtual void SetRect(const RectInt& rect);
  // The source names the caller in the debugging output; the flags say why.
  virtual void Redraw(String source, std::int32_t flags);
  // The point is in this frame's coordinates.
  virtual void AddJunction(const PointInt& point);
  virtual std::int32_t GetJunctionCount() const;
  virtual PointInt GetJunction(std::int32_t index) const;
  virtual void InvalidateJunctions();
  virtual void RebuildJunctions();
  virtual void AddDockTargets(Frame* parent, std::int32_t topDepth, std::int32_t bottomDepth, std::int32_t leftDepth,
                              std::int32_t rightDepth, bool withSides);
  virtual void ReplaceChild(Frame* oldFrame, Frame* newFrame);
  virtual void BuildDragPreview();
  // False when the window makes no docked copy: the layout is left as it was.
  virtual bool InsertWindow(std::int32_t index, Window* window);
  virtual bool SplitWithWindow(std::int32_t side, Window* target, Window* dragged);
  virtual void Relayout() {}
  virtual void UpdateLimits() {}
  virtual void ReplaceGroup(Frame* oldFrame, Frame* newFrame);
  virtual bool CanRemoveChild() const { return false; }
  virtual void RemoveChild(Frame* frame);
  // A child that is being deleted by other means leaves its place empty, without a layout.
  virtual void ForgetChild(Frame* /*child*/) {}
  virtual void PaintSplitterVertical(DrawContext& context, const RectInt& bar);
  virtual void PaintSplitterHorizontal(DrawContext& context, const RectInt& bar);
  virtual void Paint(DrawContext& context);
  virtual void SetPlacement(const PointInt& screenPosition, const RectInt& clientRect);

  Frame* GetParentFrame() const { return parent; }
  void SetParentFrame(Frame* frame) { parent = frame; }
  std::int32_t GetKind() const { return kind; }
  const PointInt& GetScreenPosition() const { return screenPosition; }
  std::int32_t GetPreviewGeneration() const { return previewGeneration; }
  void SetPreviewGeneration(std::int32_t generation) { previewGeneration = generation; }
  Bitmap* GetDragPreview() const { return dragPreview; }
  Bitmap* GetHighlightedDragPreview() const { return highlightedDragPreview; }

  // The root whose border sides collect the junctions again; null until the main frame
  // has a tree.
  static void SetRootFrame(Frame* root);
  static Frame* GetRootFrame();
  // A frame of the tree leaves it: a window through its deferred deletion, since it may be
  // the one handling the message that removes it.
  static void DeleteFrame(Frame* frame);

 protected:
  void SetNativeWindow(CWnd* window) { nativeWindow = window; }

  Frame* parent;
  std::int32_t kind;
  PointInt screenPosition;
  std::int32_t previewGeneration = -1;
  Bitmap* dragPreview = nullptr;
  Bitmap* highlightedDragPreview = nullptr;
  CWnd* nativeWindow = nullptr;
};

}  // namespace QEL
