// RAPIDXMLELEMENT: the engine element that a RAPIDXML load builds.
//
// Sections: construction; what the load left; lists; attributes; typed
// readers; value and children.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "JSON.h"  // the shared block pool
#include "XML.h"

namespace {

using ATTRIBUTE = XML::ELEMENT::ATTRIBUTE;

// Attribute names are short and mostly differ in length or first letter
// ("id", "loops", "onEnd"): compared inline, without a library call for
// every name passed on the way.
inline bool SameName(std::string_view name, std::string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i)
    if (name[i] != wanted[i]) return false;
  return true;
}

// The C library's readers want a terminated text; borrowed texts are not.
class TERMINATED {
 public:
  explicit TERMINATED(std::string_view text) {
    if (text.size() < sizeof(buffer)) {
      if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
      buffer[text.size()] = '\0';
      begin = buffer;
    } else {
      longer.assign(text);
      begin = longer.c_str();
    }
  }
  const char* c_str() const { return begin; }

 private:
  char buffer[64];
  std::string longer;
  const char* begin;
};

// Attribute texts convert like the C library's decimal readers: leading
// white space and a sign are accepted and the longest leading number is
// taken. A text without a number, or a number out of the type's range,
// reads 0 (nothing is thrown).
long long ToInt32(std::string_view text) {
  // A plain number of up to nine digits, as most are, is read here: the
  // C library would stop at the same place and cannot overflow.
  const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  std::size_t stop = sign;
  long long plain = 0;
  while (stop < text.size() && stop - sign < 10 && text[stop] >= '0' && text[stop] <= '9')
    plain = plain * 10 + (text[stop++] - '0');
  const std::size_t digits = stop - sign;
  if (digits > 0 && digits < 10) return text[0] == '-' ? -plain : plain;
  const TERMINATED terminated(text);
  const char* begin = terminated.c_str();
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(begin, &end, 10);
  if (end == begin || errno == ERANGE || number < INT_MIN || number > INT_MAX) return 0;
  return number;
}

unsigned long long ToUInt64(std::string_view text) {
  const TERMINATED terminated(text);
  const char* begin = terminated.c_str();
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(begin, &end, 10);
  if (end == begin || errno == ERANGE) return 0;
  return number;
}

double ToDouble(std::string_view text) {
  const TERMINATED terminated(text);
  const char* begin = terminated.c_str();
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE) return 0.0;
  return number;
}

float ToFloat(std::string_view text) {
  const TERMINATED terminated(text);
  const char* begin = terminated.c_str();
  char* end = nullptr;
  errno = 0;
  const float number = std::strtof(begin, &end);
  if (end == begin || errno == ERANGE) return 0.0f;
  return number;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// --- construction -------------------------------------------------------------

void* RAPIDXMLELEMENT::operator new(std::size_t size) { return std::json::detail::PoolAllocate(size); }

void RAPIDXMLELEMENT::operator delete(void* block, std::size_t size) noexcept {
  std::json::detail::PoolRelease(block, size);
}

void* RAPIDXMLELEMENT::EXTRA::operator new(std::size_t size) { return std::json::detail::PoolAllocate(size); }

void RAPIDXMLELEMENT::EXTRA::operator delete(void* block, std::size_t size) noexcept {
  std::json::detail::PoolRelease(block, size);
}

void* ATTRIBUTE::operator new(std::size_t size) { return std::json::detail::PoolAllocate(size); }

void ATTRIBUTE::operator delete(void* block, std::size_t size) noexcept { std::json::detail::PoolRelease(block, size); }

static_assert(sizeof(RAPIDXMLELEMENT) == 32, "the shape and the extra sit in the base's tail");
static_assert(sizeof(ATTRIBUTE) == 32, "a load lays out one per attribute");

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const std::string& name, int type) : ELEMENT(type) { Extra().name = name; }

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const char* name, int type) : ELEMENT(type) { Extra().name = OrEmpty(name); }

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const std::string& name, const std::string& value, int type) : ELEMENT(type) {
  EXTRA& made = Extra();
  made.name = name;
  made.value = value;
}

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const char* name, const char* value, int type) : ELEMENT(type) {
  EXTRA& made = Extra();
  made.name = OrEmpty(name);
  made.value = OrEmpty(value);
}

