// The JSON tree's child storage: an object's table of members sorted by key
// and an array's list of elements, each one pointer in its node.
//
// A member is allocated on its own and never moves, so a reference to it
// outlives any number of keys added to or removed from its parent (callers
// look keys up, and so add them, while holding their siblings). The table
// keeps only pointers to the members, sorted by key for binary search.
//
// Sections: member table; element list.
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <tuple>

#include "JSON.h"

namespace std {
namespace json {

static_assert(sizeof(node) == 48, "the weight JSON.h states");
static_assert(sizeof(member) == 64, "the weight JSON.h states");
static_assert(std::is_nothrow_move_constructible_v<node>, "elements move when the list grows");

namespace {

member* NewMember(std::string_view key) {
  void* memory = detail::PoolAllocate(sizeof(member));
  try {
    return new (memory) member(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
  } catch (...) {
    detail::PoolRelease(memory, sizeof(member));
    throw;
  }
}

member* CopyMember(const member& entry) {
  void* memory = detail::PoolAllocate(sizeof(member));
  try {
    return new (memory) member(entry);
  } catch (...) {
    detail::PoolRelease(memory, sizeof(member));
    throw;
  }
}

void DeleteMember(member* entry) noexcept {
  entry->~member();
  detail::PoolRelease(entry, sizeof(member));
}

}  // namespace

// --- member table -----------------------------------------------------------

struct node_map::table {
  uint32_t count;
  uint32_t capacity;
  member** slots() noexcept { return reinterpret_cast<member**>(this + 1); }

  static std::size_t Bytes(std::size_t capacity) { return sizeof(table) + capacity * sizeof(member*); }
  static table* Make(std::size_t capacity) {
    auto* made = static_cast<table*>(detail::PoolAllocate(Bytes(capacity)));
    made->count = 0;
    made->capacity = static_cast<uint32_t>(capacity);
    return made;
  }
  static void Free(table* gone) noexcept { detail::PoolRelease(gone, Bytes(gone->capacity)); }
};

node_map::node_map(const node_map& other) {
  const std::size_t count = other.size();
  if (count == 0) return;
  members = table::Make(count);
  try {
    for (std::size_t i = 0; i < count; ++i) {
      members->slots()[i] = CopyMember(*other.members->slots()[i]);
      ++members->count;
    }
  } catch (...) {
    clear();
    throw;
  }
}

node_map& node_map::operator=(const node_map& other) {
  if (this != &other) {
    node_map copy(other);
    swap(copy);
  }
  return *this;
}

node_map& node_map::operator=(node_map&& other) noexcept {
  if (this != &other) {
    node_map taken(std::move(other));
    swap(taken);
  }
  return *this;
}

node_map::size_type node_map::size() const noexcept { return members ? members->count : 0; }

member* const* node_map::First() const noexcept { return members ? members->slots() : nullptr; }

node_map::iterator node_map::lower_bound(std::string_view key) noexcept {
  member* const* first = First();
  std::size_t low = 0, high = size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (detail::KeyLess(first[middle]->first.view(), key))
      low = middle + 1;
    else
      high = middle;
  }
  return iterator(first + low);
}

node_map::iterator node_map::find(std::string_view key) noexcept {
  const iterator at = lower_bound(key);
  return at != end() && at->first.view() == key ? at : end();
}

node& node_map::at(std::string_view key) {
  const iterator found = find(key);
  if (found == end()) throw std::out_of_range("std::json::node_map::at");
  return found->second;
}

member** node_map::Open(std::size_t position) {
  const std::size_t count = size();
  if (members == nullptr || count == members->capacity) {
    table* grown = table::Make(count < 2 ? 4 : count * 2);
    if (members != nullptr) {
      std::memcpy(grown->slots(), members->slots(), count * sizeof(member*));
      grown->count = members->count;
      table::Free(members);
    }
    members = grown;
  }
  member** slots = members->slots();
  std::memmove(slots + position + 1, slots + position, (count - position) * sizeof(member*));
  ++members->count;
  return slots + position;
}

std::pair<node_map::iterator, bool> node_map::try_emplace(std::string_view key) {
  const iterator at = lower_bound(key);
  if (at != end() && at->first.view() == key) return {at, false};
  const std::size_t position = static_cast<std::size_t>(at.at - First());
  member* made = NewMember(key);
  try {
    *Open(position) = made;
  } catch (...) {
    DeleteMember(made);
    throw;
  }
  return {iterator(First() + position), true};
}

std::pair<node_map::iterator, bool> node_map::try_emplace_copy(const member& entry) {
  const iterator at = lower_bound(entry.first.view());
  if (at != end() && at->first == entry.first) return {at, false};
  const std::size_t position = static_cast<std::size_t>(at.at - First());
  member* made = CopyMember(entry);
  try {
    *Open(position) = made;
  } catch (...) {
    DeleteMember(made);
    throw;
  }
  return {iterator(First() + position), true};
}

std::pair<node_map::iterator, bool> node_map::insert_or_assign(std::string_view key, const node& child) {
  // Members never move, so `child` may be one of them.
  auto placed = try_emplace(key);
  placed.first->second = child;
  return placed;
}

std::pair<node_map::iterator, bool> node_map::insert_or_assign(std::string_view key, node&& child) {
  auto placed = try_emplace(key);
  placed.first->second = std::move(child);
  return placed;
}

node_map::iterator node_map::erase(const_iterator position) {
  member** slots = members->slots();
  const std::size_t at = static_cast<std::size_t>(position.at - slots);
  member* gone = slots[at];
  std::memmove(slots + at, slots + at + 1, (members->count - at - 1) * sizeof(member*));
  --members->count;
  DeleteMember(gone);
  return iterator(First() + at);
}

node_map::size_type node_map::erase(std::string_view key) {
  const iterator found = find(key);
  if (found == end()) return 0;
  erase(found);
  return 1;
}

void node_map::clear() noexcept {
  if (members == nullptr) return;
  // Taken out first: a member's subtree cannot reach this table, but the
  // map must read as empty if anything looks while it goes.
  table* gone = members;
  members = nullptr;
  for (uint32_t i = 0; i < gone->count; ++i) DeleteMember(gone->slots()[i]);
  table::Free(gone);
}

void node_map::Adopt(member* const* sorted, std::size_t count) {
  clear();
  if (count == 0) return;
  members = table::Make(count);
  std::memcpy(members->slots(), sorted, count * sizeof(member*));
  members->count = static_cast<uint32_t>(count);
}

// --- element list -----------------------------------------------------------

struct node_list::block {
  uint32_t count;
  uint32_t capacity;
  node* items() noexcept { return reinterpret_cast<node*>(this + 1); }

