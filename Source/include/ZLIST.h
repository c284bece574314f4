// Doubly linked lists of payloads.
//
//   ZLISTDATA<T>      one node: the payload and its two neighbours.
//   ZLIST<T>          the list; used as a first-in first-out queue (Add at the
//                     tail, GetFirstElement / DeleteFirst at the head).
//   ZCOMPARATOR<T>    the interface that orders a ZOLIST.
//   ZOLIST<T, C>      a ZLIST kept in the order of comparator class C.
//
// A list owns its nodes, never its payloads: DeleteAll frees the nodes, and
// an owner of pointer payloads calls DeletePayloads first. Walk a list in
// place with GetFirst() and node->next.
#pragma once

#include <cstdint>
#include <type_traits>

template <class T>
class ZLISTDATA {
 public:
  explicit ZLISTDATA(const T& payload) : data(payload) {}

  T& GetData() { return data; }
  ZLISTDATA* GetNext() const { return next; }
  ZLISTDATA* GetPrevious() const { return previous; }

  T data;
  ZLISTDATA* next = nullptr;
  ZLISTDATA* previous = nullptr;
};

template <class T>
class ZLIST {
 public:
  // With duplicates not allowed, Add refuses a payload already listed.
  explicit ZLIST(bool allowDuplicates = true) : duplicatesAllowed(allowDuplicates) {}
  virtual ~ZLIST() { DeleteAll(); }

  // Nodes belong to one list: copying would free them twice.
  ZLIST(const ZLIST&) = delete;
  ZLIST& operator=(const ZLIST&) = delete;

  // Appends the payload at the tail; false when duplicates are not allowed
  // and the payload is already listed.
  virtual bool Add(const T& payload) {
    if (!duplicatesAllowed && Find(payload) >= 0) return false;
    InsertBefore(nullptr, payload);
    return true;
  }

  void SetAllowDuplicates(bool allow) { duplicatesAllowed = allow; }
  bool GetAllowDuplicates() const { return duplicatesAllowed; }

  ZLISTDATA<T>* GetFirst() const { return first; }
  ZLISTDATA<T>* GetLast() const { return last; }

  // The payload at the head (the oldest in a queue); the zero value when the
  // list is empty.
  T GetFirstElement() const { return first ? first->data : T{}; }

  // Unlinks and frees the head node (not its payload); false when empty.
  bool DeleteFirst() { return Unlink(first); }

  uint32_t GetSize() const { return count; }
  bool IsEmpty() const { return count == 0; }

  // The node / payload at the index from the head; null / the zero value
  // when the index is not below the size.
  ZLISTDATA<T>* GetNode(uint32_t index) const {
    if (index >= count) return nullptr;
    ZLISTDATA<T>* node = first;
    while (index-- > 0) node = node->next;
    return node;
  }
  T Get(uint32_t index) const {
    ZLISTDATA<T>* node = GetNode(index);
    return node ? node->data : T{};
  }

  // The first node holding the payload, and its index; null / -1 when absent.
  ZLISTDATA<T>* FindNode(const T& payload) const {
    for (ZLISTDATA<T>* node = first; node; node = node->next)
      if (node->data == payload) return node;
    return nullptr;
  }
  int Find(const T& payload) const {
    int index = 0;
    for (ZLISTDATA<T>* node = first; node; node = node->next, ++index)
      if (node->data == payload) return index;
    return -1;
  }

  // Unlinks and frees the first node holding the payload / the node at the
  // index; false when there is none.
  bool Delete(const T& payload) { return Unlink(FindNode(payload)); }
  bool DeleteIndex(uint32_t index) { return Unlink(GetNode(index)); }

  // Frees every node (not the payloads); the list becomes empty.
  bool DeleteAll() {
    ZLISTDATA<T>* node = first;
    while (node) {
      ZLISTDATA<T>* next = node->next;
      delete node;
      node = next;
    }
    first = last = nullptr;
    count = 0;
    return true;
  }

  // Pointer payloads only: deletes every payload object through its
  // destructor and nulls the nodes' payloads; the nodes stay until DeleteAll.
  // A payload listed twice is deleted once.
  bool DeletePayloads() requires std::is_pointer_v<T> {
    for (ZLISTDATA<T>* node = first; node; node = node->next) {
      T object = node->data;
      if (object == nullptr) continue;
      for (ZLISTDATA<T>* later = node->next; later; later = later->next)
        if (later->data == object) later->data = nullptr;
      node->data = nullptr;
      delete object;
    }
    return true;
  }

 protected:
  // Links a new node holding the payload before the given node, or at the
  // tail when it is null.
  void InsertBefore(ZLISTDATA<T>* before, const T& payload) {
    auto* node = new ZLISTDATA<T>(payload);
    if (before == nullptr) {
      node->previous = last;
      if (last)
        last->next = node;
      else
        first = node;
      last = node;
    } else {
      node->next = before;
      node->previous = before->previous;
      if (before->previous)
        before->previous->next = node;
      else
        first = node;
      before->previous = node;
    }
    ++count;
  }

  bool Unlink(ZLISTDATA<T>* node) {
    if (node == nullptr) return false;
    if (node->previous)
      node->previous->next = node->next;
    else
      first = node->next;
    if (node->next)
      node->next->previous = node->previous;
    else
      last = node->previous;
    delete node;
    --count;
    return true;
  }

 private:
  ZLISTDATA<T>* first = nullptr;
  ZLISTDATA<T>* last = nullptr;
  uint32_t count = 0;
  bool duplicatesAllowed = true;
};

// Orders a ZOLIST: Compare(new item, listed item) answers 1 to put the new
// item before the listed one, 0 to refuse the new item, anything else (-1) to
// go on to the next listed item.
template <class T>
class ZCOMPARATOR {
 public:
  virtual ~ZCOMPARATOR() = default;
  virtual int Compare(T newItem, T listedItem) = 0;
};

// A list kept in the order of comparator class C (any class with
// int Compare(T, T), normally derived from ZCOMPARATOR<T>).
template <class T, class C>
class ZOLIST : public ZLIST<T> {
 public:
  ZOLIST() = default;

  // Walks from the head and inserts the payload before the first listed item
  // the comparator answers 1 for; a 0 refuses it (false, nothing inserted);
  // past the tail it is appended.
  bool Add(const T& payload) override {
    for (ZLISTDATA<T>* node = this->GetFirst(); node; node = node->next) {
      const int order = comparator.Compare(payload, node->data);
      if (order == 0) return false;
      if (order == 1) {
        this->InsertBefore(node, payload);
        return true;
      }
    }
    this->InsertBefore(nullptr, payload);
    return true;
  }

  C& GetComparator() { return comparator; }

 private:
  C comparator;
};
