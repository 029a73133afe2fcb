#pragma once
// The objects manager: a tree of the current document's nodes below the scene root, with
// each node's tags as icons in a second column. It keeps the tree and the node selection in
// step both ways, moves and re-parents nodes by drag and drop, attaches new tags to the
// selected nodes and offers the node commands through its menu bar and context menu. Every
// change is one undo step. The rows are recreated from the document on every rebuild and
// update message; the window keeps no copy of the hierarchy.
#include <cstdint>

#include "library/gui/Window.h"

namespace QEL {

class BaseClass;
class ControlTreeNode;
class Node;
class TreeItem;
struct TreeSelection;

class WindowManagerNodes : public Window {
 public:
  static constexpr std::int32_t kClassId = 0x20;
  static constexpr std::int32_t kTreeId = 0x1100;
  static constexpr std::int32_t kMenuBarContext = 0x110;
  static constexpr std::int32_t kContextMenuContext = 0x111;

  // What a drag over the tree would do.
  enum DropKind : std::int32_t {
    kDropRefused = 0,
    kDropInsert = 1,
    kDropChildren = 2,
    kDropTags = 3,
  };

  // Floating without a frame.
  explicit WindowManagerNodes(Frame* parentFrame);
  ~WindowManagerNodes() override;

  String GetClassName() const override { return u"WindowManagerNodes"; }
  std::int32_t GetClassId() const override { return kClassId; }
  Window* CreateCopy(Frame* parentFrame) override;
  void OnMessage(std::int32_t id, std::int64_t parameter) override;
  bool IsCommandEnabled(std::int32_t commandId) override;
  void OnWindowCommand(std::int32_t commandId) override;
  bool GetListColumns(Control* control) override;
  bool GetListRows(Control* control) override;
  void ControlNotifyAction(Control* control, const ListAction& action) override;
  void ControlNotifyContextMenu(Control* control, const PointInt* screenPoint) override;

  void CollectDragObjects(const TreeSelection& selection);
  std::int32_t CanDropObjects(const TreeSelection& selection);
  void DropObjects(const TreeSelection& selection);
  // Attaches a copy of the template to each selected node that takes it, as one undo step;
  // the template leaves the document in every case.
  void AddTag(BaseClass* tag);

  // New trees the caller owns.
  static MenuData* BuildMenuBar();
  static MenuData* BuildContextMenu();
  // The tag class a tag command creates; -1 for another command.
  static std::int32_t GetTagClassOfCommand(std::int32_t commandId);

  ControlTreeNode* GetTree() const { return tree; }

 private:
  void RebuildRows();
  void BuildTreeRows(Node* root, TreeItem* rootItem);
  void UpdateAfterTagChange();
  void ChangeSelection(const TreeSelection& selection);
  // The current tool, the attribute manager and every window hear of the new selection.
  void AnnounceSelection();
  void DropOnTag(const TreeSelection& selection, Node* target);
  void DropOnRow(const TreeSelection& selection, Node* target, bool insert);

  ControlTreeNode* tree = nullptr;
};

}  // namespace QEL
