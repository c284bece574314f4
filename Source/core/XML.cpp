// The XML interface's shared parts: attributes, the
// second spellings of the element readers, and the document's searches
// (which work only through the element interface, so every document shares
// them).
//
// Sections: ATTRIBUTE; ELEMENT; XML searches.
#include "XML.h"

#include <cstring>

#include "JSON.h"  // the shared block pool

// --- ATTRIBUTE ----------------------------------------------------------------

// A text of the attribute's own: its length, then its bytes, in a block of
// the shared pool. An empty text needs no block.
void XML::ELEMENT::ATTRIBUTE::Keep(std::string_view text, const char*& where, uint32_t& size) {
  // Empty text points at a literal, which must not be released; its size of 0 rather than OWN
  // tells Drop so.
  const char* kept = "";
  if (!text.empty()) {
    char* block = static_cast<char*>(std::json::detail::PoolAllocate(sizeof(std::size_t) + text.size()));
    // The length is stored in the block because the size field holds the mark OWN instead. The
    // bytes have no terminator.
    const std::size_t length = text.size();
    std::memcpy(block, &length, sizeof length);
    std::memcpy(block + sizeof length, text.data(), length);
    kept = block;
  }
  // The old text goes after the copy is made, since the new text may be a view into the old block.
  Drop(where, size);
  where = kept;
  size = text.empty() ? 0 : OWN;
}

void XML::ELEMENT::ATTRIBUTE::Drop(const char*& where, uint32_t& size) noexcept {
  // The pool needs the size that was allocated, so the length is read from the block before it is
  // released. Text not marked OWN is just let go.
  if (size == OWN)
    std::json::detail::PoolRelease(const_cast<char*>(where), sizeof(std::size_t) + View(where, size).size());
  where = "";
  size = 0;
}

XML::ELEMENT::ATTRIBUTE::~ATTRIBUTE() {
  Drop(name, nameSize);
  Drop(value, valueSize);
}

bool XML::ELEMENT::ATTRIBUTE::SetName(const char* text) {
  Keep(text ? text : "", name, nameSize);
  return true;
}

bool XML::ELEMENT::ATTRIBUTE::SetName(const std::string& text) {
  Keep(text, name, nameSize);
  return true;
}

bool XML::ELEMENT::ATTRIBUTE::SetValue(const char* text) {
  Keep(text ? text : "", value, valueSize);
  return true;
}

bool XML::ELEMENT::ATTRIBUTE::SetValue(const std::string& text) {
  Keep(text, value, valueSize);
  return true;
}

// Leaves an empty name and value, so the attribute can be set again and its destructor has nothing
// left to release.
bool XML::ELEMENT::ATTRIBUTE::Clear() {
  Drop(name, nameSize);
  Drop(value, valueSize);
  return true;
}

// --- ELEMENT ------------------------------------------------------------------

bool XML::ELEMENT::GetAttributeUInt64(const char* name, unsigned long& out) { return ReadAttribute(name, out); }

bool XML::ELEMENT::ReadAttribute(const char* name, unsigned long& out) {
  unsigned long long number = 0;
  // A missing attribute leaves out as it was, so a caller may put a default there first.
  if (!ReadAttribute(name, number)) return false;
  out = static_cast<unsigned long>(number);
  return true;
}

bool XML::ELEMENT::GetAttributeTexts(int index, std::string_view& name, std::string_view& value) {
  ATTRIBUTE* attribute = GetAttribute(index);
  if (attribute == nullptr) return false;
  name = attribute->GetName();
  value = attribute->GetValue();
  return true;
}

int XML::ELEMENT::GetAttributeTexts(BORROWED* out, int room) {
  const int count = GetNumberOfAttributes();
  std::string_view name, value;
  // Fills at most room entries, but the result is the full count; a result above room tells the
  // caller that some did not fit.
  for (int index = 0; index < count && index < room; ++index)
    if (GetAttributeTexts(index, name, value)) out[index] = BORROWED(name, value);
  return count;
}

