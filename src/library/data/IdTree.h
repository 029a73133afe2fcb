#pragma once
// Top-down red-black search tree of owned values keyed by their int32 id (T::GetId), equal
// ids to the right, under a header node whose sentinel value has id -1 and whose right
// child is the root. Nothing is ever removed singly, so there is no deletion algorithm.
// The tree shape decides the post-order in which records are written, so insertion must
// follow exactly the same steps for the same sequence of ids.
// A value type that carries its own node (T::GetTreeNode) is linked through it, so that
// a tree of many small values costs one allocation per value instead of two.
#include <cstdint>
#include <new>

#include "library/core/Array.h"

namespace QEL {

template <typename T>
struct IdTreeNode {
  T* value = nullptr;
  IdTreeNode* left = nullptr;
  IdTreeNode* right = nullptr;
  std::int32_t colour = 1;
  std::uint8_t deleted = 0;
  // Set while a node carried by its value is part of a tree.
  std::uint8_t linked = 0;
};

template <typename T>
class IdTree {
 public:
  using Node = IdTreeNode<T>;
  static constexpr std::int32_t kRed = 0;
  static constexpr std::int32_t kBlack = 1;

  // Takes the sentinel; a tree whose header cannot be allocated deletes it and stays
  // without header (IsValid false), refusing every insertion.
  explicit IdTree(T* sentinel) {
    header = new (std::nothrow) Node;
    if (header) {
      header->value = sentinel;
    } else {
      delete sentinel;
    }
  }
  IdTree(const IdTree&) = delete;
  IdTree& operator=(const IdTree&) = delete;
  ~IdTree() {
    DeleteAll();
    if (header) delete header->value;
    delete header;
  }

  bool IsValid() const { return header != nullptr; }

  // False for null, and for a value that is already in the tree (the same object) or, for
  // a value carrying its node, in any tree.
  bool Insert(T* value) {
    if (!value || !header) return false;
    const std::int32_t id = value->GetId();
    bool equalSeen = false;
    Path path{header, header, header, header};
    // The walk's node compares by this id; the header sorts below every id.
    bool atHeader = true;
    std::int32_t currentId = 0;
    while (path.current->value != value) {
      path.great = path.grand;
      path.grand = path.parent;
      path.parent = path.current;
      path.current = !atHeader && id < currentId ? path.current->left : path.current->right;
      if (!path.current) break;
      atHeader = false;
      currentId = IdOf(path.current);
      equalSeen = equalSeen || currentId == id;
      if (IsRed(path.current->left) && IsRed(path.current->right)) {
        Reorient(id, path);
        currentId = IdOf(path.current);
      }
    }
    if (path.current) return false;
    // Rotations can carry a value of an equal id to the left of the insertion path, where
    // the walk did not meet it; inserting it twice would delete it twice. Without an equal
    // id on the path there is no such value.
    if (equalSeen && Holds(header->right, value, id)) return false;
    Node* node = Attach(value);
    if (!node) return false;
    path.current = node;
    if (Less(id, path.parent)) {
      path.parent->left = node;
    } else {
      path.parent->right = node;
    }
    Reorient(id, path);
    ++count;
    return true;
  }

  // The first node with an equal id met from the root, or null; a node flagged deleted
  // counts as absent. Negative ids are never found.
  T* Find(std::int32_t id) const {
    if (id < 0 || !header) return nullptr;
    for (Node* node = header->right; node;) {
      const std::int32_t nodeId = node->value ? node->value->GetId() : -1;
      if (id == nodeId) return node->deleted ? nullptr : node->value;
      node = id < nodeId ? node->left : node->right;
    }
    return nullptr;
  }

  // The values in post-order (left subtree, right subtree, node), skipping deleted nodes;
  // the array only borrows them. False when it cannot be allocated.
  bool Collect(Array<T*>& out) const {
    out.Clear();
    if (!header) return true;
    if (!out.Reserve(count > 1 ? count - 1 : 1)) return false;
    return CollectFrom(header->right, out);
  }

  // The same in id order (equal ids in their tree order).
  bool CollectInOrder(Array<T*>& out) const {
    out.Clear();
    if (!header) return true;
    if (!out.Reserve(count > 1 ? count - 1 : 1)) return false;
    return CollectInOrderFrom(header->right, out);
  }

  // Deletes every node below the header with its value; the count stays.
  void DeleteAll() {
    DeleteAll([](T* value) { delete value; });
  }

  // The same, with each value handed to dispose(T*) instead of deleted, for values whose
  // storage the owner of the tree keeps.
  template <typename Dispose>
  void DeleteAll(Dispose dispose) {
    if (!header) return;
    DeleteSubtree(header->right, dispose);
    header->right = nullptr;
  }

  // Makes this tree a node-by-node copy of the other, same shape, colours and count, each
  // value made by copy(const T&) (null when it fails: the node then holds no value).
  template <typename Copy>
  bool CloneFrom(const IdTree& other, Copy copy) {
    if (&other == this || !header || !other.header) return false;
    DeleteAll();
    bool complete = true;
    header->right = CloneSubtree(other.header->right, copy, complete);
    count = other.count;
    return complete;
  }

