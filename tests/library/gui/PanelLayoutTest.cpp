/*
 * Checks, without opening a window, how groups place their rows and tabs, how scroll areas turn
 * input into offsets, and how controls answer for animation keys. The layout tests give stack-made
 * controls to a group as rows, set its rectangle and read the resulting positions, painting first
 * where a header or frame rectangle is wanted. The scroll tests feed presses, moves and releases
 * to an area with known content and read its offset. The key tests share a fixture whose document
 * supplies the current frame, so changing that frame changes the key state a control reports.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../core/TestServices.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/gui/ControlGroup.h"
#include "library/gui/ControlScroll.h"
#include "library/gui/ControlStatic.h"
#include "library/gui/Dialog.h"
#include "library/gui/DrawContext.h"

namespace QEL {
namespace {

// A control of a fixed height, to lay out.
class Block : public Control {
 public:
  // Only the height is fixed here; the group under test sets the position and width.
  explicit Block(std::int32_t blockHeight) : Control(nullptr) { SetHeight(blockHeight); }
};

// A scroll area whose content is a square of the given side. When that side exceeds the area both
// bars show, and a bar takes 17 pixels from the visible size: an area 217 high shows 200.
class ScrollArea : public ControlScroll {
 public:
  ScrollArea(std::int32_t width, std::int32_t height, std::int32_t content) : ControlScroll(nullptr) {
    // The content size and the rectangle are set first, and only then are the two bars brought up
    // to date with them.
    contentHeight = content;
    contentWidth = content;
    Create(0, 0, width, height, 0);
    UpdateVerticalBar();
    UpdateHorizontalBar();
  }
};

// The width of 201 less a margin of 4 on both sides leaves 193. Integer halving gives 96 for the
// label column, and the value gets the other 97 less 6, which is 91.
TEST(GroupLayout, ColumnsFollowTheIntegerArithmetic) {
  Block label(18);
  Block value(18);
  Block wide(18);
  Block extraLabel(18);
  Block extraValue(18);
  Block extra(18);
  ControlGroup group(nullptr);
  group.SetGroupKind(ControlGroup::kKindHeader);
  group.AddRow(new GroupRow(&label, &value));
  // With no label the value spans both columns: it starts at 18 and is 185 wide, so it ends at
  // 203, the same right edge as the value in the first row (112 + 91).
  group.AddRow(new GroupRow(nullptr, &wide));
  group.AddRow(new GroupRow(&extraLabel, &extraValue, &extra));
  group.Create(10, 100, 201, 0, 0);
  // A height of -1 lets the group work out its own height from its rows, which the last
  // expectation reads back.
  group.SetRect(10, 100, 201, -1);

  // m = 193: label column 96, value column 91.
  const std::int32_t x0 = 10 + 4;
  EXPECT_EQ(label.GetX(), x0 + 4);
  EXPECT_EQ(label.GetWidth(), 96 - 6);
  EXPECT_EQ(value.GetX(), x0 + 96 + 2);
  EXPECT_EQ(value.GetWidth(), 91);
  EXPECT_EQ(label.GetY(), 100 + 24);
  EXPECT_EQ(wide.GetX(), x0 + 4);
  EXPECT_EQ(wide.GetWidth(), 193 - 8);
  EXPECT_EQ(wide.GetY(), 100 + 24 + 20);
  // A third control shrinks the value to 16 pixels and takes the rest of the column: it starts at
  // 14 + 96 + 20 = 130 and is 91 - 16 = 75 wide.
  EXPECT_EQ(extraValue.GetWidth(), 16);
  EXPECT_EQ(extra.GetX(), x0 + 96 + 20);
  EXPECT_EQ(extra.GetWidth(), 91 - 16);
  EXPECT_EQ(label.GetParent(), &group);
  // Rows are 18 + 2 = 20 high and start right below the 24 of the header, at 124. They end at 184
  // and the group at 190, so the 6 lies under the rows.
  EXPECT_EQ(group.GetHeight(), 6 + 3 * 20 + 24);
}

// A row is as high as its tallest control plus 2, so the middle one takes 30 + 2 = 32. With both
// of its controls hidden it drops to 0 and the last row moves up from 54 to 22.
TEST(GroupLayout, HiddenRowsTakeNoHeight) {
  Block first(18);
  Block hiddenLabel(18);
  Block hiddenValue(30);
  Block last(18);
  ControlGroup group(nullptr);
  group.SetGroupKind(ControlGroup::kKindPlain);
  group.AddRow(new GroupRow(nullptr, &first));
  group.AddRow(new GroupRow(&hiddenLabel, &hiddenValue));
  group.AddRow(new GroupRow(nullptr, &last));
  group.SetRect(0, 0, 200, -1);
  EXPECT_EQ(group.GetRowsHeight(), 20 + 32 + 20);
  EXPECT_EQ(last.GetY(), 2 + 20 + 32);

  // Both controls of the row are hidden here, and Relayout then applies the change to the row
  // heights and to the positions below.
  hiddenLabel.SetVisibleOption(false);
  hiddenValue.SetVisibleOption(false);
  group.Relayout();
  EXPECT_EQ(group.GetRow(1)->GetHeight(), 0);
  EXPECT_EQ(group.GetRowsHeight(), 40);
  EXPECT_EQ(last.GetY(), 2 + 20);
}

TEST(GroupLayout, KindTable) {
  struct Case {
    std::int32_t kind;
    std::int32_t header;
    std::int32_t inset;
    std::int32_t margin;
    bool scrolls;
  };
  // The rows run through the kinds 0 to 10 in order. Only 1 and 2 scroll vertically and none
  // scrolls horizontally; a change to a kind's metrics has to be matched here.
  const Case cases[] = {
      {0, 2, 0, 0, false},  {1, 2, 0, 0, true},   {2, 2, 0, 0, true},   {3, 12, 6, 4, false},
      {4, 16, 6, 4, false}, {5, 24, 6, 4, false}, {6, 16, 6, 4, false}, {7, 24, 6, 4, false},
      {8, 24, 0, 0, false}, {9, 24, 6, 0, false}, {10, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ControlGroup group(nullptr);
    group.SetGroupKind(c.kind);
    EXPECT_EQ(group.GetKindHeaderHeight(), c.header) << c.kind;
    EXPECT_EQ(group.GetKindTopInset(), c.inset) << c.kind;
    EXPECT_EQ(group.GetKindSideMargin(), c.margin) << c.kind;
    EXPECT_EQ(group.HasVerticalScroll(), c.scrolls) << c.kind;
    EXPECT_FALSE(group.HasHorizontalScroll()) << c.kind;
  }
}

// The collapsed state lives in a byte owned by the caller, so it must outlive the section's use of
// it: 1 means collapsed, and expanding writes 0 back.
TEST(GroupLayout, CollapsedSectionIsItsHeaderAndAClickOnItExpandsIt) {
  Block value(18);
  std::uint8_t collapsed = 1;
  ControlGroup section(nullptr);
  section.SetGroupKind(ControlGroup::kKindSection);
  section.SetCollapsedStorage(&collapsed);
  section.AddRow(new GroupRow(nullptr, &value));
  section.SetRect(0, 0, 200, -1);
  EXPECT_EQ(section.GetHeight(), 24);
  EXPECT_EQ(section.GetRowsHeight(), 0);

  // This click falls where the header will be, but the header rectangle is set by Paint, so the
  // section stays collapsed.
  section.OnMouseLButtonUp(0, PointInt{20, 8});
  // The header is known once the section has painted; before that a click hits nothing.
  EXPECT_FALSE(section.IsExpanded());
  DrawContext context;
  section.Paint(context);
  section.OnMouseLButtonUp(0, PointInt{20, 8});
  EXPECT_TRUE(section.IsExpanded());
  EXPECT_EQ(collapsed, 0);
  // The click lays the section out again by itself: 24 for the header plus one row of 20, with no
  // Relayout call from the test.
  EXPECT_EQ(section.GetHeight(), 24 + 20);
}

// Pages added as rows of a tabs group become its tabs, and a page is visible and expanded exactly
// while its tab is selected.
TEST(GroupLayout, TabsSelectWithShiftAndCtrl) {
  ControlGroup root(nullptr);
  root.SetGroupKind(ControlGroup::kKindTabs);
  ControlGroup pages[3] = {ControlGroup(nullptr), ControlGroup(nullptr), ControlGroup(nullptr)};
  for (ControlGroup& page : pages) {
    page.SetGroupKind(ControlGroup::kKindHeader);
    root.AddRow(new GroupRow(nullptr, &page));
  }
  root.SetRect(0, 0, 300, 400);
  ASSERT_EQ(root.GetTabCount(), 3);
  // Returns the selection of the three tabs and checks on the way that visibility and expansion of
  // the pages agree with it, so both are verified after each SelectTab below.
  auto selected = [&] {
    std::vector<bool> states;
    for (std::int32_t i = 0; i < 3; ++i) {
      states.push_back(root.GetTab(i)->selected);
      EXPECT_EQ(pages[i].GetVisibleOption(), root.GetTab(i)->selected);
      EXPECT_EQ(pages[i].IsExpanded(), root.GetTab(i)->selected);
    }
    return states;
  };
  root.SelectTab(root.GetTab(1), 0);
  EXPECT_EQ(selected(), (std::vector<bool>{false, true, false}));
  // With 0x20 tab 2 joins tab 1 in the selection instead of replacing it.
  root.SelectTab(root.GetTab(2), 0x20);
  EXPECT_EQ(selected(), (std::vector<bool>{false, true, true}));
  // With 0x10 the tab's own state flips and the others keep theirs: tab 1 was selected, so it
  // drops out and tab 2 stays.
  root.SelectTab(root.GetTab(1), 0x10);
  EXPECT_EQ(selected(), (std::vector<bool>{false, false, true}));
  // Without flags the tab becomes the only one selected, whatever was selected before.
  root.SelectTab(root.GetTab(0), 0);
  EXPECT_EQ(selected(), (std::vector<bool>{true, false, false}));
  // An index out of range still yields an entry that can be read, with a null group, so callers
  // test the group and not the pointer.
  EXPECT_EQ(root.GetTab(7)->group, nullptr);
}

// Records the fills and texts a paint issues.
struct FrameRecorder : DrawContext {
  struct Text {
    RectInt rect;
    std::uint32_t flags;
  };
  void FillRectangle(const RectInt& rect, std::uint32_t color) override {
    fills.push_back(rect);
    DrawContext::FillRectangle(rect, color);
  }
  void DrawText(const RectInt& rect, std::uint32_t flags, String text) override {
    texts.push_back(Text{rect, flags});
    // The text is a by-value parameter that is not used again, so it is handed on as an rvalue.
    DrawContext::DrawText(rect, flags, static_cast<String&&>(text));
  }
  std::vector<RectInt> fills;
  std::vector<Text> texts;
};

bool SameRect(const RectInt& a, const RectInt& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The rectangles are given relative to the group and shifted to its place. With x = 30 and y = 50
// the kKindHeader header {5, 2, 192, 20} becomes {37, 52, 224, 70}.
TEST(GroupLayout, FramesAndHeadersByKind) {
  struct Case {
    std::int32_t kind;
    RectInt header;  // relative to (a, b); w = 200, h = the group's height
    RectInt frame;
    std::int32_t headerTextOffset;
  };
  // a = x + 2, b = y; w = 200.
  const Case cases[] = {
      {ControlGroup::kKindHeader, {5, 2, 192, 20}, {2, 10, 196, -2}, 2},
      {ControlGroup::kKindNested, {5, 2, 192, 20}, {2, 10, 196, -2}, 2},
      {ControlGroup::kKindSection, {4, 2, 192, 18}, {0, 0, 0, 0}, 16},
      {ControlGroup::kKindHeaderFrame, {2, 2, 196, 18}, {2, 20, 196, -2}, 4},
  };
  for (const Case& c : cases) {
    Block value(18);
    ControlGroup group(nullptr);
    group.SetGroupKind(c.kind);
    group.SetText(u"Caption");
    group.AddRow(new GroupRow(nullptr, &value));
    group.SetRect(30, 50, 200, -1);
    FrameRecorder context;
    // Painting comes before the rectangles are read, since it is what computes them.
    group.Paint(context);
    const std::int32_t a = 32;
    const std::int32_t b = 50;
    const std::int32_t h = group.GetHeight();
    const RectInt header = group.GetHeaderRect();
    EXPECT_TRUE(SameRect(header, RectInt{a + c.header.left, b + c.header.top, a + c.header.right,
                                         b + c.header.bottom}))
        << c.kind;
    // A zero right edge in the table marks a kind whose frame is not checked, here the section.
    if (c.frame.right != 0) {
      const RectInt frame = group.GetFrameRect();
      EXPECT_TRUE(SameRect(frame, RectInt{a + c.frame.left, b + c.frame.top, a + c.frame.right,
                                          b + h + c.frame.bottom}))
          << c.kind;
    }
    ASSERT_FALSE(context.texts.empty()) << c.kind;
    // The caption is the last text painted, so the last record gives its left edge.
    EXPECT_EQ(context.texts.back().rect.left, header.left + c.headerTextOffset) << c.kind;
  }

  // A rectangle turned inside out collapses to its midpoint.
  ControlGroup narrow(nullptr);
  narrow.SetGroupKind(ControlGroup::kKindHeader);
  // The table puts the left edge at a + 5 and the right edge 8 short of the width from a. At a
  // width of 6 that is 7 and 0, so the edges have crossed.
  narrow.SetRect(0, 0, 6, -1);
  FrameRecorder context;
  narrow.Paint(context);
  const RectInt header = narrow.GetHeaderRect();
  EXPECT_EQ(header.left, header.right);
}

TEST(ScrollBase, OffsetsThumbAndTrack) {
  ScrollArea area(217, 217, 1000);
  EXPECT_EQ(area.GetVisibleHeight(), 200);
  area.ScrollVertical(5000, false);
  // Content of 1000 with 200 visible leaves a range of 800. ScrollVertical stops one short of it,
  // at 799, while the thumb drag below reaches 800.
  EXPECT_EQ(area.GetScrollY(), 799);

  // A thumb dragged to the end of the track reaches the whole range.
  ScrollArea dragged(217, 217, 1000);
  const RectInt thumb = dragged.GetVerticalThumb();
  ASSERT_TRUE(dragged.OnScrollButtonDown(PointInt{thumb.left + 2, thumb.top + 1}));
  // The pointer goes 1000 pixels past the press, far beyond the track, so the offset has to be
  // clamped to the end of the range.
  EXPECT_TRUE(dragged.OnScrollMouseMove(PointInt{thumb.left + 2, thumb.top + 1 + 1000}));
  EXPECT_EQ(dragged.GetScrollY(), 800);
  EXPECT_TRUE(dragged.OnScrollButtonUp(PointInt{thumb.left + 2, 0}));
  EXPECT_EQ(dragged.GetScrollPart(), ControlScroll::kPartNone);

  // Track 100 pixels long (h - 43), content ten times the visible height: the minimum thumb.
  ScrollArea small(100, 143, (143 - 17) * 10);
  const RectInt minimum = small.GetVerticalThumb();
  // In proportion the thumb would be a tenth of the track, 10 pixels, so the lower limit applies.
  EXPECT_EQ(minimum.bottom - minimum.top, ControlScroll::kMinimumThumb);

  // A press into the track maps the point into the content and the drag goes on from there.
  ScrollArea jump(217, 217, 1000);
  const RectInt track = jump.GetVerticalTrack();
  ASSERT_EQ(track.bottom - track.top, 174);
  ASSERT_TRUE(jump.OnScrollButtonDown(PointInt{track.left + 2, track.top + 87}));
  // The press is at 87 of 174 pixels, halfway down the track, and gives half of the 800 range.
  EXPECT_EQ(jump.GetScrollY(), 400);
  EXPECT_EQ(jump.GetScrollPart(), ControlScroll::kPartVerticalThumb);

  ScrollArea fits(100, 300, 50);
  fits.ScrollVertical(30, false);
  // Content of 50 fits into the height of 300, so the range is empty: scrolling leaves the offset
  // at 0 and the thumb at the top of its track.
  EXPECT_EQ(fits.GetScrollY(), 0);
  EXPECT_EQ(fits.GetVerticalThumb().top, fits.GetVerticalTrack().top);
}

TEST(ScrollBase, ArrowsWheelAndBusyPresses) {
  ScrollArea area(300, 300, 3000);
  const RectInt left = area.GetLeftArrow();
  ASSERT_TRUE(area.OnScrollButtonDown(PointInt{left.left + 3, left.top + 3}));
  // The pressed part stays set until the release, and this is what makes the area busy for the
  // second press.
  EXPECT_EQ(area.GetScrollPart(), ControlScroll::kPartLeft);
  area.ScrollHorizontal(100, false);
  const std::int32_t before = area.GetScrollX();
  // Busy: a second press is swallowed.
  EXPECT_TRUE(area.OnScrollButtonDown(PointInt{150, 150}));
  EXPECT_EQ(area.GetScrollX(), before);
  EXPECT_TRUE(area.OnScrollButtonUp(PointInt{left.left + 3, left.top + 3}));

  ScrollArea fresh(300, 300, 3000);
  fresh.ScrollHorizontal(100, false);
  const RectInt arrow = fresh.GetLeftArrow();
  fresh.OnScrollButtonDown(PointInt{arrow.left + 3, arrow.top + 3});
  // The arrow acts on the press itself, before the release, with a step of 20: 100 becomes 80.
  EXPECT_EQ(fresh.GetScrollX(), 80);
  fresh.OnScrollButtonUp(PointInt{arrow.left + 3, arrow.top + 3});

  ScrollArea wheel(300, 300, 3000);
  EXPECT_TRUE(wheel.OnScrollWheel(0, PointInt{}, -120));
  // A negative wheel turn scrolls down, by 21 for -120, and the opposite turn brings the offset
  // back to 0.
  EXPECT_EQ(wheel.GetScrollY(), 21);
  EXPECT_TRUE(wheel.OnScrollWheel(0, PointInt{}, 120));
  EXPECT_EQ(wheel.GetScrollY(), 0);

  // Middle-button pan: the content follows the pointer.
  ScrollArea pan(300, 300, 3000);
  pan.ScrollVertical(100, false);
  ASSERT_TRUE(pan.OnScrollPanStart(PointInt{50, 50}));
  pan.OnScrollMouseMove(PointInt{50, 60});
  // The pointer moves down by 10, so the content moves down with it and the offset falls from 100
  // to 90.
  EXPECT_EQ(pan.GetScrollY(), 90);
  EXPECT_TRUE(pan.OnScrollPanEnd(PointInt{50, 60}));
}

TEST(ScrollBase, PressOnATrackOfNoLengthOnlyGrabsTheThumb) {
  // The track is the size less 43, so 43 leaves exactly 0 to divide by, and 40 and 30 would put it
  // below 0.
  for (std::int32_t size : {43, 40, 30}) {
    ScrollArea area(size, size, 1000);
    const RectInt track = area.GetVerticalTrack();
    ScrollArea tall(size, 300, 1000);
    // The bars of a tiny control overlap; any press inside must not divide by the track.
    for (std::int32_t y = 0; y <= size; ++y) {
      // A new area for each point keeps the offset or held part of one press from reaching the
      // next. It has the size of the area measured above, so the track coordinates apply to it.
      ScrollArea probe(size, size, 1000);
      probe.OnScrollButtonDown(PointInt{track.left + 1, y});
      probe.OnScrollMouseMove(PointInt{track.left + 1, y + 5});
      probe.OnScrollButtonUp(PointInt{track.left + 1, y + 5});
      EXPECT_GE(probe.GetScrollY(), 0) << size;
    }
    const RectInt horizontal = area.GetHorizontalTrack();
    for (std::int32_t x = 0; x <= size; ++x) {
      ScrollArea probe(size, size, 1000);
      probe.OnScrollButtonDown(PointInt{x, horizontal.top + 1});
      probe.OnScrollButtonUp(PointInt{x, horizontal.top + 1});
      EXPECT_GE(probe.GetScrollX(), 0) << size;
    }
  }
}

// A document with nothing but a current frame, which tests change directly to move the playhead;
// its other getters return null.
class FrameDocument : public Document {
 public:
  ClassLibrary* GetClassLibrary() override { return nullptr; }
  ManagerHistory* GetHistory() override { return nullptr; }
  DataContainer* GetAttributes() override { return nullptr; }
  std::int32_t GetCurrentFrame() override { return frame; }
  String GetClassName() const override { return u"FrameDocument"; }
  std::int32_t frame = 10;
};

// Holds one container with an animated vector, an animated integer and an integer without tracks.
// The fixture owns the container, while the Data pointers from Value belong to it and end with it.
class KeyTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kPosition = 0x100;
  static constexpr std::int32_t kCount = 0x110;
  static constexpr std::int32_t kPlain = 0x120;

  void SetUp() override {
    // The controls take the current frame from this document, so it is set before a test asks for
    // a key state.
    services.currentDocument = &document;
    attributes.AddAnimatedVector(u"Position", kPosition, Vector{1, 2, 3}, -10, 10, 1, 1);
    attributes.AddAnimatedInt(u"Count", kCount, 4, 0, 100);
    attributes.AddInt(kPlain, 1, 0, 5);
    values = attributes.CreateContainer();
    ASSERT_NE(values, nullptr);
  }
  // This also runs when the assertion in SetUp has failed; values is then null, and deleting null
  // does nothing.
  void TearDown() override { delete values; }

  Data* Value(std::int32_t id) { return values->Find(id); }

  TestServices services;
  FrameDocument document;
  AttributeTemplate attributes{u"Keys", 0x99};
  DataContainer* values = nullptr;
};

// The key state is 0 without values, 1 for tracks without keys, 2 for keys elsewhere and 3 for a
// key at the current frame.
TEST_F(KeyTest, StatesAndSentinels) {
  Control none(nullptr);
  EXPECT_EQ(none.GetKeyState(), 0);
  EXPECT_EQ(none.GetNextKeyFrame(0, -1), Control::kNoNextKey);
  EXPECT_EQ(none.GetPreviousKeyFrame(0, -1), Control::kNoPreviousKey);
  EXPECT_FALSE(none.IsAnimatable(-1));
  EXPECT_FALSE(none.HasNextKey(0, -1));
  // Without values both calls must simply return.
  none.SetKey(0, -1);
  none.DeleteKey(0, 2);

  // The second value keyed at the current frame decides, the first has no tracks.
  Control two(nullptr);
  two.SetData(0, Value(kPlain));
  two.SetData(1, Value(kCount));
  EXPECT_EQ(two.GetKeyState(), 1);
  Value(kCount)->AddKey(document.frame, false);
  EXPECT_EQ(two.GetKeyState(), 3);
  document.frame = 11;
  EXPECT_EQ(two.GetKeyState(), 2);
  // The plain value has no tracks, so the control as a whole is not animatable, although its key
  // state is 2.
  EXPECT_FALSE(two.IsAnimatable(-1));

  // Keys far from zero but short of the sentinels are present.
  Control count(nullptr);
  count.SetData(0, Value(kCount));
  for (std::int32_t frame : {9999999, 50000000}) {
    Value(kCount)->AddKey(frame, false);
    EXPECT_TRUE(count.HasNextKey(frame - 1, -1)) << frame;
    EXPECT_EQ(count.GetNextKeyFrame(frame - 1, -1), frame);
    EXPECT_TRUE(count.HasPreviousKey(frame + 1, -1)) << frame;
  }
  // The search is strict: a key at the given frame does not count as the next one.
  EXPECT_FALSE(count.HasNextKey(50000000, -1));
}

// A vector has one track per component, and a control set to component 1 reads and writes the
// second track only. Component 5 does not exist and gets the answers for a missing key.
TEST_F(KeyTest, ComponentKeys) {
  Data* position = Value(kPosition);
  ASSERT_EQ(position->GetTrackCount(), 3);
  Control y(nullptr);
  y.SetData(0, position);
  y.SetComponent(1);
  EXPECT_EQ(y.GetKeyState(), 1);
  EXPECT_FALSE(y.IsAnimatable(5));
  EXPECT_EQ(y.GetNextKeyFrame(0, 5), Control::kNoNextKey);
  y.SetKey(0, 1);
  y.SetKey(20, 1);
  position->SetVector(Vector{1, 7.5, 3});
  // SetKey stores the value held at the moment of the call, so the vector is changed first. The
  // key at 10 lands between those at 0 and 20, which is why it is found at index 1.
  y.SetKey(document.frame, 1);
  const AnimationTrack* track = position->GetTrack(1);
  ASSERT_EQ(track->GetKeyCount(), 3);
  const AnimationKey key = track->GetKey(1);
  EXPECT_EQ(key.frame, 10);
  EXPECT_DOUBLE_EQ(key.value, 7.5);
  EXPECT_EQ(key.flags, 0x0C);
  EXPECT_EQ(position->GetTrack(0)->GetKeyCount(), 0);
  EXPECT_EQ(y.GetKeyState(), 3);

  // No key lies at frame 30, so nothing is removed; deleting at 10 then leaves the keys at 0 and
  // 20.
  y.DeleteKey(30, 1);
  EXPECT_EQ(track->GetKeyCount(), 3);
  y.DeleteKey(10, 1);
  EXPECT_EQ(track->GetKeyCount(), 2);
  y.SelectAnimation(1);
  EXPECT_NE(track->GetFlags() & AnimationTrack::kFlagSelected, 0);

  Control count(nullptr);
  count.SetData(0, Value(kCount));
  // The key goes to the frame passed in, not to the current one, and the integer default of 4 is
  // stored as the double 4.0.
  count.SetKey(3, 0);
  ASSERT_EQ(Value(kCount)->GetTrack(0)->GetKeyCount(), 1);
  EXPECT_DOUBLE_EQ(Value(kCount)->GetTrack(0)->GetKey(0).value, 4.0);
}

TEST_F(KeyTest, ReadOnlyLabelShowsNoIndicatorAndGroupsAnswerForTheirRows) {
  Value(kCount)->AddKey(document.frame, false);
  Dialog dialog(nullptr);
  // The id matches the one the template was built with, 0x99.
  dialog.SetData(values, &attributes, 0x99);
  Control* root = dialog.AddGroup(nullptr, 0x10, 5);
  Control* shown = dialog.AddEdit(root, kCount, Dialog::kEditNumeric, 0, true, false);
  dialog.AddEdit(root, kCount, Dialog::kEditNumeric, 0, true, true);
  auto* group = static_cast<ControlGroup*>(root);
  ASSERT_EQ(group->GetRowCount(), 2);
  auto* label = static_cast<ControlStatic*>(group->GetRow(0)->label->control);
  auto* readOnly = static_cast<ControlStatic*>(group->GetRow(1)->label->control);
  readOnly->SetReadOnly(true);
  EXPECT_EQ(label->GetKeyState(), 3);
  DrawContext context;
  // Refresh compares with the key state last painted, so both labels are painted before it is
  // asked.
  label->Paint(context);
  readOnly->Paint(context);
  EXPECT_FALSE(label->Refresh());
  EXPECT_FALSE(readOnly->Refresh());
  document.frame = 12;
  // Moving from frame 10 to 12 takes the state from 3 to 2, so the label needs repainting, while
  // the read-only one has no indicator that could change.
  EXPECT_TRUE(label->Refresh());
  EXPECT_FALSE(readOnly->Refresh());

  EXPECT_EQ(shown->GetNextKeyFrame(0, -1), 10);
  Value(kCount)->AddKey(5, false);
  // The group gives the nearest key among its rows: with keys at 5 and 10, the next after 0 is 5
  // and the previous before 20 is 10.
  EXPECT_EQ(group->GetNextKeyFrame(0, -1), 5);
  EXPECT_EQ(group->GetPreviousKeyFrame(20, -1), 10);
  EXPECT_TRUE(group->HasKeyAt(5, -1));
}

}  // namespace
}  // namespace QEL
