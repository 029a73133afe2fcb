#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/core/String.h"
#include "library/data/DataContainer.h"
#include "library/data/WindowHost.h"
#include "library/gui/Collection.h"
#include "library/gui/ListRow.h"

// The collection's list actions with rows a stale list or a host's own record may carry; run
// in the sanitizer build too, which sees any access outside the array.

namespace QEL {
namespace {

constexpr std::int32_t kBase = 0x5000;

// Logs the messages the collection sends to the host's controls.
struct CollectionHost : WindowHost {
  String GetClassName() const override { return u"CollectionHost"; }
  void SetControlValue(std::int32_t id, std::int64_t value) override {
    const auto* record = reinterpret_cast<const ListNotification*>(value);
    std::string text = std::to_string(id - kBase);
    if (record) text += " " + std::to_string(record->code) + (record->code == 1 ? ":" + std::to_string(record->row) : "");
    messages.push_back(text);
  }
  void SendControlRedraw() override { messages.push_back("redraw"); }
  std::vector<std::string> messages;
};

class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* model = new DataContainer(u"Item", 0);
    model->SetInt32(1, 0);
    collection = new Collection(&owner, model, &host, kBase);
    for (std::int32_t i = 0; i < 3; ++i) collection->AddItem()->SetInt32(1, 100 + i);
    host.messages.clear();
  }
  void TearDown() override { delete collection; }

  std::vector<std::int32_t> Order() const {
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i < owner.GetArrayCount(kBase); ++i) {
      order.push_back(owner.GetArrayItem(kBase, i)->GetContainer()->GetInt32(1));
    }
    return order;
  }
  const DataContainer* Referenced() const { return owner.GetContainer(kBase + Collection::kSelectedOffset); }

  bool Act(std::int32_t code, std::int32_t row) {
    ListNotification n;
    n.code = code;
    n.row = row;
    return collection->OnListAction(kBase + Collection::kListOffset, n);
  }

  DataContainer owner{u"Owner", 0};
  CollectionHost host;
  Collection* collection = nullptr;
};

TEST_F(CollectionTest, ListActionsEditTheArrayAndTellTheControls) {
  struct Case {
    const char* name;
    std::int32_t code;
    std::int32_t row;
    std::vector<std::int32_t> order;
    std::int32_t index;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"select", 1, 1, {100, 101, 102}, 1, {"48", "redraw"}},
      {"up", 3, 1, {101, 100, 102}, 0, {"16 1:0", "16 7", "48"}},
      {"down", 4, 0, {101, 100, 102}, 1, {"16 1:1", "16 7", "48"}},
      {"add", 5, -1, {100, 101, 102, 0}, 3, {"48", "16 7"}},
      {"remove", 6, 1, {100, 102}, -1, {"48", "16 7"}},
      {"double click", 2, 1, {100, 101, 102}, 2, {}},
      {"select below the rows", 1, -1, {100, 101, 102}, -1, {"48", "redraw"}},
      // Rows outside the array, from a stale list or a host's own record.
      {"up from the first", 3, 0, {100, 101, 102}, 2, {}},
      {"down from the last", 4, 2, {100, 101, 102}, 2, {}},
      {"remove past the end", 6, 3, {100, 101, 102}, 2, {}},
      {"remove below zero", 6, -1, {100, 101, 102}, 2, {}},
      {"down from past the end", 4, 7, {100, 101, 102}, 2, {}},
  };
  for (const Case& c : cases) {
    TearDown();
    owner.SetArray(kBase, nullptr);
    SetUp();
    EXPECT_TRUE(Act(c.code, c.row)) << c.name;
    EXPECT_EQ(Order(), c.order) << c.name;
    EXPECT_EQ(collection->GetSelectedIndex(), c.index) << c.name;
    EXPECT_EQ(host.messages, c.messages) << c.name;
    // The reference is the item at the index, the very container the array holds.
    EXPECT_EQ(Referenced(), collection->GetSelectedItem()) << c.name;
  }
  EXPECT_FALSE(collection->OnListAction(kBase, ListNotification{}));
}

TEST_F(CollectionTest, RemovingTheOnlyItemLeavesAnEmptyArrayAndNoSelection) {
  Act(6, 2);
  Act(6, 1);
  ASSERT_TRUE(Act(6, 0));
  EXPECT_EQ(owner.GetArrayCount(kBase), 0);
  EXPECT_EQ(collection->GetSelectedIndex(), -1);
  EXPECT_EQ(collection->GetSelectedItem(), nullptr);
  EXPECT_EQ(Referenced(), nullptr);
  // The array is there again for the next item.
  DataContainer* added = collection->AddItem();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(collection->GetSelectedIndex(), 0);
  EXPECT_EQ(Referenced(), added);
}

}  // namespace
}  // namespace QEL
