// RAPIDXMLELEMENT: the engine element that a RAPIDXML load builds.
//
// Sections: construction; attributes; typed readers; value and children;
// copying a library node.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "JSON.h"   // the shared block pool
#include "XML.h"

namespace {

using ATTRIBUTE = XML::ELEMENT::ATTRIBUTE;

// Attribute texts convert like the C library's decimal readers: leading
// white space and a sign are accepted and the longest leading number is
// taken. A text without a number, or a number out of the type's range,
// reads 0 (nothing is thrown).
long long ToInt32(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return 0;
    return number;
}

unsigned long long ToUInt64(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return 0;
    return number;
}

double ToDouble(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE)
        return 0.0;
    return number;
}

float ToFloat(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float number = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE)
        return 0.0f;
    return number;
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// Makes room for `extra` more entries in one step (the list's own growth is
// ten at a time).
template <class T>
void Reserve(ZVECTOR<T>& list, uint32_t extra)
{
    const uint32_t needed = list.GetSize() + extra;
    if (needed > list.GetCapacity())
        list.Resize(needed);
}

}  // namespace

// --- construction -------------------------------------------------------------

void* RAPIDXMLELEMENT::operator new(std::size_t size)
{
    return std::json::detail::PoolAllocate(size);
}

void RAPIDXMLELEMENT::operator delete(void* block, std::size_t size) noexcept
{
    std::json::detail::PoolRelease(block, size);
}

void* ATTRIBUTE::operator new(std::size_t size)
{
    return std::json::detail::PoolAllocate(size);
}

void ATTRIBUTE::operator delete(void* block, std::size_t size) noexcept
{
    std::json::detail::PoolRelease(block, size);
}

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const std::string& name, int type)
{
    this->name = name;
    this->type = type;
}

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const char* name, int type)
{
    this->name = OrEmpty(name);
    this->type = type;
}

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const std::string& name, const std::string& value, int type)
{
    this->name = name;
    this->value = value;
    this->type = type;
}

RAPIDXMLELEMENT::RAPIDXMLELEMENT(const char* name, const char* value, int type)
{
    this->name = OrEmpty(name);
    this->value = OrEmpty(value);
    this->type = type;
}

RAPIDXMLELEMENT::~RAPIDXMLELEMENT()
{
    for (uint32_t i = 0; i < attributes.GetSize(); ++i)
        delete attributes.FastGet(i);
    for (uint32_t i = 0; i < children.GetSize(); ++i)
        delete children.FastGet(i);
}

bool RAPIDXMLELEMENT::SetName(const char* text)
{
    name = OrEmpty(text);
    return true;
}

bool RAPIDXMLELEMENT::SetName(const std::string& text)
{
    name = text;
    return true;
}

// --- attributes ---------------------------------------------------------------

ATTRIBUTE* RAPIDXMLELEMENT::AddAttribute(const char* attributeName, const char* attributeValue)
{
    ATTRIBUTE* attribute = new ATTRIBUTE(OrEmpty(attributeName), OrEmpty(attributeValue));
    attributes.Add(attribute);
    return attribute;
}

ATTRIBUTE* RAPIDXMLELEMENT::AddAttribute(const std::string& attributeName, const std::string& attributeValue)
{
    ATTRIBUTE* attribute = new ATTRIBUTE(attributeName, attributeValue);
    attributes.Add(attribute);
    return attribute;
}

ATTRIBUTE* RAPIDXMLELEMENT::GetAttribute(const char* attributeName)
{
    if (attributeName == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < attributes.GetSize(); ++i)
    {
        ATTRIBUTE* attribute = attributes.FastGet(i);
        if (attribute->GetName() == attributeName)
            return attribute;
    }
    return nullptr;
}

ATTRIBUTE* RAPIDXMLELEMENT::GetAttribute(int index)
{
    return index < 0 ? nullptr : attributes.Get(static_cast<uint32_t>(index));
}

const std::string* RAPIDXMLELEMENT::FindValue(const char* attributeName) const
{
    if (attributeName == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < attributes.GetSize(); ++i)
    {
        ATTRIBUTE* attribute = attributes.FastGet(i);
        if (attribute->GetName() == attributeName)
            return &attribute->GetValue();
    }
    return nullptr;
}

bool RAPIDXMLELEMENT::GetAttributeValue(const char* attributeName, std::string& out)
{
    const std::string* text = FindValue(attributeName);
    if (text == nullptr)
        return false;
    out = *text;
    return true;
}

bool RAPIDXMLELEMENT::GetAttributeValue(const std::string& attributeName, std::string& out)
{
    return GetAttributeValue(attributeName.c_str(), out);
}

std::string RAPIDXMLELEMENT::GetAttributeValue(const char* attributeName)
{
    const std::string* text = FindValue(attributeName);
    return text ? *text : std::string();
}

bool RAPIDXMLELEMENT::RemoveAttribute(int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= attributes.GetSize())
        return false;
    ATTRIBUTE* attribute = attributes.FastGet(static_cast<uint32_t>(index));
    attributes.DeleteIndex(static_cast<uint32_t>(index));
    delete attribute;
    return true;
}

bool RAPIDXMLELEMENT::RemoveAllAttributes()
{
    if (attributes.IsEmpty())
        return false;
    for (uint32_t i = 0; i < attributes.GetSize(); ++i)
        delete attributes.FastGet(i);
    attributes.DeleteAll();
    return true;
}