RAPIDXMLELEMENT::~RAPIDXMLELEMENT() {
  // The list owns the attribute objects once it exists; before, the load's
  // objects are the attributes. Those and the load's slots lie in the
  // document's memory: only their destructors run (for texts given since).
  EXTRA* made = extra.load(std::memory_order_acquire);
  ZVECTOR<ATTRIBUTE*>* list = made ? made->attributeList.load(std::memory_order_acquire) : nullptr;
  if (list != nullptr) {
    for (uint32_t i = 0; i < list->GetSize(); ++i) delete list->FastGet(i);
    delete list;
  } else if (attributesOut.load(std::memory_order_acquire)) {
    LOADEDATTRIBUTE* loaded = LoadedAttributes();
    for (uint32_t i = 0, count = LoadedAttributeCount(); i < count; ++i) loaded[i].~LOADEDATTRIBUTE();
  }
  if (made != nullptr && made->childList != nullptr) {
    for (uint32_t i = 0; i < made->childList->GetSize(); ++i) delete made->childList->FastGet(i);
    delete made->childList;
  } else {
    EndLoadedChildren();
  }
  delete made;
}

// The children where the load left them are loaded elements, whose bytes
// belong to the document: a subtree that no extra was made in, and whose
// attribute objects nobody was handed, owns nothing, so it is passed by;
// an element with neither of its own needs no destructor, only a look at
// its children.
void RAPIDXMLELEMENT::EndLoadedChildren() {
  if (!touched.load(std::memory_order_relaxed)) return;
  const uint32_t count = LoadedChildCount();
  for (uint32_t i = 0; i < count; ++i) {
    auto* child = static_cast<RAPIDXMLELEMENT*>(LoadedChild(i));
    if (!child->touched.load(std::memory_order_relaxed)) continue;
    if (child->extra.load(std::memory_order_acquire) != nullptr || child->attributesOut.load(std::memory_order_acquire))
      delete child;
    else
      child->EndLoadedChildren();
  }
}

// A load sets every loaded element's parent to a loaded element or to the
// document element, so the walk up stays on RAPIDXMLELEMENTs; it stops at
// the first mark, above which everything is marked already.
void RAPIDXMLELEMENT::MarkTouched() {
  for (RAPIDXMLELEMENT* element = this; element != nullptr && element->shape != PLAIN;
       element = static_cast<RAPIDXMLELEMENT*>(element->parent)) {
    if (element->touched.load(std::memory_order_relaxed)) return;
    element->touched.store(true, std::memory_order_relaxed);
  }
}

bool RAPIDXMLELEMENT::SetName(const char* text) {
  Extra().name = OrEmpty(text);
  return true;
}

bool RAPIDXMLELEMENT::SetName(const std::string& text) {
  Extra().name = text;
  return true;
}

// --- what the load left ---------------------------------------------------------

XML::BORROWED RAPIDXMLELEMENT::LoadedTexts() const {
  switch (shape) {
    case LOADED: return After<LOADEDRECORD>()->texts;
    case TEXT: return *After<XML::BORROWED>();
    default: return {};
  }
}

RAPIDXMLELEMENT::LOADEDATTRIBUTE* RAPIDXMLELEMENT::LoadedAttributes() const {
  LOADEDRECORD* record = After<LOADEDRECORD>();
  return std::launder(reinterpret_cast<LOADEDATTRIBUTE*>(reinterpret_cast<ELEMENT**>(record + 1) + record->childCount));
}

uint32_t RAPIDXMLELEMENT::LoadedChildCount() const {
  switch (shape) {
    case LOADED: return After<LOADEDRECORD>()->childCount;
    case WRAPPER: return 1;
    default: return 0;
  }
}

XML::ELEMENT* RAPIDXMLELEMENT::LoadedChild(uint32_t index) const {
  if (shape == WRAPPER) return std::launder(After<RAPIDXMLELEMENT>());
  return reinterpret_cast<ELEMENT* const*>(After<LOADEDRECORD>() + 1)[index];
}

std::string_view RAPIDXMLELEMENT::NameView() {
  const EXTRA* made = extra.load(std::memory_order_acquire);
  return made ? std::string_view(made->name) : LoadedTexts().Name();
}

std::string_view RAPIDXMLELEMENT::ValueView() {
  const EXTRA* made = extra.load(std::memory_order_acquire);
  return made ? std::string_view(made->value) : LoadedTexts().Value();
}

