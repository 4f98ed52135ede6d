#pragma once
// The system's singly linked list of items held by value, with a remembered cursor for walking
// it in order, and its sorted variant. The directory walker keeps its levels in one and the list
// framework its sort keys. Not thread-safe: one owner.
#include <utility>

template <typename T>
class SIMPLE_LINKED_LIST {
 public:
  SIMPLE_LINKED_LIST() = default;
  virtual ~SIMPLE_LINKED_LIST() { RemoveAll(); }
  SIMPLE_LINKED_LIST(const SIMPLE_LINKED_LIST &) = delete;
  SIMPLE_LINKED_LIST &operator=(const SIMPLE_LINKED_LIST &) = delete;

  // Index -1 or past the end appends; otherwise inserts before the item at that index.
  virtual bool Insert(T item, int index = -1) {
    NODE *node = new NODE{std::move(item), nullptr};
    if (index < 0 || index >= Count) {
      if (!Head) {
        Head = node;
      } else {
        NODE *last = Head;
        while (last->Next) last = last->Next;
        last->Next = node;
      }
    } else {
      NODE **link = &Head;
      for (int i = 0; i < index; ++i) link = &(*link)->Next;
      node->Next = *link;
      *link = node;
    }
    ++Count;
    ForgetCursor();
    return true;
  }

  int GetCount() const { return Count; }

  // The item at the index, or null for an index outside the list. Walks on from the cursor when
  // the index is at or after it, so reading in order costs one step per item.
  T *GetAt(int index) {
    if (index < 0 || index >= Count) return nullptr;
    NODE *node = Head;
    int at = 0;
    if (Cursor && CursorIndex <= index) {
      node = Cursor;
      at = CursorIndex;
    }
    for (; at < index; ++at) node = node->Next;
    Cursor = node;
    CursorIndex = index;
    return &node->Item;
  }

  void RemoveAt(int index) {
    if (index < 0 || index >= Count) return;
    NODE **link = &Head;
    for (int i = 0; i < index; ++i) link = &(*link)->Next;
    NODE *gone = *link;
    *link = gone->Next;
    delete gone;
    --Count;
    ForgetCursor();
  }

  void RemoveAll() {
    while (Head) {
      NODE *next = Head->Next;
      delete Head;
      Head = next;
    }
    Count = 0;
    ForgetCursor();
  }

 protected:
  struct NODE {
    T Item;
    NODE *Next;
  };
  void ForgetCursor() {
    Cursor = nullptr;
    CursorIndex = 0;
  }

  int Count = 0;
  NODE *Head = nullptr;
  NODE *Cursor = nullptr;
  int CursorIndex = 0;
};

// Keeps its items ordered by T's operator<; items that compare equal stay in the order added.
template <typename T>
class SIMPLE_SORTED_LIST : public SIMPLE_LINKED_LIST<T> {
 public:
  bool AddInOrder(T item) {
    int index = 0;
    for (auto *node = this->Head; node; node = node->Next, ++index)
      if (item < node->Item) return this->Insert(std::move(item), index);
    return this->Insert(std::move(item), -1);
  }
};
