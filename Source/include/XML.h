// XML: the engine's XML documents, elements and attributes.
//
// The interface (XML, XML::ELEMENT, XML::ELEMENT::ATTRIBUTE) is abstract; its
// one implementation (RAPIDXML, RAPIDXMLELEMENT) parses a copy of the text
// with RapidXML and copies the result into a tree of engine elements, so no
// library node outlives the load. Everything is UTF-8 text; typed readers
// convert attribute texts on request.
//
// Tree shape built by a load:
//   - an element keeps its name, its attributes in document order and, as its
//     value, the text of its first text node (entity references stay as
//     written);
//   - every child node becomes a type-0 child element; a text node's child
//     holds one unnamed type-3 element whose value is the text; a CDATA
//     section's child stays empty; comments, declarations, processing
//     instructions and the document type leave nothing.
//
// XML::Load lets rapidxml::parse_error reach the caller: every caller wraps
// it in try/catch (rapidxml::parse_error&) and reports e.what().
//
// Two spellings exist for several operations (GetValue/GetText,
// GetAttribute(index)/GetAttributeAt, ReadAttribute/GetAttributeInt(name,
// out), ...). Mind the truth readers: GetAttributeBool(name) and AsBool(name)
// accept exactly "true"; ReadAttribute(name, bool&) and
// GetAttributeBool(name, out) accept "true", "yes" and "si".
//
// Sections: ATTRIBUTE; ELEMENT; XML; RAPIDXMLELEMENT; RAPIDXML.
#pragma once

#include <cstdint>
#include <string>

#include "ZVECTOR.h"
#include "rapidxml.hpp"

class RAPIDXMLELEMENT;

class XML
{
public:
    class ELEMENT
    {
    public:
        // --- ATTRIBUTE --------------------------------------------------------

        class ATTRIBUTE
        {
        public:
            ATTRIBUTE() = default;
            explicit ATTRIBUTE(const std::string& name) : name(name) {}
            explicit ATTRIBUTE(const char* name) : name(name ? name : "") {}
            ATTRIBUTE(const std::string& name, const std::string& value) : name(name), value(value) {}
            ATTRIBUTE(const char* name, const char* value) : name(name ? name : ""), value(value ? value : "") {}
            virtual ~ATTRIBUTE() = default;

            virtual std::string& GetName() { return name; }
            virtual bool SetName(const char* text);
            virtual bool SetName(const std::string& text);
            virtual std::string& GetValue() { return value; }
            virtual bool SetValue(const char* text);
            virtual bool SetValue(const std::string& text);
            virtual bool Clear();

            // Attributes come from the reader's block pool (see RAPIDXML).
            static void* operator new(std::size_t size);
            static void operator delete(void* block, std::size_t size) noexcept;

        protected:
            friend class ::RAPIDXMLELEMENT;
            std::string name;
            std::string value;
        };

        // --- ELEMENT ----------------------------------------------------------

        ELEMENT() = default;
        // Releases the two lists and the texts only; the implementation's
        // destructor deletes the attributes and children first.
        virtual ~ELEMENT() = default;
        ELEMENT(const ELEMENT&) = delete;
        ELEMENT& operator=(const ELEMENT&) = delete;

        virtual std::string& GetName() = 0;
        virtual bool SetName(const char* name) = 0;
        virtual bool SetName(const std::string& name) = 0;
        // The new attribute, appended to the attributes.
        virtual ATTRIBUTE* AddAttribute(const char* name, const char* value) = 0;
        virtual ATTRIBUTE* AddAttribute(const std::string& name, const std::string& value) = 0;
        virtual ZVECTOR<ATTRIBUTE*>* GetAttributes() = 0;
        virtual int GetNumberOfAttributes() = 0;
        // The first attribute of the name, or null.
        virtual ATTRIBUTE* GetAttribute(const char* name) = 0;
        // The attribute at the index, or null outside the list.
        virtual ATTRIBUTE* GetAttribute(int index) = 0;
        // True and the value in `out`; false (out unchanged) when absent.
        virtual bool GetAttributeValue(const char* name, std::string& out) = 0;
        virtual bool GetAttributeValue(const std::string& name, std::string& out) = 0;
        // The value; empty when absent.
        virtual std::string GetAttributeValue(const char* name) = 0;
        // Typed readers: true after storing the converted value; false, with
        // `out` unchanged, when the attribute is absent. A text that holds no
        // number at its start, or one out of the type's range, reads 0.
        virtual bool ReadAttribute(const char* name, int& out) = 0;
        virtual bool ReadAttribute(const char* name, long& out) = 0;   // 32-bit range
        virtual bool ReadAttribute(const char* name, float& out) = 0;
        virtual bool ReadAttribute(const char* name, double& out) = 0;
        // "true", "yes" and "si" (exactly) are true; any other text false.
        virtual bool ReadAttribute(const char* name, bool& out) = 0;
        virtual bool ReadAttribute(const char* name, unsigned long long& out) = 0;
        // 0 when absent.
        virtual int GetAttributeInt(const char* name) = 0;
        virtual int GetAttributeInt(const std::string& name) = 0;
        // True only for exactly "true"; false when absent.
        virtual bool GetAttributeBool(const char* name) = 0;
        // 0 when absent.
        virtual double GetAttributeDouble(const char* name) = 0;
        // False when there is none at the index; else deletes it (later ones
        // move down).
        virtual bool RemoveAttribute(int index) = 0;
        // False when there are none; else deletes them all.
        virtual bool RemoveAllAttributes() = 0;
        virtual std::string& GetValue() = 0;
        virtual bool SetValue(const char* value) = 0;
        virtual bool SetValue(const std::string& value) = 0;
        // New children of type 4 (with a name) or type 0 (without arguments),
        // appended; their parent is this element.
        virtual ELEMENT* AddElement(const char* name, const char* value) = 0;
        virtual ELEMENT* AddElement(const std::string& name, const std::string& value) = 0;
        virtual ELEMENT* AddElement(const char* name) = 0;
        virtual ELEMENT* AddElement(const std::string& name) = 0;
        virtual ELEMENT* AddElement() = 0;
        virtual int GetNumberOfElements() = 0;
        // The child at the index, or null outside the list.
        virtual ELEMENT* GetElement(int index) = 0;
        virtual bool RemoveElement(int index) = 0;
        virtual bool RemoveAllElements() = 0;
        virtual ELEMENT* GetParent() = 0;
        virtual bool SetParent(ELEMENT* parent) = 0;
        virtual int GetType() = 0;
        virtual bool SetType(int type) = 0;

