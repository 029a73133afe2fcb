#pragma once
// A tree control in a floating window whose window records every selection record, fills
// the drag list with the test's objects and answers drags over the tree with the test's
// result; every tree colour key has a colour of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "../WindowFixture.h"
#include "library/core/Color.h"
#include "library/data/BaseClass.h"
#include "library/gui/ControlTree.h"
#include "library/gui/TreeSelection.h"

namespace QEL {

// Each key's colour differs from every other key's.
inline std::uint32_t KeyRef(std::int32_t key) {
  return static_cast<std::uint32_t>((key & 0xFF) | ((key >> 8) & 0xFF) << 8 | 0x40 << 16);
}

// The virtual screen's 0x00RRGGBB of a packed colour.
inline std::uint32_t OnScreen(std::uint32_t colorRef) {
  return (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | (colorRef >> 16 & 0xFF);
}

// Items are told apart by their tag: their row in the fixture's tree.
inline std::string Describe(const TreeSelection& selection) {
  std::string text = std::to_string(selection.GetKind()) + ":";
  for (std::int32_t i = 0; i < selection.items.GetCount(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(selection.items[i]->GetTag());
  }
  return text;
}

struct TreeWindow : Window {
  void ControlNotifyAction(Control*, const ListAction& action) override {
    const auto& selection = static_cast<const TreeSelection&>(action);
    records.push_back(Describe(selection));
    if (selection.GetKind() == TreeSelection::kDragStart && selection.dragList) {
      for (BaseClass* object : payload) selection.dragList->objects.Add(object);
    }
    if (selection.GetKind() == TreeSelection::kDragOver) selection.result = answer;
    if (selection.GetKind() == TreeSelection::kRightRelease) rightPoint = selection.point;
    if (selection.GetKind() == TreeSelection::kDragDrop) {
      dropColumn = selection.column;
      dropCells = selection.cells.GetCount();
    }
  }
  std::vector<std::string> records;
  std::vector<BaseClass*> payload;
  std::int32_t answer = 0;
  PointInt rightPoint{-1, -1};
  std::int32_t dropColumn = -2;
  std::int32_t dropCells = -1;
};

class TreeFixture : public WindowFixture {
 protected:
  static constexpr std::int32_t kColorKeys[] = {0x1C00, 0x1C10, 0x1C20, 0x1C30, 0x1C40, 0x1C50, 0x1C60,
                                                0x1C70, 0x1C80, 0x1C90, 0x1CA0, 0x1CB0, 0x1CC0, 0x1CD0,
                                                0x1100, 0x1130, 0x1210, 0x1230};

  void SetUp() override {
    WindowFixture::SetUp();
    for (std::int32_t key : kColorKeys) {
      const std::uint32_t ref = KeyRef(key);
      services.schemeColors[key] = Color{(ref & 0xFF) / 255.0, (ref >> 8 & 0xFF) / 255.0, (ref >> 16 & 0xFF) / 255.0, 1.0};
    }
    window = new TreeWindow;
    ASSERT_TRUE(CreateFloating(*window, 50, 50, 400, 300));
    window->Show(true);
  }

  // A 300 x 200 tree at (10, 10) of the window, not yet filled.
  ControlTree* MakeEmptyTree(std::int32_t mode = ControlTree::kLayoutPlain, bool drag = true) {
    auto* tree = new ControlTree(window, mode, drag);
    tree->Create(10, 10, 300, 200, 0);
    window->AddControl(tree);
    return tree;
  }

  static TreeItem* Item(const char16_t* text, std::int32_t row, bool expanded = true) {
    auto* item = new TreeItem(text, -1, false, expanded);
    item->SetTag(row);
    return item;
  }

  // Rows 0 A, 1 A1, 2 A2, 3 A2a, 4 B: A and A2 expanded.
  ControlTree* MakeTree(std::int32_t mode = ControlTree::kLayoutPlain, bool drag = true) {
    ControlTree* tree = MakeEmptyTree(mode, drag);
    TreeItem* a = Item(u"A", 0);
    a->AddChild(Item(u"A1", 1));
    TreeItem* a2 = Item(u"A2", 2);
    a2->AddChild(Item(u"A2a", 3));
    a->AddChild(a2);
    tree->GetRoot()->AddChild(a);
    tree->GetRoot()->AddChild(Item(u"B", 4));
    tree->RebuildRows();
    return tree;
  }

  // The middle of a row, right of every text, in control coordinates.
  static PointInt Row(std::int32_t row) { return PointInt{200, ControlTree::kHeaderHeight + ControlTree::kRowPitch * row + 10}; }

  // "1" for each selected row, in row order.
  static std::string Selected(const ControlTree& tree) {
    std::string bits;
    for (std::int32_t i = 0; i < tree.GetRowCount(); ++i) bits += tree.GetRow(i)->IsSelected() ? '1' : '0';
    return bits;
  }

  static std::int32_t CurrentRow(const ControlTree& tree) {
    for (std::int32_t i = 0; i < tree.GetRowCount(); ++i) {
      if (tree.GetRow(i)->IsCurrent()) return i;
    }
    return -1;
  }

  void Paint() {
    window->Redraw(u"test", Window::kRedrawAll);
    VirtualScreen::Pump();
  }

  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return VirtualScreen::Pixel(Handle(*window), x, y); }

  TreeWindow* window = nullptr;
};

}  // namespace QEL
