/*
 * Checks the frame base class: the junction list that frames share, and the brightened copy of a
 * drag preview. Leaf notes the border sides a rebuild passes to it and adds one junction of its
 * own, so a test can tell a rebuilt list from an old one.
 */
#include "library/gui/Frame.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "library/core/Color.h"
#include "library/image/Bitmap.h"

namespace QEL {
namespace {

struct Leaf : Frame {
  Leaf() : Frame(nullptr, kWindow) {}
  void DetachWindows() override {}
  void SetBorderSides(std::uint32_t sides) override {
    lastSides = sides;
    AddJunction(PointInt{1, 1});
  }
  void SetPreview(Bitmap* bitmap) { dragPreview = bitmap; }
  std::uint32_t lastSides = 0;
};

// Without a root there is nothing to collect from, so the rebuild leaves the list empty.
void EmptyJunctions(Frame& frame) {
  frame.InvalidateJunctions();
  Frame::SetRootFrame(nullptr);
  frame.RebuildJunctions();
}

TEST(FrameBase, JunctionsAreKeptOnTheScreenAndRebuiltFromTheRootOnlyWhenAsked) {
  Leaf frame;
  EmptyJunctions(frame);
  frame.SetPlacement(PointInt{100, 50}, RectInt{0, 0, 10, 10});
  frame.AddJunction(PointInt{3, 4});
  ASSERT_EQ(frame.GetJunctionCount(), 1);
  EXPECT_EQ(frame.GetJunction(0).x, 103);
  EXPECT_EQ(frame.GetJunction(0).y, 54);
  // An index past the end reads as 0.
  EXPECT_EQ(frame.GetJunction(5).x, 0);

  Leaf root;
  Frame::SetRootFrame(&root);
  frame.RebuildJunctions();
  EXPECT_EQ(frame.GetJunctionCount(), 1) << "nothing asked for a rebuild";
  frame.InvalidateJunctions();
  frame.RebuildJunctions();
  EXPECT_EQ(root.lastSides, 0xF0u);
  ASSERT_EQ(frame.GetJunctionCount(), 1);
  EXPECT_EQ(frame.GetJunction(0).x, 1);
  EmptyJunctions(frame);
}

TEST(FrameBase, TheHighlightedPreviewDoublesTheColoursWithoutAlpha) {
  Leaf frame;
  frame.BuildDragPreview();
  EXPECT_EQ(frame.GetHighlightedDragPreview(), nullptr);
  Bitmap* preview = Bitmap::CreateNew(RGBA8, 2, 1);
  ASSERT_NE(preview, nullptr);
  // Doubling stops at 255: red 128 becomes 255, green 64 becomes 128, and the second pixel's blue
  // 10 becomes 20.
  preview->SetPixel(PointInt{0, 0}, Color{128 / 255.0, 64 / 255.0, 200 / 255.0, 1.0});
  preview->SetPixel(PointInt{1, 0}, Color{0.0, 1.0, 10 / 255.0, 0.5});
  frame.SetPreview(preview);
  frame.BuildDragPreview();
  const Bitmap* highlighted = frame.GetHighlightedDragPreview();
  ASSERT_NE(highlighted, nullptr);
  const std::uint8_t* pixels = highlighted->GetPixels();
  // Blue, green, red, alpha in memory.
  const std::uint8_t expected[] = {255, 128, 255, 0, 20, 255, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[i], expected[i]) << i;
}

}  // namespace
}  // namespace QEL
