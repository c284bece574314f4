// The JSON tree's child storage: an object's table of members sorted by key
// and an array's list of elements, each one pointer in its node.
//
// A member never moves, so a reference to it outlives any number of keys
// added to or removed from its parent (callers look keys up, and so add
// them, while holding their siblings). The parser's tables hold their
// members in place, in key order; a table that changes afterwards orders
// them through an index of pointers, and its new members are made on their
// own.
//
// Sections: key; member table; element list.
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <tuple>

#include "JSON.h"

namespace std {
namespace json {

static_assert(sizeof(node) == 32, "the weight JSON.h states");
static_assert(sizeof(key) == 8 && sizeof(member) == 40, "the weight JSON.h states");
static_assert(sizeof(void*) == 8, "a long key's block address fits below its tag byte");
static_assert(std::is_nothrow_move_constructible_v<node>, "elements move when the list grows");

// --- key --------------------------------------------------------------------

key::key(std::string_view text) {
  if (text.size() < TAG + 1) {
    if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
    bytes[TAG] = static_cast<unsigned char>(text.size());
    return;
  }
  auto* block = static_cast<uint32_t*>(detail::PoolAllocate(sizeof(uint32_t) + text.size()));
  *block = static_cast<uint32_t>(text.size());
  std::memcpy(block + 1, text.data(), text.size());
  const uint64_t word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)) | (uint64_t(LONG) << 56);
  std::memcpy(bytes, &word, sizeof word);
}

key& key::operator=(const key& other) {
  if (this != &other) *this = key(other);
  return *this;
}

void key::Free() noexcept {
  detail::release_now now;
  LetGo(now);
  bytes[TAG] = 0;
}

// --- one word for both -----------------------------------------------------

namespace detail {

void SetPart(std::uintptr_t& word, std::uintptr_t part, void* made) {
  const std::uintptr_t otherPart = part ^ BOTH_PARTS;
  void* other = Part(word, otherPart);
  auto* pair =
      (word & BOTH_PARTS) == BOTH_PARTS ? reinterpret_cast<both_parts*>(word & ~std::uintptr_t(BOTH_PARTS)) : nullptr;
  if (made == nullptr || other == nullptr) {
    if (pair != nullptr) PoolRelease(pair, sizeof(both_parts));
    if (made != nullptr)
      word = reinterpret_cast<std::uintptr_t>(made) | part;
    else
      word = other != nullptr ? reinterpret_cast<std::uintptr_t>(other) | otherPart : 0;
    return;
  }
  if (pair == nullptr) {
    pair = static_cast<both_parts*>(PoolAllocate(sizeof(both_parts)));
    word = reinterpret_cast<std::uintptr_t>(pair) | BOTH_PARTS;
  }
  (part == TABLE_PART ? pair->table : pair->list) = made;
  (part == TABLE_PART ? pair->list : pair->table) = other;
}

}  // namespace detail

// --- member table -----------------------------------------------------------

// The members made in place follow the header. Without an index they are
// the live members in key order; with one, the index lists every live
// member in key order (those in place and those made on their own).
struct node_map::table {
  uint32_t count;     // live members
  uint32_t inplace;   // members made in place
  uint32_t room;      // members the table has room for in place
  uint32_t capacity;  // slots of the index
  member** index;
  member* items() noexcept { return reinterpret_cast<member*>(this + 1); }