bool XML::ELEMENT::GetAttributeBool(const char* name, unsigned char& out) {
  bool flag = false;
  if (!ReadAttribute(name, flag)) return false;
  // Written as exactly 0 or 1, and left alone when the attribute is missing.
  out = flag ? 1 : 0;
  return true;
}

// --- XML searches -------------------------------------------------------------

bool XML::NameIs(ELEMENT* element, const char* name) { return element != nullptr && element->NameView() == name; }

std::string_view XML::ElementName(ELEMENT* element) {
  return element != nullptr ? element->NameView() : std::string_view();
}

// Depth first in document order (XML::SearchFrom); every level tries its
// children from the caller's index on, and a match writes its position into
// the index.

XML::ELEMENT* XML::ELEMENT::SearchBelow(std::string_view wanted, int& index) {
  const int count = GetNumberOfElements();
  // A negative index counts as 0. The same index goes down to the children, so a start of 2 skips
  // the first two children at each level, not just at this one.
  for (int i = index < 0 ? 0 : index; i < count; ++i) {
    ELEMENT* child = GetElement(i);
    if (child == nullptr) continue;
    if (child->NameView() == wanted) {
      // The position is counted within the match's own parent, which may lie deeper than the
      // element where the search began.
      index = i;
      return child;
    }
    // A child's whole subtree is searched before its next sibling. A search that fails leaves
    // index unchanged, so the siblings start from the same value.
    if (ELEMENT* found = child->SearchBelow(wanted, index)) return found;
  }
  return nullptr;
}

bool XML::SetRoot(ELEMENT* element) {
  // Null is refused and the current root stays. A replaced root is not deleted here.
  if (element == nullptr) return false;
  root = element;
  return true;
}

XML::ELEMENT* XML::FindElement(const char* name, ELEMENT* parent) {
  ELEMENT* start = parent ? parent : GetRoot();
  if (start == nullptr || name == nullptr) return nullptr;
  const int count = start->GetNumberOfElements();
  // Looks at direct children and returns the first match, unlike the overloads with an index,
  // which go down the tree.
  for (int i = 0; i < count; ++i) {
    ELEMENT* child = start->GetElement(i);
    if (NameIs(child, name)) return child;
  }
  return nullptr;
}

XML::ELEMENT* XML::FindElement(const char* name, int& index, ELEMENT* parent) {
  // Without a parent the search starts below the root, whose own name is not compared.
  ELEMENT* start = parent ? parent : GetRoot();
  if (start == nullptr || name == nullptr) return nullptr;
  return SearchFrom(name, index, start);
}

XML::ELEMENT* XML::FindElement(const std::string& name, int& index, ELEMENT* parent) {
  return FindElement(name.c_str(), index, parent);
}

XML::ELEMENT* XML::FindElement(const char* name, int& index, const char* parentName) {
  // The parent has an index of its own, so the caller's index applies to the second search alone
  // and is unchanged if no parent is found.
  int parentIndex = 0;
  // The cast selects the overload that takes an element; a bare nullptr would fit the parent-name
  // overload as well.
  ELEMENT* parent = FindElement(parentName, parentIndex, static_cast<ELEMENT*>(nullptr));
  if (parent == nullptr) return nullptr;
  return FindElement(name, index, parent);
}

XML::ELEMENT* XML::FindElement(const char* name, int& index, const std::string& parentName) {
  return FindElement(name, index, parentName.c_str());
}

bool XML::GetAttributeValue(ELEMENT* element, const char* name, std::string& out) {
  // out is not touched when the call stops here.
  if (element == nullptr || element->GetNumberOfAttributes() == 0 || name == nullptr) return false;
  return element->GetAttributeValue(name, out);
}

bool XML::GetAttributeValue(ELEMENT* element, const std::string& name, std::string& out) {
  return GetAttributeValue(element, name.c_str(), out);
}
