/*
 * Logs events straight into the fixture's shared event manager and checks what the debug window
 * makes of them: rows, type filters, tints and layout. The window fills its list when it is built,
 * and again on a refresh, a clear or a filter change. A test that logs after building the window
 * therefore has to trigger one of these before it reads new rows.
 */
#include "application/windows/debug/WindowDebugEvents.h"

#include "DeveloperFixture.h"
#include "library/core/Messages.h"
#include "library/gui/ControlGroup.h"

namespace QEL::test {
namespace {

class EventsWindow : public DeveloperFixture {
 protected:
  // The loop index is passed along with each event but is not the serial shown in column 1: that
  // count runs on across calls.
  void Log(std::int32_t count, std::int32_t type = EventCommand) {
    for (std::int32_t i = 0; i < count; ++i) events.AddEvent(type, i, u"Source", u"Description", u"Data");
  }
  // Cell gives an empty text for a missing row and stoi throws on that, so assert the row count
  // first.
  static std::int32_t Serial(const ControlList& list, std::int32_t row) {
    return std::stoi(Cell(list, row, 1).ToUtf8());
  }
};

TEST_F(EventsWindow, ListsTheLastStoredEventsOldestFirstAndClearingKeepsTheNumbering) {
  Log(1500);
  WindowDebugEvents window;
  ControlList& list = *window.GetList();
  // Serials start at 0, so the 1024 rows kept of 1500 begin at 1500 - 1024 = 476.
  ASSERT_EQ(list.GetRowCount(), 1024);
  EXPECT_EQ(Serial(list, 0), 476);
  EXPECT_EQ(Serial(list, 1023), 1499);
  EXPECT_EQ(Utf8(Cell(list, 0, 0)), "Command");
  EXPECT_EQ(Utf8(Cell(list, 0, 4)), "Source");

  window.ControlNotifyCommand(Find(window, Control::kTypeButton, WindowDebugEvents::kClearId), 0);
  EXPECT_EQ(list.GetRowCount(), 0);
  Log(3);
  EXPECT_EQ(list.GetRowCount(), 0) << "new events wait for a refresh";
  window.OnMessage(MESSAGE_UI_UPDATE, 0);
  EXPECT_EQ(list.GetRowCount(), 0);
  window.ControlNotifyCommand(Find(window, Control::kTypeButton, WindowDebugEvents::kRefreshId), 0);
  ASSERT_EQ(list.GetRowCount(), 3);
  EXPECT_EQ(Serial(list, 0), 1500);
  EXPECT_EQ(Serial(list, 2), 1502);

  WindowDebugEvents other;
  EXPECT_EQ(other.GetList()->GetRowCount(), 3) << "the clear emptied the log itself";
}

TEST_F(EventsWindow, AFilterDropsItsTypeAndEveryTypeHasItsTint) {
  Log(2, EventRedraw);
  Log(1, EventError);
  Log(1, 42);
  WindowDebugEvents window;
  ControlList& list = *window.GetList();
  ASSERT_EQ(list.GetRowCount(), 4);
  // Of four events the two redraws go, leaving the error and type 42.
  window.SetTypeShown(EventRedraw, false);
  window.ControlNotifyChange(nullptr);
  ASSERT_EQ(list.GetRowCount(), 2);
  EXPECT_EQ(Utf8(Cell(list, 0, 0)), "Error");
  EXPECT_EQ(Utf8(Cell(list, 1, 0)), "Unknown") << "types outside the filters are always listed";

  const struct {
    std::int32_t type;
    std::int32_t red, green, blue;
  } tints[] = {{0, 90, 84, 74}, {1, 64, 80, 80},  {2, 64, 74, 64},   {3, 100, 64, 64},
               {4, 64, 64, 80}, {5, 80, 64, 80},  {6, 120, 32, 32}, {42, 74, 74, 74}};
  for (const auto& tint : tints) {
    // Channels are fractions of 1, while the table holds them out of 255.
    const Color color = WindowDebugEvents::GetTypeColor(tint.type);
    EXPECT_NEAR(color.red * 255.0, tint.red, 1e-9) << tint.type;
    EXPECT_NEAR(color.green * 255.0, tint.green, 1e-9) << tint.type;
    EXPECT_NEAR(color.blue * 255.0, tint.blue, 1e-9) << tint.type;
  }
  const ListRow* unknown = list.GetRow(1);
  ASSERT_NE(unknown, nullptr);
  EXPECT_NEAR(unknown->rowColor.red * 255.0, 74, 1e-9);
}

TEST_F(EventsWindow, TheFiltersTakeARightColumnOf320Pixels) {
  WindowDebugEvents window;
  EXPECT_EQ(window.GetMinWidth(), 320);
  EXPECT_EQ(window.GetMinHeight(), 240);
  window.OnSize(1260, 800);
  EXPECT_EQ(window.GetList()->GetHeight(), 770);
  // 1260 - 320 leaves 940 for the list frame; the group starts two pixels before that.
  EXPECT_EQ(window.GetListFrame()->GetWidth(), 940);
  EXPECT_EQ(window.GetFilterGroup()->GetX(), 938);
  EXPECT_EQ(window.GetFilterGroup()->GetWidth(), 320);
  for (std::int32_t type = 0; type < WindowDebugEvents::kFilterCount; ++type) EXPECT_TRUE(window.IsTypeShown(type));
}

}  // namespace
}  // namespace QEL::test