// Every child of this kind of element is one too (they are all made by a
// load or by AddElement), so the search goes down without virtual calls.
XML::ELEMENT* RAPIDXMLELEMENT::SearchBelow(std::string_view wanted, int& index) {
  const uint32_t count = ChildCount();
  for (uint32_t i = index < 0 ? 0 : static_cast<uint32_t>(index); i < count; ++i) {
    auto* child = static_cast<RAPIDXMLELEMENT*>(ChildAt(i));
    if (child == nullptr) continue;
    if (SameName(child->RAPIDXMLELEMENT::NameView(), wanted)) {
      index = static_cast<int>(i);
      return child;
    }
    if (ELEMENT* found = child->RAPIDXMLELEMENT::SearchBelow(wanted, index)) return found;
  }
  return nullptr;
}

// --- lists --------------------------------------------------------------------

// One extra (one list) wins when threads race to make it; the others are
// dropped.
RAPIDXMLELEMENT::EXTRA& RAPIDXMLELEMENT::MakeExtra() {
  const XML::BORROWED texts = LoadedTexts();
  if (shape != PLAIN) MarkTouched();
  EXTRA* made = new EXTRA;
  made->name.assign(texts.Name());
  made->value.assign(texts.Value());
  EXTRA* earlier = nullptr;
  if (extra.compare_exchange_strong(earlier, made, std::memory_order_acq_rel, std::memory_order_acquire)) return *made;
  delete made;
  return *earlier;
}

uint32_t RAPIDXMLELEMENT::AttributeCount() const {
  if (const EXTRA* made = extra.load(std::memory_order_acquire))
    if (const ZVECTOR<ATTRIBUTE*>* list = made->attributeList.load(std::memory_order_acquire)) return list->GetSize();
  return LoadedAttributeCount();
}

// Handing out one of the load's objects makes nothing; the element only
// notes that its release must run their destructors.
ATTRIBUTE* RAPIDXMLELEMENT::AttributeAt(uint32_t index) {
  if (const EXTRA* made = extra.load(std::memory_order_acquire))
    if (ZVECTOR<ATTRIBUTE*>* list = made->attributeList.load(std::memory_order_acquire)) return list->FastGet(index);
  if (!attributesOut.load(std::memory_order_relaxed)) {
    MarkTouched();
    attributesOut.store(true, std::memory_order_release);
  }
  return LoadedAttributes() + index;
}

ZVECTOR<XML::ELEMENT::ATTRIBUTE*>* RAPIDXMLELEMENT::GetAttributes() {
  EXTRA& made = Extra();
  ZVECTOR<ATTRIBUTE*>* list = made.attributeList.load(std::memory_order_acquire);
  if (list != nullptr) return list;
  auto* making = new ZVECTOR<ATTRIBUTE*>;
  if (const uint32_t count = LoadedAttributeCount(); count > 0) {
    LOADEDATTRIBUTE* objects = LoadedAttributes();
    making->Resize(count);
    for (uint32_t i = 0; i < count; ++i) making->Add(objects + i);
  }
  if (made.attributeList.compare_exchange_strong(list, making, std::memory_order_acq_rel, std::memory_order_acquire))
    return making;
  delete making;  // the winner's list owns the objects
  return list;
}

uint32_t RAPIDXMLELEMENT::ChildCount() const {
  if (const EXTRA* made = extra.load(std::memory_order_acquire))
    if (made->childList != nullptr) return made->childList->GetSize();
  return LoadedChildCount();
}

XML::ELEMENT* RAPIDXMLELEMENT::ChildAt(uint32_t index) const {
  if (const EXTRA* made = extra.load(std::memory_order_acquire))
    if (made->childList != nullptr) return made->childList->FastGet(index);
  return LoadedChild(index);
}

// The load's slots belong to the document's memory: moving the children
// into their ZVECTOR only stops using them.
ZVECTOR<XML::ELEMENT*>& RAPIDXMLELEMENT::Children() {
  EXTRA& made = Extra();
  if (made.childList == nullptr) {
    auto* list = new ZVECTOR<ELEMENT*>;
    if (const uint32_t count = LoadedChildCount(); count > 0) {
      list->Resize(count);
      for (uint32_t i = 0; i < count; ++i) list->Add(LoadedChild(i));
    }
    made.childList = list;
  }
  return *made.childList;
}

// --- attributes ---------------------------------------------------------------

ATTRIBUTE* RAPIDXMLELEMENT::AddAttribute(const char* attributeName, const char* attributeValue) {
  ATTRIBUTE* attribute = new ATTRIBUTE(OrEmpty(attributeName), OrEmpty(attributeValue));
  GetAttributes()->Add(attribute);
  return attribute;
}