        // Second spellings of the operations above.
        std::string& GetText() { return GetValue(); }
        ATTRIBUTE* GetAttributeAt(int index) { return GetAttribute(index); }
        ATTRIBUTE* FindAttribute(const char* name) { return GetAttribute(name); }
        std::string GetAttributeString(const char* name) { return GetAttributeValue(name); }
        bool GetAttributeInt(const char* name, int& out) { return ReadAttribute(name, out); }
        bool GetAttributeInt(const char* name, long& out) { return ReadAttribute(name, out); }
        bool GetAttributeFloat(const char* name, float& out) { return ReadAttribute(name, out); }
        bool GetAttributeDouble(const char* name, double& out) { return ReadAttribute(name, out); }
        bool GetAttributeUInt64(const char* name, unsigned long long& out) { return ReadAttribute(name, out); }
        bool GetAttributeUInt64(const char* name, unsigned long& out);
        bool ReadAttribute(const char* name, unsigned long& out);   // unsigned 64-bit here
        bool GetAttributeBool(const char* name, bool& out) { return ReadAttribute(name, out); }
        bool GetAttributeBool(const char* name, unsigned char& out);
        int AsInt(const char* name) { return GetAttributeInt(name); }
        double AsDouble(const char* name) { return GetAttributeDouble(name); }
        bool AsBool(const char* name) { return GetAttributeBool(name); }

    protected:
        int32_t type = 0;
        ELEMENT* parent = nullptr;
        std::string name;
        ZVECTOR<ATTRIBUTE*> attributes;
        std::string value;
        ZVECTOR<ELEMENT*> children;
    };

    // --- XML ------------------------------------------------------------------

    XML() = default;
    virtual ~XML() = default;
    XML(const XML&) = delete;
    XML& operator=(const XML&) = delete;

    // Parses the text and answers the root element; null for a null text or
    // one without any top-level node. Throws rapidxml::parse_error.
    virtual ELEMENT* Load(const char* text) = 0;
    virtual ELEMENT* GetRoot() { return root; }
    // False for null; otherwise makes the element the root.
    virtual bool SetRoot(ELEMENT* element);
    // The first direct child of the parent (the root when null) of the name.
    virtual ELEMENT* FindElement(const char* name, ELEMENT* parent);
    // Finds the parent by name (depth-first from the root, index 0), then the
    // name under it from `index`.
    virtual ELEMENT* FindElement(const char* name, int& index, const char* parentName);
    virtual ELEMENT* FindElement(const char* name, int& index, const std::string& parentName);
    // Depth-first search under the parent (the root when null), trying the
    // children from `index` on at every level; a match stores its position
    // within its own parent in `index`.
    virtual ELEMENT* FindElement(const char* name, int& index, ELEMENT* parent);
    virtual ELEMENT* FindElement(const std::string& name, int& index, ELEMENT* parent);
    // False for a null element or one without attributes or without that
    // attribute; otherwise the value of its first attribute of the name.
    virtual bool GetAttributeValue(ELEMENT* element, const char* name, std::string& out);
    virtual bool GetAttributeValue(ELEMENT* element, const std::string& name, std::string& out);
    // Releases the parser's document; the root becomes null.
    virtual bool Clear() = 0;

