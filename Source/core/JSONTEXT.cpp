// The JSON tree's texts and the lifetime of its nodes: a text is a short
// text in place, a view into a parse's document, or a std::string of its
// own; a node holds the document its texts view into.
//
// Sections: text; document; node lifetime.
#include <cstdlib>
#include <cstring>
#include <new>

#include "JSON.h"

namespace std {
namespace json {

// --- text -------------------------------------------------------------------

const char* text::Pointer() const noexcept {
  const char* at;
  std::memcpy(&at, raw, sizeof at);
  return at;
}

void text::SetPointer(const void* at) noexcept { std::memcpy(raw, &at, sizeof at); }

const char* text::data() const noexcept {
  switch (kind) {
    case SMALL: return raw;
    case SHARED: return Pointer();
    default: return reinterpret_cast<const std::string*>(Pointer())->data();
  }
}

std::size_t text::size() const noexcept {
  switch (kind) {
    case SMALL: return smallSize;
    case SHARED: {
      uint32_t count;
      std::memcpy(&count, raw + sizeof(void*), sizeof count);
      return count;
    }
    default: return reinterpret_cast<const std::string*>(Pointer())->size();
  }
}

void text::Drop() noexcept {
  if (kind == OWNED) delete reinterpret_cast<std::string*>(const_cast<char*>(Pointer()));
  kind = SMALL;
  smallSize = 0;
}

text& text::assign(std::string_view bytes) {
  if (kind == OWNED) {
    // `bytes` may view this very string.
    reinterpret_cast<std::string*>(const_cast<char*>(Pointer()))->assign(bytes.data(), bytes.size());
    return *this;
  }
  if (bytes.size() <= SMALL_BYTES) {
    std::memmove(raw, bytes.data(), bytes.size());
    SetSmall(bytes.size());
    return *this;
  }
  auto* own = new std::string(bytes);
  SetPointer(own);
  kind = OWNED;
  return *this;
}

std::string& text::edit() {
  if (kind != OWNED) {
    auto* own = new std::string(view());
    SetPointer(own);
    kind = OWNED;
  }
  return *reinterpret_cast<std::string*>(const_cast<char*>(Pointer()));
}

void text::Share(const char* at, std::size_t count) noexcept {
  Drop();
  if (count <= SMALL_BYTES) {
    std::memcpy(raw, at, count);
    SetSmall(count);
    return;
  }
  SetPointer(at);
  const uint32_t length = static_cast<uint32_t>(count);
  std::memcpy(raw + sizeof(void*), &length, sizeof length);
  kind = SHARED;
}

void text::ShareFrom(const text& other) {
  if (other.kind == SHARED)
    Share(other.data(), other.size());
  else
    assign(other.view());
}

void text::TakeFrom(text& other) noexcept {
  Drop();
  std::memcpy(raw, other.raw, sizeof raw);
  kind = other.kind;
  smallSize = other.smallSize;
  other.kind = SMALL;
  other.smallSize = 0;
}

text::text(text&& other) noexcept {
  SetSmall(0);
  if (other.kind == SHARED) {
    // Without the node's hold the view could outlive its document.
    try {
      assign(other.view());
    } catch (...) {
    }
    other.clear();
  } else
    TakeFrom(other);
}

text& text::operator=(const text& other) {
  if (this != &other) assign(other.view());
  return *this;
}

text& text::operator=(text&& other) noexcept {
  if (this == &other) return *this;
  if (other.kind == SHARED) {
    try {
      assign(other.view());
    } catch (...) {
      clear();
    }
    other.clear();
  } else
    TakeFrom(other);
  return *this;
}

// --- document ---------------------------------------------------------------

namespace detail {

void Retain(document* shared) noexcept {
  if (shared != nullptr) shared->references.fetch_add(1, std::memory_order_relaxed);
}

void Release(document* shared) noexcept {
  if (shared != nullptr && shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    shared->~document();
    std::free(shared);
  }
}

}  // namespace detail

// --- node lifetime ----------------------------------------------------------

node::node(const node& other) : children(other.children), elements(other.elements), document(other.document) {
  detail::Retain(document);
  name.ShareFrom(other.name);
  value.ShareFrom(other.value);
}

node::node(node&& other) noexcept
    : children(std::move(other.children)), elements(std::move(other.elements)), document(other.document) {
  other.document = nullptr;
  name.TakeFrom(other.name);
  value.TakeFrom(other.value);
}

node::~node() {
  // The subtree goes first: its texts may view the document too (they
  // hold it themselves, but freeing in this order keeps it simple).
  children.clear();
  elements.clear();
  name.clear();
  value.clear();
  detail::Release(document);
}

void node::swap(node& other) noexcept {
  text held;
  held.TakeFrom(name);
  name.TakeFrom(other.name);
  other.name.TakeFrom(held);
  held.TakeFrom(value);
  value.TakeFrom(other.value);
  other.value.TakeFrom(held);
  children.swap(other.children);
  elements.swap(other.elements);
  std::swap(document, other.document);
}

// Through a whole new node, so a node may be given one of its own children.
node& node::operator=(const node& other) {
  if (this != &other) {
    node copy(other);
    swap(copy);
  }
  return *this;
}

node& node::operator=(node&& other) noexcept {
  if (this != &other) {
    node taken(std::move(other));
    swap(taken);
  }
  return *this;
}

}  // namespace json
}  // namespace std