  // Visits every node's value (also nodes without value, as null), in post-order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    if (header) Walk(header->right, visit);
  }

  Node* GetRoot() const { return header ? header->right : nullptr; }
  const T* GetSentinel() const { return header ? header->value : nullptr; }
  std::int32_t GetCount() const { return count; }

 private:
  static constexpr bool kCarriesNode = requires(T* value) { value->GetTreeNode(); };

  // The node for a value entering the tree: its own when it carries one (null when that is
  // already linked), else a new one; null when allocation fails.
  static Node* Attach(T* value) {
    Node* node;
    if constexpr (kCarriesNode) {
      node = value->GetTreeNode();
      if (node->linked) return nullptr;
      *node = Node{};
      node->linked = 1;
    } else {
      node = new (std::nothrow) Node;
      if (!node) return nullptr;
    }
    node->value = value;
    return node;
  }

  static bool IsCarried(const Node* node) {
    if constexpr (kCarriesNode) {
      return node->value && node->value->GetTreeNode() == node;
    } else {
      return false;
    }
  }

  static bool IsRed(const Node* node) { return node && node->colour == kRed; }
  static std::int32_t IdOf(const Node* node) { return node->value ? node->value->GetId() : -1; }
  // The header sorts below every id, so that values of ids under the sentinel's -1 (from
  // damaged records) still go to the root side instead of hanging off the header.
  bool Less(std::int32_t id, const Node* node) const { return node != header && id < IdOf(node); }

  // The insertion walk's node and the three above it.
  struct Path {
    Node* current;
    Node* parent;
    Node* grand;
    Node* great;
  };

  void Reorient(std::int32_t id, Path& path) const {
    path.current->colour = kRed;
    if (path.current->left) path.current->left->colour = kBlack;
    if (path.current->right) path.current->right->colour = kBlack;
    if (IsRed(path.parent)) {
      path.grand->colour = kRed;
      if (Less(id, path.grand) != Less(id, path.parent)) path.parent = Rotate(id, path.grand);
      path.current = Rotate(id, path.great);
      path.current->colour = kBlack;
    }
    if (header->right) header->right->colour = kBlack;
  }

  // Rotates the child of above on the id's side with its own child on that side; returns
  // the node now in the child's place.
  Node* Rotate(std::int32_t id, Node* above) const {
    Node*& link = Less(id, above) ? above->left : above->right;
    Node* child = link;
    Node* grandChild;
    if (Less(id, child)) {
      grandChild = child->left;
      child->left = grandChild->right;
      grandChild->right = child;
    } else {
      grandChild = child->right;
      child->right = grandChild->left;
      grandChild->left = child;
    }
    link = grandChild;
    return grandChild;
  }

  static bool Holds(const Node* node, const T* value, std::int32_t id) {
    while (node) {
      const std::int32_t nodeId = IdOf(node);
      if (id < nodeId) {
        node = node->left;
      } else if (id > nodeId) {
        node = node->right;
      } else {
        return node->value == value || Holds(node->left, value, id) || Holds(node->right, value, id);
      }
    }
    return false;
  }

  static bool CollectFrom(const Node* node, Array<T*>& out) {
    if (!node) return true;
    if (!CollectFrom(node->left, out) || !CollectFrom(node->right, out)) return false;
    if (node->deleted || !node->value) return true;
    return out.Add(node->value);
  }

  static bool CollectInOrderFrom(const Node* node, Array<T*>& out) {
    if (!node) return true;
    if (!CollectInOrderFrom(node->left, out)) return false;
    if (!node->deleted && node->value && !out.Add(node->value)) return false;
    return CollectInOrderFrom(node->right, out);
  }

  template <typename Visit>
  static void Walk(const Node* node, Visit& visit) {
    if (!node) return;
    Walk(node->left, visit);
    Walk(node->right, visit);
    if (!node->deleted) visit(node->value);
  }

  template <typename Dispose>
  static void DeleteSubtree(Node* node, Dispose& dispose) {
    if (!node) return;
    DeleteSubtree(node->left, dispose);
    DeleteSubtree(node->right, dispose);
    const bool carried = IsCarried(node);
    if (node->value) dispose(node->value);
    if (!carried) delete node;
  }

  template <typename Copy>
  static Node* CloneSubtree(const Node* source, Copy& copy, bool& complete) {
    if (!source) return nullptr;
    T* value = source->value ? copy(*source->value) : nullptr;
    if (source->value && !value) complete = false;
    Node* node = value ? Attach(value) : nullptr;
    if (value && !node) {
      delete value;
      complete = false;
    }
    // A value that could not be copied still keeps its place, as a node without value.
    if (!node) node = new (std::nothrow) Node;
    if (!node) {
      complete = false;
      return nullptr;
    }
    node->colour = source->colour;
    node->deleted = source->deleted;
    node->left = CloneSubtree(source->left, copy, complete);
    node->right = CloneSubtree(source->right, copy, complete);
    return node;
  }

  Node* header = nullptr;
  std::int32_t count = 1;
};

}  // namespace QEL
