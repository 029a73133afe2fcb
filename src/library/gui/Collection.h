#pragma once
// The logic behind an editable list of sub-items kept in an array attribute of the owner:
// a list control with move, remove and add buttons shows the items, and the selected item's
// own attributes are edited below it. Ids are relative to the base id: the array at base,
// the list control at base + 16, the selected index (Int32) at base + 32 and a reference to
// the selected item at base + 48.
#include <cstdint>

namespace QEL {

class DataContainer;
class WindowHost;
struct ListNotification;

class Collection {
 public:
  static constexpr std::int32_t kListOffset = 16;
  static constexpr std::int32_t kIndexOffset = 32;
  static constexpr std::int32_t kSelectedOffset = 48;

  // The item template is owned: the model of every new item.
  Collection(DataContainer* container, DataContainer* itemTemplate, WindowHost* host, std::int32_t baseId);
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;
  virtual ~Collection();

  // A copy of the item template appended and selected; null when it cannot be made.
  DataContainer* AddItem();
  // The item at the selected index, or null.
  DataContainer* GetSelectedItem() const;
  // 0 when missing or not an Int32.
  std::int32_t GetSelectedIndex() const;
  // The list's actions; true when the control id is the collection's list. Rows outside the
  // array (a stale row, a record a host made) change nothing.
  bool OnListAction(std::int32_t controlId, const ListNotification& notification);

  std::int32_t GetBaseId() const { return baseId; }

 private:
  void SetSelected(DataContainer* item);
  void SetIndex(std::int32_t index);
  std::int32_t GetItemCount() const;
  // The host's message to one of its controls: a list record, or none.
  void SendToControl(std::int32_t id, const ListNotification* record);
  void SendRebuild();

  DataContainer* container;
  DataContainer* itemTemplate;
  WindowHost* host;
  std::int32_t baseId;
};

}  // namespace QEL