ATTRIBUTE* RAPIDXMLELEMENT::AddAttribute(const std::string& attributeName, const std::string& attributeValue) {
  ATTRIBUTE* attribute = new ATTRIBUTE(attributeName, attributeValue);
  GetAttributes()->Add(attribute);
  return attribute;
}

ATTRIBUTE* RAPIDXMLELEMENT::GetAttribute(const char* attributeName) {
  std::string_view value;
  const int index = FindAttribute(attributeName, value);
  return index < 0 ? nullptr : AttributeAt(static_cast<uint32_t>(index));
}

ATTRIBUTE* RAPIDXMLELEMENT::GetAttribute(int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= AttributeCount()) return nullptr;
  return AttributeAt(static_cast<uint32_t>(index));
}

int RAPIDXMLELEMENT::FindAttribute(const char* attributeName, std::string_view& found) const {
  if (attributeName == nullptr) return -1;
  const std::string_view wanted(attributeName);
  const uint32_t loaded = LoadedAttributeCount();
  if (const EXTRA* made = extra.load(std::memory_order_acquire)) {
    if (const ZVECTOR<ATTRIBUTE*>* list = made->attributeList.load(std::memory_order_acquire)) {
      for (uint32_t i = 0; i < list->GetSize(); ++i)
        if (SameName(list->FastGet(i)->NameView(), wanted)) {
          found = list->FastGet(i)->ValueView();
          return static_cast<int>(i);
        }
      return -1;
    }
  }
  if (loaded == 0) return -1;
  const LOADEDATTRIBUTE* objects = LoadedAttributes();
  for (uint32_t i = 0; i < loaded; ++i)
    if (SameName(objects[i].NameView(), wanted)) {
      found = objects[i].ValueView();
      return static_cast<int>(i);
    }
  return -1;
}

bool RAPIDXMLELEMENT::GetAttributeValue(const char* attributeName, std::string& out) {
  std::string_view text;
  if (FindAttribute(attributeName, text) < 0) return false;
  out.assign(text);
  return true;
}

bool RAPIDXMLELEMENT::GetAttributeTexts(int index, std::string_view& name, std::string_view& value) {
  if (index < 0) return false;
  const auto at = static_cast<uint32_t>(index);
  if (const EXTRA* made = extra.load(std::memory_order_acquire)) {
    if (const ZVECTOR<ATTRIBUTE*>* list = made->attributeList.load(std::memory_order_acquire)) {
      if (at >= list->GetSize()) return false;
      name = list->FastGet(at)->NameView();
      value = list->FastGet(at)->ValueView();
      return true;
    }
  }
  if (at >= LoadedAttributeCount()) return false;
  name = LoadedAttributes()[at].NameView();
  value = LoadedAttributes()[at].ValueView();
  return true;
}

int RAPIDXMLELEMENT::GetAttributeTexts(XML::BORROWED* out, int room) {
  // Until the list is made the load's objects are the attributes.
  if (const EXTRA* made = extra.load(std::memory_order_acquire))
    if (made->attributeList.load(std::memory_order_acquire) != nullptr)
      return XML::ELEMENT::GetAttributeTexts(out, room);
  const uint32_t count = LoadedAttributeCount();
  const uint32_t copied = room < 0 ? 0 : (count < static_cast<uint32_t>(room) ? count : static_cast<uint32_t>(room));
  const LOADEDATTRIBUTE* objects = LoadedAttributes();
  for (uint32_t i = 0; i < copied; ++i)  // a few: no call
    out[i] = XML::BORROWED(objects[i].NameView(), objects[i].ValueView());
  return static_cast<int>(count);
}

bool RAPIDXMLELEMENT::GetAttributeValue(const std::string& attributeName, std::string& out) {
  return GetAttributeValue(attributeName.c_str(), out);
}

std::string RAPIDXMLELEMENT::GetAttributeValue(const char* attributeName) {
  std::string_view text;
  return FindAttribute(attributeName, text) >= 0 ? std::string(text) : std::string();
}

bool RAPIDXMLELEMENT::RemoveAttribute(int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= AttributeCount()) return false;
  ZVECTOR<ATTRIBUTE*>& attributes = *GetAttributes();
  ATTRIBUTE* attribute = attributes.FastGet(static_cast<uint32_t>(index));
  attributes.DeleteIndex(static_cast<uint32_t>(index));
  delete attribute;
  return true;
}

