// RAPIDXMLELEMENT: the engine element that a RAPIDXML load builds.
//
// Sections: construction; lists; attributes; typed readers; value and
// children.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "JSON.h"  // the shared block pool
#include "XML.h"

namespace {

using ATTRIBUTE = XML::ELEMENT::ATTRIBUTE;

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

void* ATTRIBUTE::operator new(std::size_t size) { return std::json::detail::PoolAllocate(size); }

void ATTRIBUTE::operator delete(void* block, std::size_t size) noexcept { std::json::detail::PoolRelease(block, size); }

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const std::string& name, int type) : ELEMENT(name, {}, type) {}

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const char* name, int type) : ELEMENT(OrEmpty(name), {}, type) {}

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const std::string& name, const std::string& value, int type)
    : ELEMENT(name, value, type) {}

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const char* name, const char* value, int type)
    : ELEMENT(OrEmpty(name), OrEmpty(value), type) {}

RAPIDXMLELEMENT::~RAPIDXMLELEMENT() {
  // The list owns the attribute objects once it exists; before, the
  // array of objects does. Borrowed texts and slots lie in the document's
  // memory.
  ATTRIBUTE** objects = attributeObjects.load(std::memory_order_acquire);
  if (ZVECTOR<ATTRIBUTE*>* list = attributeList.load(std::memory_order_acquire)) {
    for (uint32_t i = 0; i < list->GetSize(); ++i) delete list->FastGet(i);
    delete list;
  } else if (objects != nullptr) {
    for (uint32_t i = 0; i < attributeCount; ++i) delete objects[i];
  }
  if (objects != nullptr) std::json::detail::PoolRelease(objects, attributeCount * sizeof(ATTRIBUTE*));

  const uint32_t children = ChildCount();
  for (uint32_t i = 0; i < children; ++i) delete ChildAt(i);
  delete childList;
}

bool RAPIDXMLELEMENT::SetName(const char* text) {
  texts.Name() = OrEmpty(text);
  return true;
}

bool RAPIDXMLELEMENT::SetName(const std::string& text) {
  texts.Name() = text;
  return true;
}

// --- lists --------------------------------------------------------------------

// One set of objects (and one list) wins when threads race to make them;
// the others are dropped.
ATTRIBUTE** RAPIDXMLELEMENT::AttributeObjects() {
  ATTRIBUTE** objects = attributeObjects.load(std::memory_order_acquire);
  if (objects != nullptr || attributeCount == 0) return objects;
  auto** made = static_cast<ATTRIBUTE**>(std::json::detail::PoolAllocate(attributeCount * sizeof(ATTRIBUTE*)));
  for (uint32_t i = 0; i < attributeCount; ++i) made[i] = new ATTRIBUTE(attributeTexts[i]);
  if (attributeObjects.compare_exchange_strong(objects, made, std::memory_order_acq_rel, std::memory_order_acquire))
    return made;
  for (uint32_t i = 0; i < attributeCount; ++i) delete made[i];
  std::json::detail::PoolRelease(made, attributeCount * sizeof(ATTRIBUTE*));
  return objects;
}

ZVECTOR<XML::ELEMENT::ATTRIBUTE*>* RAPIDXMLELEMENT::GetAttributes() {
  ZVECTOR<ATTRIBUTE*>* list = attributeList.load(std::memory_order_acquire);
  if (list != nullptr) return list;
  auto* made = new ZVECTOR<ATTRIBUTE*>;
  if (attributeCount > 0) {
    ATTRIBUTE** objects = AttributeObjects();
    made->Resize(attributeCount);
    for (uint32_t i = 0; i < attributeCount; ++i) made->Add(objects[i]);
  }
  if (attributeList.compare_exchange_strong(list, made, std::memory_order_acq_rel, std::memory_order_acquire))
    return made;
  delete made;  // the objects belong to the winner
  return list;
}

// Slots laid out by a load belong to the document's memory: moving the
// children into their ZVECTOR only stops using them.
ZVECTOR<XML::ELEMENT*>& RAPIDXMLELEMENT::Children() {
  if (childList == nullptr) {
    childList = new ZVECTOR<ELEMENT*>;
    if (childCount > 0) {
      childList->Resize(childCount);
      for (uint32_t i = 0; i < childCount; ++i) childList->Add(childSlots[i]);
    }
    childSlots = nullptr;
    childCount = 0;
  }
  return *childList;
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
  if (const ZVECTOR<ATTRIBUTE*>* list = attributeList.load(std::memory_order_acquire)) {
    for (uint32_t i = 0; i < list->GetSize(); ++i)
      if (list->FastGet(i)->texts.NameView() == wanted) {
        found = list->FastGet(i)->texts.ValueView();
        return static_cast<int>(i);
      }
    return -1;
  }
  // Objects, once made, hold the texts: a caller may have changed them.
  if (ATTRIBUTE* const* objects = attributeObjects.load(std::memory_order_acquire)) {
    for (uint32_t i = 0; i < attributeCount; ++i)
      if (objects[i]->texts.NameView() == wanted) {
        found = objects[i]->texts.ValueView();
        return static_cast<int>(i);
      }
    return -1;
  }
  for (uint32_t i = 0; i < attributeCount; ++i)
    if (attributeTexts[i].name == wanted) {
      found = attributeTexts[i].value;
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

// --- value and children -------------------------------------------------------

bool RAPIDXMLELEMENT::SetValue(const char* text) {
  texts.Value() = OrEmpty(text);
  return true;
}

bool RAPIDXMLELEMENT::SetValue(const std::string& text) {
  texts.Value() = text;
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
  parent = element;
  return true;
}

bool RAPIDXMLELEMENT::SetType(int newType) {
  type = newType;
  return true;
}