  static std::size_t Bytes(std::size_t room) { return sizeof(table) + room * sizeof(member); }
  static table* Make(std::size_t room) {
    auto* made = static_cast<table*>(detail::PoolAllocate(Bytes(room)));
    made->count = made->inplace = 0;
    made->room = static_cast<uint32_t>(room);
    made->capacity = 0;
    made->index = nullptr;
    return made;
  }
  bool InPlace(const member* entry) noexcept { return entry >= items() && entry < items() + inplace; }
  void Destroy(member* entry) noexcept {
    const bool inPlace = InPlace(entry);
    entry->~member();
    if (!inPlace) detail::PoolRelease(entry, sizeof(member));
  }
  static member** NewIndex(std::size_t capacity) {
    return static_cast<member**>(detail::PoolAllocate(capacity * sizeof(member*)));
  }
  void FreeIndex() noexcept {
    if (index != nullptr) detail::PoolRelease(index, capacity * sizeof(member*));
    index = nullptr;
  }
  // Orders the members through an index with room for `wanted` of them.
  void Index(std::size_t wanted) {
    const std::size_t slots = wanted < 4 ? 4 : wanted;
    member** made = NewIndex(slots);
    if (index != nullptr)
      std::memcpy(made, index, count * sizeof(member*));
    else
      for (uint32_t i = 0; i < count; ++i) made[i] = items() + i;
    FreeIndex();
    index = made;
    capacity = static_cast<uint32_t>(slots);
  }
};
static_assert(sizeof(member) % 8 == 0 && alignof(member) <= 8, "members follow the 8-byte aligned header");