  static std::size_t Bytes(std::size_t capacity) { return sizeof(block) + capacity * sizeof(node); }
  static block* Make(std::size_t capacity) {
    auto* made = static_cast<block*>(detail::PoolAllocate(Bytes(capacity)));
    made->count = 0;
    made->capacity = static_cast<uint32_t>(capacity);
    return made;
  }
  static void Free(block* gone) noexcept { detail::PoolRelease(gone, Bytes(gone->capacity)); }
};
static_assert(alignof(node) <= 8, "elements follow an 8-byte header");

node_list::node_list(const node_list& other) {
  const std::size_t count = other.size();
  if (count == 0) return;
  items = block::Make(count);
  try {
    for (std::size_t i = 0; i < count; ++i) {
      new (items->items() + i) node(other[i]);
      ++items->count;
    }
  } catch (...) {
    clear();
    throw;
  }
}

node_list& node_list::operator=(const node_list& other) {
  if (this != &other) {
    node_list copy(other);
    swap(copy);
  }
  return *this;
}

node_list& node_list::operator=(node_list&& other) noexcept {
  if (this != &other) {
    node_list taken(std::move(other));
    swap(taken);
  }
  return *this;
}

node_list::size_type node_list::size() const noexcept { return items ? items->count : 0; }

node_list::size_type node_list::capacity() const noexcept { return items ? items->capacity : 0; }

node* node_list::data() noexcept { return items ? items->items() : nullptr; }

node& node_list::at(size_type i) {
  if (i >= size()) throw std::out_of_range("std::json::node_list::at");
  return data()[i];
}

void node_list::reserve(size_type count) {
  if (count <= capacity()) return;
  block* grown = block::Make(count);
  if (items != nullptr) {
    node* from = items->items();
    for (uint32_t i = 0; i < items->count; ++i) {
      new (grown->items() + i) node(std::move(from[i]));
      from[i].~node();
    }
    grown->count = items->count;
    block::Free(items);
  }
  items = grown;
}

node& node_list::emplace_back() {
  const std::size_t count = size();
  if (count == capacity()) reserve(count < 2 ? 4 : count * 2);
  node* made = new (items->items() + count) node();
  ++items->count;
  return *made;
}

void node_list::push_back(const node& element) {
  node copy(element);  // `element` may be one of these elements
  emplace_back() = std::move(copy);
}

void node_list::push_back(node&& element) {
  node taken(std::move(element));
  emplace_back() = std::move(taken);
}

void node_list::pop_back() noexcept {
  if (size() == 0) return;
  --items->count;
  items->items()[items->count].~node();
}

void node_list::resize(size_type count) {
  while (size() > count) pop_back();
  reserve(count);
  while (size() < count) emplace_back();
}

void node_list::clear() noexcept {
  if (items == nullptr) return;
  block* gone = items;
  items = nullptr;
  for (uint32_t i = 0; i < gone->count; ++i) gone->items()[i].~node();
  block::Free(gone);
}

}  // namespace json
}  // namespace std