bool RAPIDXMLELEMENT::RemoveAllAttributes() {
  if (AttributeCount() == 0) return false;
  ZVECTOR<ATTRIBUTE*>& attributes = *GetAttributes();
  for (uint32_t i = 0; i < attributes.GetSize(); ++i) delete attributes.FastGet(i);
  attributes.DeleteAll();
  return true;
}

// --- typed readers --------------------------------------------------------------

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, int& out) {
  std::string_view text;
  if (FindAttribute(attributeName, text) < 0) return false;
  out = static_cast<int>(ToInt32(text));
  return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, long& out) {
  std::string_view text;
  if (FindAttribute(attributeName, text) < 0) return false;
  out = static_cast<long>(ToInt32(text));
  return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, float& out) {
  std::string_view text;
  if (FindAttribute(attributeName, text) < 0) return false;
  out = ToFloat(text);
  return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, double& out) {
  std::string_view text;
  if (FindAttribute(attributeName, text) < 0) return false;
  out = ToDouble(text);
  return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, bool& out) {
  std::string_view text;
  if (FindAttribute(attributeName, text) < 0) return false;
  out = text == "true" || text == "yes" || text == "si";
  return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, unsigned long long& out) {
  std::string_view text;
  if (FindAttribute(attributeName, text) < 0) return false;
  out = ToUInt64(text);
  return true;
}

int RAPIDXMLELEMENT::GetAttributeInt(const char* attributeName) {
  std::string_view text;
  return FindAttribute(attributeName, text) >= 0 ? static_cast<int>(ToInt32(text)) : 0;
}

int RAPIDXMLELEMENT::GetAttributeInt(const std::string& attributeName) {
  return GetAttributeInt(attributeName.c_str());
}

bool RAPIDXMLELEMENT::GetAttributeBool(const char* attributeName) {
  std::string_view text;
  return FindAttribute(attributeName, text) >= 0 && text == "true";
}

double RAPIDXMLELEMENT::GetAttributeDouble(const char* attributeName) {
  std::string_view text;
  return FindAttribute(attributeName, text) >= 0 ? ToDouble(text) : 0.0;
}

int XML::TextToInt(std::string_view text) { return static_cast<int>(ToInt32(text)); }

// --- value and children -------------------------------------------------------

bool RAPIDXMLELEMENT::SetValue(const char* text) {
  Extra().value = OrEmpty(text);
  return true;
}

bool RAPIDXMLELEMENT::SetValue(const std::string& text) {
  Extra().value = text;
  return true;
}

XML::ELEMENT* RAPIDXMLELEMENT::Adopt(RAPIDXMLELEMENT* child) {
  child->parent = this;
  Children().Add(child);
  return child;
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement(const char* childName, const char* childValue) {
  return Adopt(new RAPIDXMLELEMENT(childName, childValue, 4));
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement(const std::string& childName, const std::string& childValue) {
  return Adopt(new RAPIDXMLELEMENT(childName, childValue, 4));
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement(const char* childName) { return Adopt(new RAPIDXMLELEMENT(childName, 4)); }

XML::ELEMENT* RAPIDXMLELEMENT::AddElement(const std::string& childName) {
  return Adopt(new RAPIDXMLELEMENT(childName, 4));
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement() { return Adopt(new RAPIDXMLELEMENT); }

XML::ELEMENT* RAPIDXMLELEMENT::GetElement(int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= ChildCount()) return nullptr;
  return ChildAt(static_cast<uint32_t>(index));
}

bool RAPIDXMLELEMENT::RemoveElement(int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= ChildCount()) return false;
  ZVECTOR<ELEMENT*>& children = Children();
  ELEMENT* child = children.FastGet(static_cast<uint32_t>(index));
  children.DeleteIndex(static_cast<uint32_t>(index));
  delete child;
  return true;
}

bool RAPIDXMLELEMENT::RemoveAllElements() {
  if (ChildCount() == 0) return false;
  ZVECTOR<ELEMENT*>& children = Children();
  for (uint32_t i = 0; i < children.GetSize(); ++i) delete children.FastGet(i);
  children.DeleteAll();
  return true;
}

bool RAPIDXMLELEMENT::SetParent(ELEMENT* element) {
  // The marks go up the tree the load made, before this element leaves it.
  if (shape != PLAIN) MarkTouched();
  parent = element;
  return true;
}

bool RAPIDXMLELEMENT::SetType(int newType) {
  type = newType;
  return true;
}