node_map::node_map(const node_map& other) {
  const std::size_t count = other.size();
  if (count == 0) return;
  Reserve(count);
  try {
    for (const_iterator at = other.begin(); at != other.end(); ++at) {
      table* members = Members();
      new (members->items() + members->inplace) member(*at);
      ++members->inplace;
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

node_map::node_map(node_map&& other) noexcept {
  SetMembers(other.Members());
  other.SetMembers(nullptr);
}

void node_map::swap(node_map& other) noexcept {
  table* mine = Members();
  SetMembers(other.Members());
  other.SetMembers(mine);
}

node_map& node_map::operator=(node_map&& other) noexcept {
  if (this != &other) {
    node_map taken(std::move(other));
    swap(taken);
  }
  return *this;
}

node_map::size_type node_map::size() const noexcept {
  const table* members = Members();
  return members ? members->count : 0;
}

node_map::iterator node_map::Position(std::size_t index) const noexcept {
  table* members = Members();
  if (members == nullptr) return iterator();
  if (members->index != nullptr) return iterator(nullptr, members->index + index);
  return iterator(members->items() + index, nullptr);
}

std::size_t node_map::IndexOf(const_iterator position) const noexcept {
  table* members = Members();
  if (members == nullptr) return 0;
  if (position.slot != nullptr) return static_cast<std::size_t>(position.slot - members->index);
  return static_cast<std::size_t>(position.at - members->items());
}

node_map::iterator node_map::lower_bound(std::string_view name) noexcept {
  const iterator first = begin();
  std::size_t low = 0, high = size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (detail::KeyLess(first[static_cast<difference_type>(middle)].first.view(), name))
      low = middle + 1;
    else
      high = middle;
  }
  return Position(low);
}

node_map::iterator node_map::find(std::string_view name) noexcept {
  const iterator at = lower_bound(name);
  return at != end() && at->first.view() == name ? at : end();
}

node& node_map::at(std::string_view name) {
  const iterator found = find(name);
  if (found == end()) throw std::out_of_range("std::json::node_map::at");
  return found->second;
}

node& node_map::operator[](std::string_view name) { return try_emplace(name).first->second; }

template <class MAKE>
node_map::iterator node_map::Insert(std::size_t position, MAKE make) {
  if (Members() == nullptr) {
    table* made = table::Make(0);
    try {
      SetMembers(made);
    } catch (...) {
      detail::PoolRelease(made, table::Bytes(0));
      throw;
    }
  }
  table& t = *Members();
  // The first change gives the table its index; later ones grow it.
  if (t.index == nullptr || t.count == t.capacity) t.Index(std::size_t(t.count) * 2);
  void* memory = detail::PoolAllocate(sizeof(member));
  member* made;
  try {
    made = make(memory);
  } catch (...) {
    detail::PoolRelease(memory, sizeof(member));
    throw;
  }
  std::memmove(t.index + position + 1, t.index + position, (t.count - position) * sizeof(member*));
  t.index[position] = made;
  ++t.count;
  return Position(position);
}

std::pair<node_map::iterator, bool> node_map::try_emplace(std::string_view name) {
  const iterator at = lower_bound(name);
  if (at != end() && at->first.view() == name) return {at, false};
  return {Insert(IndexOf(at),
                 [&](void* memory) {
                   return new (memory)
                       member(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
                 }),
          true};
}

std::pair<node_map::iterator, bool> node_map::insert(const member& entry) {
  const iterator at = lower_bound(entry.first.view());
  if (at != end() && at->first == entry.first) return {at, false};
  return {Insert(IndexOf(at), [&](void* memory) { return new (memory) member(entry); }), true};
}

std::pair<node_map::iterator, bool> node_map::insert_or_assign(std::string_view name, const node& child) {
  // Members never move, so `child` may be one of them.
  auto placed = try_emplace(name);
  placed.first->second = child;
  return placed;
}

std::pair<node_map::iterator, bool> node_map::insert_or_assign(std::string_view name, node&& child) {
  auto placed = try_emplace(name);
  placed.first->second = std::move(child);
  return placed;
}

node_map::iterator node_map::erase(const_iterator position) {
  const std::size_t at = IndexOf(position);
  table& t = *Members();
  // Members in place cannot close up (references to them stay valid):
  // from now on the index orders them.
  if (t.index == nullptr) t.Index(t.count);
  member* gone = t.index[at];
  std::memmove(t.index + at, t.index + at + 1, (t.count - at - 1) * sizeof(member*));
  --t.count;
  t.Destroy(gone);
  return Position(at);
}

node_map::size_type node_map::erase(std::string_view name) {
  const iterator found = find(name);
  if (found == end()) return 0;
  erase(found);
  return 1;
}

void node_map::clear() noexcept {
  table* gone = Members();
  if (gone == nullptr) return;
  // Taken out first, so the map reads as empty while its members go.
  SetMembers(nullptr);
  detail::release_batch batch;
  detail::access::FreeParts(reinterpret_cast<std::uintptr_t>(gone) | detail::TABLE_PART, batch);
}

void node_map::Reserve(std::size_t count) {
  clear();
  if (count == 0) return;
  table* made = table::Make(count);
  try {
    SetMembers(made);
  } catch (...) {
    detail::PoolRelease(made, table::Bytes(count));
    throw;
  }
}

member* node_map::Adopt(std::size_t count) {
  Reserve(count);
  table* members = Members();
  if (members == nullptr) return nullptr;
  members->inplace = members->count = static_cast<uint32_t>(count);
  return members->items();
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
  block* items = block::Make(count);
  SetItems(items);  // a list of its own: nothing to allocate beside it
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

node_list::node_list(node_list&& other) noexcept {
  SetItems(other.Items());
  other.SetItems(nullptr);
}

void node_list::swap(node_list& other) noexcept {
  block* mine = Items();
  SetItems(other.Items());
  other.SetItems(mine);
}

node_list& node_list::operator=(node_list&& other) noexcept {
  if (this != &other) {
    node_list taken(std::move(other));
    swap(taken);
  }
  return *this;
}

node_list::size_type node_list::size() const noexcept {
  const block* items = Items();
  return items ? items->count : 0;
}

node_list::size_type node_list::capacity() const noexcept {
  const block* items = Items();
  return items ? items->capacity : 0;
}

node* node_list::data() noexcept {
  block* items = Items();
  return items ? items->items() : nullptr;
}

node& node_list::at(size_type i) {
  if (i >= size()) throw std::out_of_range("std::json::node_list::at");
  return data()[i];
}

void node_list::reserve(size_type count) {
  if (count <= capacity()) return;
  block* grown = block::Make(count);
  block* items = Items();
  try {
    SetItems(grown);
  } catch (...) {
    block::Free(grown);
    throw;
  }
  if (items != nullptr) {
    node* from = items->items();
    for (uint32_t i = 0; i < items->count; ++i) {
      new (grown->items() + i) node(std::move(from[i]));
      from[i].~node();
    }
    grown->count = items->count;
    block::Free(items);
  }
}

node& node_list::emplace_back() {
  block* items = Items();
  if (items == nullptr || items->count == items->capacity) {
    const std::size_t count = items ? items->count : 0;
    reserve(count < 2 ? 4 : count * 2);
    items = Items();
  }
  node* made = new (items->items() + items->count) node();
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
  block* items = Items();
  --items->count;
  items->items()[items->count].~node();
}

void node_list::resize(size_type count) {
  while (size() > count) pop_back();
  reserve(count);
  while (size() < count) emplace_back();
}

void node_list::clear() noexcept {
  block* gone = Items();
  if (gone == nullptr) return;
  SetItems(nullptr);
  detail::release_batch batch;
  detail::access::FreeParts(reinterpret_cast<std::uintptr_t>(gone) | detail::LIST_PART, batch);
}

// --- freeing a subtree ------------------------------------------------------

// A tree goes member by member without running a destructor: what each
// text, key and block holds is given back through the batch, and the
// memory of the members and elements themselves goes with their blocks.
namespace detail {

node* access::Elements(node_list& into, std::size_t count) {
  if (count == 0) return nullptr;
  into.reserve(count);
  node_list::block* items = into.Items();
  node* first = items->items();
  for (std::size_t i = items->count; i < count; ++i) new (first + i) node();
  items->count = static_cast<uint32_t>(count);
  return first;
}

// The walk lets go of a node's and a member's members one by one, as their
// destructors do (~node's texts and parts, ~key): texts and keys through
// their own LetGo, the word through this walk. A member added to node or
// to member changes its size and stops the build here: it is to be let go
// of here as in its destructor.
static_assert(sizeof(node) == 2 * sizeof(text) + sizeof(std::uintptr_t), "a node is its name, value and word");
static_assert(sizeof(member) == sizeof(key) + sizeof(node), "a member is its key and node");

void access::FreeParts(std::uintptr_t word, release_batch& batch) noexcept {
  const std::uintptr_t tag = word & BOTH_PARTS;
  void* const at = reinterpret_cast<void*>(word & ~std::uintptr_t(BOTH_PARTS));
  if (tag == BOTH_PARTS) {
    const both_parts pair = *static_cast<both_parts*>(at);
    PoolRelease(at, sizeof(both_parts), batch);
    if (pair.table != nullptr) FreeParts(reinterpret_cast<std::uintptr_t>(pair.table) | TABLE_PART, batch);
    if (pair.list != nullptr) FreeParts(reinterpret_cast<std::uintptr_t>(pair.list) | LIST_PART, batch);
    return;
  }
  auto freeNode = [&batch](node& gone) {
    gone.name.LetGo(batch);
    gone.value.LetGo(batch);
    if (gone.children.word != 0) FreeParts(gone.children.word, batch);
  };
  if (tag == LIST_PART) {
    auto* gone = static_cast<node_list::block*>(at);
    node* items = gone->items();
    for (uint32_t i = 0; i < gone->count; ++i) freeNode(items[i]);
    PoolRelease(gone, node_list::block::Bytes(gone->capacity), batch);
    return;
  }
  auto* gone = static_cast<node_map::table*>(at);
  auto freeMember = [&](member& entry) {
    entry.first.LetGo(batch);
    freeNode(entry.second);
  };
  if (gone->index != nullptr) {
    for (uint32_t i = 0; i < gone->count; ++i) {
      member* entry = gone->index[i];
      const bool inPlace = gone->InPlace(entry);
      freeMember(*entry);
      if (!inPlace) PoolRelease(entry, sizeof(member), batch);
    }
    PoolRelease(gone->index, gone->capacity * sizeof(member*), batch);
  } else {
    member* items = gone->items();
    for (uint32_t i = 0; i < gone->count; ++i) freeMember(items[i]);
  }
  PoolRelease(gone, node_map::table::Bytes(gone->room), batch);
}

}  // namespace detail

}  // namespace json
}  // namespace std