// --- typed readers --------------------------------------------------------------

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, int& out)
{
    const std::string* text = FindValue(attributeName);
    if (text == nullptr)
        return false;
    out = static_cast<int>(ToInt32(*text));
    return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, long& out)
{
    const std::string* text = FindValue(attributeName);
    if (text == nullptr)
        return false;
    out = static_cast<long>(ToInt32(*text));
    return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, float& out)
{
    const std::string* text = FindValue(attributeName);
    if (text == nullptr)
        return false;
    out = ToFloat(*text);
    return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, double& out)
{
    const std::string* text = FindValue(attributeName);
    if (text == nullptr)
        return false;
    out = ToDouble(*text);
    return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, bool& out)
{
    const std::string* text = FindValue(attributeName);
    if (text == nullptr)
        return false;
    out = *text == "true" || *text == "yes" || *text == "si";
    return true;
}

bool RAPIDXMLELEMENT::ReadAttribute(const char* attributeName, unsigned long long& out)
{
    const std::string* text = FindValue(attributeName);
    if (text == nullptr)
        return false;
    out = ToUInt64(*text);
    return true;
}

int RAPIDXMLELEMENT::GetAttributeInt(const char* attributeName)
{
    const std::string* text = FindValue(attributeName);
    return text ? static_cast<int>(ToInt32(*text)) : 0;
}

int RAPIDXMLELEMENT::GetAttributeInt(const std::string& attributeName)
{
    return GetAttributeInt(attributeName.c_str());
}

bool RAPIDXMLELEMENT::GetAttributeBool(const char* attributeName)
{
    const std::string* text = FindValue(attributeName);
    return text != nullptr && *text == "true";
}

double RAPIDXMLELEMENT::GetAttributeDouble(const char* attributeName)
{
    const std::string* text = FindValue(attributeName);
    return text ? ToDouble(*text) : 0.0;
}

// --- value and children -------------------------------------------------------

bool RAPIDXMLELEMENT::SetValue(const char* text)
{
    value = OrEmpty(text);
    return true;
}

bool RAPIDXMLELEMENT::SetValue(const std::string& text)
{
    value = text;
    return true;
}

XML::ELEMENT* RAPIDXMLELEMENT::Adopt(RAPIDXMLELEMENT* child)
{
    child->parent = this;
    children.Add(child);
    return child;
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement(const char* childName, const char* childValue)
{
    return Adopt(new RAPIDXMLELEMENT(childName, childValue, 4));
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement(const std::string& childName, const std::string& childValue)
{
    return Adopt(new RAPIDXMLELEMENT(childName, childValue, 4));
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement(const char* childName)
{
    return Adopt(new RAPIDXMLELEMENT(childName, 4));
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement(const std::string& childName)
{
    return Adopt(new RAPIDXMLELEMENT(childName, 4));
}

XML::ELEMENT* RAPIDXMLELEMENT::AddElement()
{
    return Adopt(new RAPIDXMLELEMENT);
}

XML::ELEMENT* RAPIDXMLELEMENT::GetElement(int index)
{
    return index < 0 ? nullptr : children.Get(static_cast<uint32_t>(index));
}

bool RAPIDXMLELEMENT::RemoveElement(int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= children.GetSize())
        return false;
    ELEMENT* child = children.FastGet(static_cast<uint32_t>(index));
    children.DeleteIndex(static_cast<uint32_t>(index));
    delete child;
    return true;
}

bool RAPIDXMLELEMENT::RemoveAllElements()
{
    if (children.IsEmpty())
        return false;
    for (uint32_t i = 0; i < children.GetSize(); ++i)
        delete children.FastGet(i);
    children.DeleteAll();
    return true;
}

bool RAPIDXMLELEMENT::SetParent(ELEMENT* element)
{
    parent = element;
    return true;
}

bool RAPIDXMLELEMENT::SetType(int newType)
{
    type = newType;
    return true;
}

// --- copying a library node -----------------------------------------------------

// The document node and elements give their name, value and attributes, and
// one type-0 child per child node; a text node gives one unnamed type-3 leaf
// holding the text; other kinds (CDATA) leave the element empty. Recursion
// depth is the text's element nesting, which the document bounds before
// parsing.
void RAPIDXMLELEMENT::CopyFrom(const rapidxml::xml_node<char>* node)
{
    switch (node->type())
    {
    case rapidxml::node_document:
    case rapidxml::node_element:
    {
        name.assign(node->name(), node->name_size());
        value.assign(node->value(), node->value_size());

        uint32_t count = 0;
        for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
            ++count;
        if (count > 0)
        {
            Reserve(attributes, count);
            for (auto* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
            {
                ATTRIBUTE* attribute = new ATTRIBUTE;
                attribute->name.assign(a->name(), a->name_size());
                attribute->value.assign(a->value(), a->value_size());
                attributes.Add(attribute);
            }
        }

        count = 0;
        for (auto* c = node->first_node(); c != nullptr; c = c->next_sibling())
            ++count;
        if (count > 0)
        {
            Reserve(children, count);
            for (auto* c = node->first_node(); c != nullptr; c = c->next_sibling())
            {
                RAPIDXMLELEMENT* child = new RAPIDXMLELEMENT;
                Adopt(child);
                child->CopyFrom(c);
            }
        }
        break;
    }
    case rapidxml::node_data:
    {
        RAPIDXMLELEMENT* text = new RAPIDXMLELEMENT;
        text->value.assign(node->value(), node->value_size());
        text->type = 3;
        Reserve(children, 1);
        Adopt(text);
        break;
    }
    default:
        break;
    }
}