    ELEMENT* Load(const std::string& text) { return Load(text.c_str()); }
    // A null parent would match both pointer forms above.
    ELEMENT* FindElement(const char* name, int& index, std::nullptr_t)
    {
        return FindElement(name, index, static_cast<ELEMENT*>(nullptr));
    }
    ELEMENT* FindElementFrom(const char* name, int& index, ELEMENT* parent) { return FindElement(name, index, parent); }
    ELEMENT* FindElementFrom(const std::string& name, int& index, ELEMENT* parent)
    {
        return FindElement(name, index, parent);
    }

protected:
    ELEMENT* root = nullptr;
};

// --- RAPIDXMLELEMENT ----------------------------------------------------------

class RAPIDXMLELEMENT : public XML::ELEMENT
{
public:
    RAPIDXMLELEMENT() = default;
    RAPIDXMLELEMENT(const std::string& name, int type);
    RAPIDXMLELEMENT(const char* name, int type);
    RAPIDXMLELEMENT(const std::string& name, const std::string& value, int type);
    RAPIDXMLELEMENT(const char* name, const char* value, int type);
    // Deletes every attribute and every child (recursively).
    ~RAPIDXMLELEMENT() override;
    RAPIDXMLELEMENT(const RAPIDXMLELEMENT&) = delete;
    RAPIDXMLELEMENT& operator=(const RAPIDXMLELEMENT&) = delete;

    // Elements come from the reader's block pool (see RAPIDXML).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    using XML::ELEMENT::GetAttributeBool;
    using XML::ELEMENT::GetAttributeDouble;
    using XML::ELEMENT::GetAttributeInt;
    using XML::ELEMENT::ReadAttribute;

    std::string& GetName() override { return name; }
    bool SetName(const char* text) override;
    bool SetName(const std::string& text) override;
    ATTRIBUTE* AddAttribute(const char* name, const char* value) override;
    ATTRIBUTE* AddAttribute(const std::string& name, const std::string& value) override;
    ZVECTOR<ATTRIBUTE*>* GetAttributes() override { return &attributes; }
    int GetNumberOfAttributes() override { return static_cast<int>(attributes.GetSize()); }
    ATTRIBUTE* GetAttribute(const char* name) override;
    ATTRIBUTE* GetAttribute(int index) override;
    bool GetAttributeValue(const char* name, std::string& out) override;
    bool GetAttributeValue(const std::string& name, std::string& out) override;
    std::string GetAttributeValue(const char* name) override;
    bool ReadAttribute(const char* name, int& out) override;
    bool ReadAttribute(const char* name, long& out) override;
    bool ReadAttribute(const char* name, float& out) override;
    bool ReadAttribute(const char* name, double& out) override;
    bool ReadAttribute(const char* name, bool& out) override;
    bool ReadAttribute(const char* name, unsigned long long& out) override;
    int GetAttributeInt(const char* name) override;
    int GetAttributeInt(const std::string& name) override;
    bool GetAttributeBool(const char* name) override;
    double GetAttributeDouble(const char* name) override;
    bool RemoveAttribute(int index) override;
    bool RemoveAllAttributes() override;
    std::string& GetValue() override { return value; }
    bool SetValue(const char* text) override;
    bool SetValue(const std::string& text) override;
    ELEMENT* AddElement(const char* name, const char* value) override;
    ELEMENT* AddElement(const std::string& name, const std::string& value) override;
    ELEMENT* AddElement(const char* name) override;
    ELEMENT* AddElement(const std::string& name) override;
    ELEMENT* AddElement() override;
    int GetNumberOfElements() override { return static_cast<int>(children.GetSize()); }
    ELEMENT* GetElement(int index) override;
    bool RemoveElement(int index) override;
    bool RemoveAllElements() override;
    ELEMENT* GetParent() override { return parent; }
    bool SetParent(ELEMENT* element) override;
    int GetType() override { return type; }
    bool SetType(int newType) override;

private:
    friend class RAPIDXML;
    ELEMENT* Adopt(RAPIDXMLELEMENT* child);
    // Copies a library node (and its subtree) into this element.
    void CopyFrom(const rapidxml::xml_node<char>* node);
    const std::string* FindValue(const char* name) const;
};

// --- RAPIDXML -----------------------------------------------------------------

// Loads reuse per-thread buffers: the copy of the text and RapidXML's
// document with its node pool, whose nodes are released as soon as they are
// copied. Elements and attributes come from small-block free lists that
// freed trees refill, so a page loaded again reuses warm memory.
class RAPIDXML : public XML
{
public:
    RAPIDXML();
    ~RAPIDXML() override;

    using XML::Load;
    // Copies the text, parses the copy with RapidXML (non-destructive: no
    // terminators written, no references translated) and copies the result
    // into the document element. A second load appends its top-level
    // elements after the first load's and answers the old root.
    ELEMENT* Load(const char* text) override;
    // Forgets the root; the elements stay until the document is destroyed.
    bool Clear() override;

private:
    RAPIDXMLELEMENT documentElement;
};
