/*
 * Checks which registered client a list of drop clients offers a drop to, and how clients leave
 * that list. A client ties a window to an optional control, and the list accepts a point if that
 * window is the one under it, the control is visible and contains it, and the client agrees.
 * Client answers from a flag and records the drops it gets, so a test can compare the question
 * with the actual drop.
 */
#include "library/gui/DragDropClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WindowFixture.h"
#include "library/gui/Control.h"
#include "library/gui/WindowViewport.h"

namespace QEL {
namespace {

struct Client : DragDropClient {
  Client(Window* window, Control* control) : DragDropClient(window, control) {}
  bool CanDrop(void*, const PointInt&) override { return agrees; }
  void Drop(void*, const PointInt& point) override { drops.push_back(point); }
  bool agrees = true;
  std::vector<PointInt> drops;
};

// A control that accepts drops through the client it embeds.
struct DropControl : Control {
  // The control embeds its client and hands it a pointer to itself, so both have the same
  // lifetime.
  explicit DropControl(Window* window) : Control(window), client(window, this) {}
  Client client;
};

using DropClients = WindowFixture;

TEST_F(DropClients, ADropNeedsTheClientsWindowUnderThePointAndItsVisibleControl) {
  Window lower;
  Window upper;
  ASSERT_TRUE(CreateShownPopup(lower, RectInt{0, 0, 200, 200}));
  ASSERT_TRUE(CreateShownPopup(upper, RectInt{100, 100, 300, 300}));
  auto* control = new DropControl(&lower);
  control->Create(10, 10, 140, 140, 0);
  lower.AddControl(control);
  drops.Add(&control->client);
  // This client has no window, yet its agrees flag is true. The refusals expected below therefore
  // also show that the list passes over it.
  Client ownerless(nullptr, nullptr);
  drops.Add(&ownerless);

  struct Case {
    PointInt point;
    bool visible;
    bool agrees;
    bool accepted;
  };
  const Case cases[] = {
      {{50, 50}, true, true, true},
      {{150, 150}, true, true, false},   // covered by the upper window
      {{160, 20}, true, true, false},    // outside the control
      {{10, 10}, true, true, true},      // the control's corner belongs to it
      {{50, 50}, false, true, false},    // a hidden control takes no drops
      {{50, 50}, true, false, false},    // the client refuses
  };
  for (const Case& c : cases) {
    control->SetVisibleOption(c.visible);
    control->client.agrees = c.agrees;
    control->client.drops.clear();
    EXPECT_EQ(drops.CanDropAt(nullptr, c.point), c.accepted) << c.point.x << "," << c.point.y;
    // The drop is made even where the question was answered with no, so DropAt has to apply the
    // same conditions by itself.
    drops.DropAt(nullptr, c.point);
    EXPECT_EQ(control->client.drops.size(), c.accepted ? 1u : 0u) << c.point.x << "," << c.point.y;
  }
}

TEST_F(DropClients, AViewportOverTheControlTakesTheDropForItsWindow) {
  Window window;
  ASSERT_TRUE(CreateShownPopup(window, RectInt{0, 0, 200, 200}));
  auto* control = new DropControl(&window);
  control->Create(20, 20, 160, 160, 0);
  window.AddControl(control);
  drops.Add(&control->client);
  WindowViewport* viewport = window.CreateViewport(RectInt{20, 20, 180, 180}, control);
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(viewport->GetExclusiveControl(), control);
  EXPECT_EQ(viewport->GetViewportOffset().x, 20);
  // The viewport covers the control, so the window itself no longer counts as being under the
  // point. The drop must still reach the client through the viewport's window.
  EXPECT_FALSE(window.IsUnderPoint(PointInt{100, 100}));
  EXPECT_TRUE(drops.CanDropAt(nullptr, PointInt{100, 100}));
}

TEST_F(DropClients, ADeletedControlTakesItsClientOutAndTheListOwnsNone) {
  auto window = std::make_unique<Window>();
  auto* control = new DropControl(window.get());
  window->AddControl(control);
  Client standalone(window.get(), nullptr);
  {
    DragDropClientList list;
    list.Add(&control->client);
    list.Add(&standalone);
    // Adding a client twice keeps one entry, hence the count of 2.
    list.Add(&standalone);
    EXPECT_EQ(list.GetCount(), 2);
    window->RemoveControl(control);
    EXPECT_EQ(list.GetCount(), 1);
    // The remaining client agrees, but its window was never created on the screen and so can't be
    // under the point.
    EXPECT_FALSE(list.CanDropAt(nullptr, PointInt{0, 0}));
  }
  // The list went first: the client it held is left alone and can join another.
  drops.Add(&standalone);
  EXPECT_EQ(drops.GetCount(), 1);
  // Remove tells whether the client was in the list, so the second call answers false.
  EXPECT_TRUE(drops.Remove(&standalone));
  EXPECT_FALSE(drops.Remove(&standalone));
}

}  // namespace
}  // namespace QEL
