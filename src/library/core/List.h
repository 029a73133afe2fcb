#pragma once
// Singly linked containers: List<T> of values, ListPtr<T> of owned object pointers, Stack<T>.
#include <cstdint>
#include <new>

namespace QEL {

template <typename T>
class List {
 public:
  struct Node {
    T value{};
    Node* next = nullptr;
  };

  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  virtual ~List() { Clear(); }

  bool Add(const T& value) {
    Node* node = new (std::nothrow) Node{value, nullptr};
    if (!node) return false;
    if (tail) {
      tail->next = node;
    } else {
      head = node;
    }
    tail = node;
    ++count;
    return true;
  }

  // An index outside 0..count-1 gives one shared node holding a default value; it is
  // handed out read-only so that no caller can change what the others see.
  const Node* GetNode(std::int32_t index) const {
    static const Node fallback{};
    if (index < 0 || index >= count) return &fallback;
    const Node* node = head;
    while (index-- > 0) node = node->next;
    return node;
  }

  void Clear() {
    while (head) {
      Node* next = head->next;
      delete head;
      head = next;
    }
    tail = nullptr;
    count = 0;
  }

  Node* GetHead() const { return head; }
  Node* GetTail() const { return tail; }
  std::int32_t GetCount() const { return count; }

 private:
  Node* head = nullptr;
  Node* tail = nullptr;
  std::int32_t count = 0;
};

// Owns its items: clearing or destroying deletes them. Hand an item to another owner
// with Remove, never by clearing.
template <typename T>
class ListPtr {
 public:
  struct Node {
    T* item = nullptr;
    Node* next = nullptr;
  };

  ListPtr() = default;
  ListPtr(const ListPtr&) = delete;
  ListPtr& operator=(const ListPtr&) = delete;
  virtual ~ListPtr() { Clear(); }

  void Add(T* item) {
    if (!item) return;
    Node* node = new (std::nothrow) Node{item, nullptr};
    if (!node) return;
    if (tail) {
      tail->next = node;
    } else {
      head = node;
    }
    tail = node;
    ++count;
  }

  bool Remove(T* item) { return Unlink(item); }

  bool RemoveAndDelete(T* item) {
    if (!Unlink(item)) return false;
    delete item;
    return true;
  }

  void Clear() {
    while (head) {
      Node* next = head->next;
      delete head->item;
      delete head;
      head = next;
    }
    tail = nullptr;
    count = 0;
  }

  // Lists of plain records: the same release, since deleting a record without a virtual
  // destructor frees exactly its storage.
  void DeletePlainItems() { Clear(); }

  Node* GetHead() const { return head; }
  Node* GetTail() const { return tail; }
  std::int32_t GetCount() const { return count; }

 private:
  bool Unlink(T* item) {
    if (!item) return false;
    Node* previous = nullptr;
    for (Node* node = head; node; previous = node, node = node->next) {
      if (node->item != item) continue;
      if (previous) {
        previous->next = node->next;
      } else {
        head = node->next;
      }
      if (tail == node) tail = previous;
      delete node;
      --count;
      return true;
    }
    return false;
  }

  Node* head = nullptr;
  Node* tail = nullptr;
  std::int32_t count = 0;
};

template <typename T>
class Stack {
 public:
  struct Node {
    T value{};
    Node* next = nullptr;
  };

  Stack() = default;
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;
  virtual ~Stack() { Clear(); }

  bool Push(const T& value) {
    Node* node = new (std::nothrow) Node{value, top};
    if (!node) return false;
    top = node;
    ++count;
    return true;
  }

  // An empty stack gives a default value and stays empty.
  T Pop() {
    if (!top) return T{};
    Node* node = top;
    top = node->next;
    --count;
    T value = static_cast<T&&>(node->value);
    delete node;
    return value;
  }

  void Clear() {
    while (top) {
      Node* next = top->next;
      delete top;
      top = next;
    }
    count = 0;
  }

  Node* GetTop() const { return top; }
  std::int32_t GetCount() const { return count; }

 private:
  Node* top = nullptr;
  std::int32_t count = 0;
};

}  // namespace QEL
