/*
 * Exercises Control together with its parent, window, host and bound data, mostly through small
 * doubles that count or log the calls reaching them. The geometry tests read back rectangles and
 * hits, while the notification and value tests compare a double's log with an expected list, so
 * both the receiver and the order are pinned. The window made in SetUp outlives the locals of a
 * test, so a host set on it is detached before the test ends. Services are attached only around
 * the code that needs them and then put back, because they are shared state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValueTesting.h"
#include "WindowFixture.h"
#include "library/core/CoreClass.h"
#include "library/core/ManagerEvent.h"
#include "library/core/MessageDispatcher.h"
#include "library/core/ProgramServices.h"
#include "library/core/Vector.h"
#include "library/data/AnimationTrack.h"
#include "library/data/AttributeTemplate.h"
#include "library/data/WindowHost.h"
#include "library/gui/Control.h"
#include "library/gui/DrawContext.h"
#include "library/gui/Window.h"

namespace QEL {
namespace {

// Hides attribute 7 and counts every visibility question; records the notifications.
struct CountingHost : WindowHost {
  String GetClassName() const override { return u"CountingHost"; }
  // The counter goes up before the answer is given, so refused and granted questions count alike.
  bool IsAttributeVisible(std::int32_t id) override {
    ++visibilityQuestions;
    return id != 7;
  }
  void RecordAttributesChange(std::int32_t id, String label) override {
    log.push_back("record " + std::to_string(id) + " " + label.ToUtf8());
  }
  void OnAttributesChanged(std::int32_t id) override { log.push_back("changed " + std::to_string(id)); }
  void OnControlCommand(std::int32_t id, std::int32_t argument) override {
    log.push_back("command " + std::to_string(id) + " " + std::to_string(argument));
  }
  int visibilityQuestions = 0;
  std::vector<std::string> log;
};

// A parent that keeps its children's value and change notifications when told to.
struct ParentControl : Control {
  using Control::Control;
  // The id is noted whatever the answer, so seen shows that the parent was asked even when it lets
  // the notification pass on.
  bool OnChildValue(std::int32_t childId) override {
    seen.push_back(childId);
    return keeps;
  }
  bool OnChildChange(std::int32_t) override { return keeps; }
  bool keeps = false;
  std::vector<std::int32_t> seen;
};

// Differs from a plain Control only in its type id, which the event log prints as part of the
// sender's name.
struct EditControl : Control {
  using Control::Control;
  std::int32_t GetControlType() const override { return kTypeEdit; }
};

class ControlTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    window = new Window;
    ASSERT_TRUE(CreateFloating(*window, 0, 0, 300, 200));
  }
  // The registry deletes it with the other open windows.
  Window* window = nullptr;
};

TEST_F(ControlTest, VisibleRectanglesAndHitTests) {
  Control control(window);
  // A control of no size has the sentinel and is never hit.
  const RectInt none = control.GetVisibleRect(false);
  // The sentinel has left far greater than right, so no point can satisfy both bounds and the hit
  // test needs no special case for an unplaced control.
  EXPECT_EQ(none.left, 0x40000000);
  EXPECT_EQ(none.right, -0x40000000);
  EXPECT_FALSE(control.HitTest(PointInt{0, 0}));

  control.Create(10, 20, 30, 40, 1);
  struct Case {
    PointInt point;
    // The right and bottom edges belong to the control: x runs from 10 to 10 + 30 = 40 and y from
    // 20 to 20 + 40 = 60, so (40, 60) hits while 41 and 61 miss by one.
    bool hit;
  } cases[] = {{{10, 20}, true}, {{40, 60}, true}, {{41, 60}, false}, {{40, 61}, false}, {{9, 30}, false}};
  for (const Case& c : cases) EXPECT_EQ(control.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;

  // A child reaching past its parent is clipped to it; one outside it is inverted, not empty.
  Control parent(window);
  parent.Create(0, 0, 50, 50, 0);
  Control child(window);
  child.SetParent(&parent);
  child.Create(40, 40, 30, 30, 1);
  // The child spans 40 to 70 on both axes but the parent ends at 50. The shared corner (50, 50)
  // still hits, and (60, 60) misses although it lies inside the child's own rectangle.
  EXPECT_TRUE(child.HitTest(PointInt{50, 50}));
  EXPECT_FALSE(child.HitTest(PointInt{60, 60}));
  child.Create(60, 10, 10, 10, 1);
  const RectInt inverted = child.GetVisibleRect(false);
  // Clipping takes the child's left, 60, and the parent's right, 50, without normalising them.
  // Code that computes a width from such a rectangle gets a negative number, and a point between
  // the two, such as x = 55, must not hit.
  EXPECT_EQ(inverted.left, 60);
  EXPECT_EQ(inverted.right, 50);
  EXPECT_FALSE(child.HitTest(PointInt{55, 15}));
}

TEST_F(ControlTest, SetRectKeepsTheFieldsGivenAsMinusOne) {
  Control control(window);
  control.Create(1, 2, 3, 4, 0);
  // Only y is replaced, since -1 means keep the present value. It follows that -1 cannot be set as
  // a coordinate through this call.
  control.SetRect(-1, 40, -1, -1);
  EXPECT_EQ(control.GetX(), 1);
  EXPECT_EQ(control.GetY(), 40);
  EXPECT_EQ(control.GetWidth(), 3);
  EXPECT_EQ(control.GetHeight(), 4);
  // A new layout of a control that is not stretched must leave the position given by SetRect
  // alone.
  control.Relayout();
  EXPECT_EQ(control.GetY(), 40);
}

TEST_F(ControlTest, StretchedControlsFollowTheClientSizeBelowTheHeader) {
  Window& plain = *new Window;
  ASSERT_TRUE(plain.CreateTopLevel(Window::kPlaceAsGiven, u"Plain", RectInt{0, 0, 300, 200}, 7, false, true));
  auto* stretched = new Control(&plain);
  stretched->SetStretch(true);
  auto* fixed = new Control(&plain);
  fixed->Create(5, 5, 10, 10, 0);
  auto* margins = new Control(&plain);
  margins->SetStretch(true);
  margins->SetMarginLeft(4);
  margins->SetMarginRight(6);
  margins->SetMarginTop(3);
  margins->SetMarginBottom(8);
  plain.AddControl(stretched);
  plain.AddControl(fixed);
  plain.AddControl(margins);
  const std::int32_t header = plain.GetHeaderHeight();
  // The layout happens here, so the controls have to be added before this call for their
  // rectangles to follow the size.
  plain.OnSize(300, 200);
  // A stretched control without margins starts 2 to the right of the client edge and just below
  // the header, and takes what remains: 300 - 2 = 298 wide.
  EXPECT_EQ(stretched->GetX(), 2);
  EXPECT_EQ(stretched->GetY(), header);
  EXPECT_EQ(stretched->GetWidth(), 298);
  EXPECT_EQ(stretched->GetHeight(), 200 - header);
  // The left margin is added to the fixed 2, giving 2 + 4 = 6, and the top margin to the header
  // height. The size is reduced by the right and bottom margins only: 300 - 6 - 2 = 292 wide, and
  // 8 less in height.
  EXPECT_EQ(margins->GetX(), 6);
  EXPECT_EQ(margins->GetY(), header + 3);
  EXPECT_EQ(margins->GetWidth(), 300 - 6 - 2);
  EXPECT_EQ(margins->GetHeight(), 200 - header - 8);
  EXPECT_EQ(fixed->GetWidth(), 10);
  EXPECT_TRUE(plain.HasRedrawFlags(Window::kRedrawAll));
}

TEST_F(ControlTest, VisibilityFollowsParentsAndTheHostExceptForInnerControls) {
  CountingHost host;
  window->SetHost(&host);
  Control parent(window);
  Control child(window);
  child.SetParent(&parent);
  child.SetId(3);
  // Each row gives the parent's option, the child's id and inner flag, then the expected answer
  // and the number of host questions. Id 7 is the one the host hides. Two questions mean that
  // parent and child were both asked about, one that only the parent was.
  struct Case {
    bool parentVisible;
    std::int32_t childId;
    bool inner;
    bool visible;
    int questions;  // of the host, for both
  } cases[] = {
      {true, 3, false, true, 2},
      {false, 3, false, false, 0},  // the parent's option decides before anyone asks
      {true, 7, false, false, 2},
      {true, 7, true, true, 1},     // an inner child is not asked about
  };
  for (const Case& c : cases) {
    parent.SetVisibleOption(c.parentVisible);
    child.SetId(c.childId);
    child.SetInner(c.inner);
    host.visibilityQuestions = 0;
    // Passing true forces a fresh evaluation; a cached answer from the previous row would
    // otherwise hide the effect of the changed options.
    EXPECT_EQ(child.IsVisible(true), c.visible) << c.childId << c.inner << c.parentVisible;
    EXPECT_EQ(host.visibilityQuestions, c.questions) << c.childId << c.inner << c.parentVisible;
  }
  // Without refresh the cached answers hold and nobody is asked.
  child.SetInner(false);
  // The last row left the child with id 7 and inner set. With inner cleared, this refresh asks the
  // host again and stores the answer false, which the next call must return from the cache.
  child.IsVisible(true);
  host.visibilityQuestions = 0;
  EXPECT_FALSE(child.IsVisible(false));
  EXPECT_EQ(host.visibilityQuestions, 0);
  // The host is a local while the window lives on until the fixture is torn down, so the pointer
  // has to be cleared here.
  window->SetHost(nullptr);
}

TEST_F(ControlTest, SetDataGrowsAndLeavesTheGapNull) {
  Control control(window);
  // Merely a recognisable non-null address: the test compares it and never reads a Data through
  // it.
  Data* marker = reinterpret_cast<Data*>(&control);
  EXPECT_FALSE(control.SetData(-1, marker));
  // Index 20 lies beyond the slots in use, so the storage grows and slots 0 to 19 must read as
  // null rather than as leftover memory. Reading past the end, as with 21, gives null too, whereas
  // a negative index is refused when writing.
  ASSERT_TRUE(control.SetData(20, marker));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(control.GetData(i), nullptr) << i;
  EXPECT_EQ(control.GetData(20), marker);
  EXPECT_EQ(control.GetData(21), nullptr);
  ASSERT_TRUE(control.SetData(2, marker));
  EXPECT_EQ(control.GetData(20), marker);
  EXPECT_EQ(control.GetData(2), marker);
  // A second growth must carry the earlier entries over, so slot 20 is checked again afterwards.
  ASSERT_TRUE(control.SetData(100, marker));
  EXPECT_EQ(control.GetData(20), marker);
}

// Hears every broadcast.
struct Listener : CoreClass {
  String GetClassName() const override { return u"Listener"; }
  void OnMessage(std::int32_t id, std::int64_t) override { ids.push_back(id); }
  std::vector<std::int32_t> ids;
};

// Both pointers start as null and are filled in by the test, which keeps ownership of what they
// point to.
struct DispatcherServices final : ProgramServices {
  MessageDispatcher* GetMessageDispatcher() const override { return dispatcher; }
  ManagerEvent* GetEventLog() const override { return log; }
  MessageDispatcher* dispatcher = nullptr;
  ManagerEvent* log = nullptr;
};

TEST_F(ControlTest, MessagesNameTheControlByItsTextAndTypeId) {
  EditControl edit(window);
  edit.SetText(u"Radius");
  auto* dispatcher = new MessageDispatcher;
  auto* listener = new Listener;
  dispatcher->AddListener(listener);
  ManagerEvent log;
  DispatcherServices services;
  services.dispatcher = dispatcher;
  services.log = &log;
  const ProgramServices* previous = AttachServices(&services);
  edit.SendMessage(0x4321, 5);
  // Put back before the first ASSERT, because a failing ASSERT returns at once and would leave the
  // attached services pointing at a local that is gone.
  AttachServices(previous);
  ASSERT_EQ(listener->ids.size(), 1u);
  EXPECT_EQ(listener->ids[0], 0x4321);
  // The event log names the sender.
  ASSERT_GE(log.GetListedCount(), 1);
  // The source is composed from the control's text and its type id in hexadecimal, and the newest
  // entry is the last one in the list.
  EXPECT_EQ(log.GetListedEvent(log.GetListedCount() - 1).source.ToUtf8(), "Radius - 0x1100");
  delete dispatcher;
}

TEST_F(ControlTest, ValueAndChangeNotificationsAskTheParentFirst) {
  CountingHost host;
  window->SetHost(&host);
  ParentControl parent(window);
  Control child(window);
  child.SetParent(&parent);
  child.SetId(5);
  child.SetText(u"Radius");
  for (bool keeps : {true, false}) {
    parent.keeps = keeps;
    host.log.clear();
    EXPECT_TRUE(child.NotifyValue());
    EXPECT_TRUE(child.NotifyChange());
    EXPECT_TRUE(child.NotifyCommand(2));
    // A parent that keeps the value and change notifications stops both from reaching the host,
    // while the command arrives in either case. The calls report true both ways, so the return
    // value does not tell who handled them.
    const std::vector<std::string> expected =
        keeps ? std::vector<std::string>{"command 5 2"}
              : std::vector<std::string>{"record 5 Radius", "changed 5", "command 5 2"};
    EXPECT_EQ(host.log, expected) << keeps;
  }
  // One entry per NotifyValue call, from the keeping and the passing round; OnChildChange records
  // nothing.
  EXPECT_EQ(parent.seen, (std::vector<std::int32_t>{5, 5}));
  window->SetHost(nullptr);
}

TEST_F(ControlTest, DefaultInputTakesTheFocusOnEveryButtonWhenFocusable) {
  using Handler = void (Control::*)(std::int32_t, const PointInt&);
  // Calling through member pointers still dispatches virtually, so one loop covers the six button
  // handlers.
  const Handler handlers[] = {&Control::OnMouseLButtonDown,  &Control::OnMouseRButtonDown,
                              &Control::OnMouseMButtonDown,  &Control::OnMouseLButtonDouble,
                              &Control::OnMouseRButtonDouble, &Control::OnMouseMButtonDouble};
  for (Handler handler : handlers) {
    for (bool focusable : {true, false}) {
      auto* control = new Control(window);
      window->AddControl(control);
      control->SetFocusable(focusable);
      // Clearing the focus first makes the check meaningful: a control that is not focusable must
      // leave it null.
      window->SetFocusControl(nullptr);
      (control->*handler)(0, PointInt{1, 1});
      EXPECT_EQ(window->GetFocusControl() == control, focusable);
      window->RemoveControl(control);
    }
  }
  Control control(window);
  // An untouched Control reports wheel and key input as not handled and answers key frame searches
  // with the two "none" constants.
  EXPECT_FALSE(control.OnMouseWheel(0, PointInt{}, 120));
  EXPECT_FALSE(control.OnKeyDown(13, -1, false));
  EXPECT_EQ(control.GetNextKeyFrame(0, -1), Control::kNoNextKey);
  EXPECT_EQ(control.GetPreviousKeyFrame(0, -1), Control::kNoPreviousKey);
  EXPECT_EQ(control.GetKeyState(), 0);
}

// Records every rectangle filled, so that two painters can be compared call for call.
struct FillLog : DrawContext {
  using DrawContext::FillRectangle;
  // The using declaration keeps the base's other overloads callable, which this override would
  // otherwise hide. The colour is cast only so that a fill fits one vector of integers; both sides
  // of the comparison are cast alike.
  void FillRectangle(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t color) override {
    fills.push_back({x, y, w, h, static_cast<std::int32_t>(color)});
  }
  std::vector<std::vector<std::int32_t>> fills;
};

struct FlatBorders final : WindowServices {
  bool IsFlatBordersOn() const override { return on; }
  bool on = false;
};

TEST(ControlFrame, DrawFrameChoosesTheBorderByStylePressedHotAndTheFlatOption) {
  const RectInt rect{2, 3, 20, 12};
  // Styles 1 and 2 pick border 0 and 1 and pass the pressed state on as the flag. Style 3 paints
  // nothing when idle, unless the flat option is on, which gives border 2; pressed or hot alone
  // gives border 0, and both together border 1. Styles 0 and 4 paint nothing.
  struct Case {
    std::int32_t style;
    bool pressed, hot, flat;
    std::int32_t borderStyle;  // -1 nothing
    std::uint32_t flags;
  } cases[] = {
      {1, false, false, false, 0, 0}, {1, true, false, false, 0, 1},  {2, false, false, false, 1, 0},
      {2, true, false, false, 1, 1},  {3, false, true, false, 0, 1},  {3, true, true, true, 1, 1},
      {3, false, false, true, 2, 1},  {3, true, false, true, 0, 1},   {3, true, false, false, 0, 1},
      {3, false, false, false, -1, 0}, {0, true, true, true, -1, 0},  {4, false, false, false, -1, 0},
  };
  FlatBorders services;
  AttachWindowServices(&services);
  for (const Case& c : cases) {
    services.on = c.flat;
    Control control(nullptr);
    FillLog drawn;
    control.DrawFrame(drawn, rect, c.style, c.pressed, c.hot);
    FillLog expected;
    // The expected fills come from DrawBorder itself, so the test pins which border is chosen and
    // not how it is painted. For -1 the list stays empty.
    if (c.borderStyle >= 0) expected.DrawBorder(rect, c.borderStyle, c.flags);
    EXPECT_EQ(drawn.fills, expected.fills) << c.style << c.pressed << c.hot << c.flat;
  }
  AttachWindowServices(nullptr);
}

}  // namespace
}  // namespace QEL

#include "library/data/ClassLibrary.h"
#include "library/data/Data.h"
#include "library/data/DataContainer.h"
#include "library/data/DocumentInterface.h"
#include "library/data/ManagerHistory.h"

namespace QEL {
namespace {

// Reads the bound value at each notification, so that the order of notification and write shows.
struct ValueHost : WindowHost {
  String GetClassName() const override { return u"ValueHost"; }
  // Reading the value at the moment of the call turns the order of events into data: an old number
  // means the write had not happened yet. Without a bound value, -1 is logged.
  void RecordAttributesChange(std::int32_t, String) override { seen.push_back(bound ? bound->GetInt32() : -1); }
  void OnAttributesChanged(std::int32_t) override { seen.push_back(bound ? bound->GetInt32() : -1); }
  const Data* bound = nullptr;
  std::vector<std::int32_t> seen;
};

TEST_F(ControlTest, AValueIsWrittenBetweenTheUndoSnapshotAndTheChange) {
  ValueHost host;
  window->SetHost(&host);
  KeyDocument document{12};
  DocumentServices programServices;
  programServices.document = &document;
  const ProgramServices* previous = AttachServices(&programServices);
  for (bool autoKey : {false, true}) {
    document.autoKey = autoKey;
    Data* bound = Data::CreateNull();
    ASSERT_NE(bound, nullptr);
    bound->SetInt32(3);
    host.bound = bound;
    host.seen.clear();
    Control control(window);
    control.SetId(4);
    Data* value = Data::CreateNull();
    value->SetInt32(5);
    // With nothing in slot 0 the write is refused, and the host must not hear of it, or an undo
    // step without a change would be recorded.
    EXPECT_FALSE(control.WriteBoundValue(*value));
    EXPECT_TRUE(host.seen.empty());
    control.SetData(0, bound);
    EXPECT_TRUE(control.WriteBoundValue(*value));
    // The record call sees the old 3, which undo needs, and the change call sees the new 5.
    EXPECT_EQ(host.seen, (std::vector<std::int32_t>{3, 5})) << autoKey;
    EXPECT_EQ(bound->HasKeyAt(12), autoKey && bound->IsAnimatable()) << autoKey;
    // The control only borrows the bound value and takes the written one by reference, so the test
    // deletes both.
    delete value;
    delete bound;
  }
  AttachServices(previous);
  window->SetHost(nullptr);
}

// The written value must stay on the value's own tracks: keys set before stay, and
// auto-key adds its key to them.
TEST_F(ControlTest, WritingAnAnimatedValueKeepsItsKeysAndAutoKeyAddsOne) {
  KeyDocument document{12};
  document.autoKey = true;
  DocumentServices programServices;
  programServices.document = &document;
  const ProgramServices* previous = AttachServices(&programServices);
  AttributeDescriptor descriptor(1);
  descriptor.SetFloat64(AttributeDescriptor::kKeyMinimum, -100);
  descriptor.SetFloat64(AttributeDescriptor::kKeyMaximum, 100);
  Data scalar(2.0);
  Data vector(Vector{1, 2, 3, 1});
  Data newScalar(7.0);
  Data newVector(Vector{4, 5, 6, 1});
  struct Case {
    Data* bound;
    const Data* written;
    std::int32_t tracks;
  };
  // The vector gets three tracks although it is built from four numbers: the fourth is not
  // animated.
  for (const Case& c : {Case{&scalar, &newScalar, 1}, Case{&vector, &newVector, 3}}) {
    c.bound->CreateTracks(descriptor);
    ASSERT_EQ(c.bound->GetTrackCount(), c.tracks);
    // This stores the present value, 2.0 or (1, 2, 3), at time 0, before the write changes it.
    c.bound->AddKey(0, false);
    AnimationTrack* firstTrack = c.bound->GetTrack(0);
    Control control(window);
    control.SetData(0, c.bound);
    ASSERT_TRUE(control.WriteBoundValue(*c.written));
    // The same track object must survive. The written value has no tracks of its own, so taking it
    // over whole would lose the key at 0.
    EXPECT_EQ(c.bound->GetTrack(0), firstTrack);
    EXPECT_TRUE(c.bound->HasKeyAt(0));
    EXPECT_TRUE(c.bound->HasKeyAt(12));
    EXPECT_TRUE(c.bound->IsAnimated());
  }
  // Evaluating at each key time reads the tracks back: time 0 still yields the old numbers and
  // time 12 the written ones, so the new key holds the new value and did not disturb the first.
  scalar.Evaluate(0);
  vector.Evaluate(0);
  EXPECT_EQ(scalar.GetFloat64(), 2.0);
  EXPECT_EQ(vector.GetVector()->z, 3);
  scalar.Evaluate(12);
  vector.Evaluate(12);
  EXPECT_EQ(scalar.GetFloat64(), 7.0);
  EXPECT_EQ(vector.GetVector()->z, 6);
  AttachServices(previous);
}

}  // namespace
}  // namespace QEL
