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
// A document keeps its copy of the text for its whole life, and a load
// leaves names and values where they lie in it: an element's name and value
// are read there (GetName and GetValue hand out a TEXT that views them) and
// become strings of the element's own only when it is changed. A load
// lays out an object of 32 bytes for each attribute, which views its name
// and value in the copy the same way until it is changed. Reading anything,
// attributes' objects included, makes nothing. A loaded element takes 32
// bytes plus what it holds (see RAPIDXMLELEMENT).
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
// Sections: BORROWED; ATTRIBUTE; ELEMENT; XML; RAPIDXMLELEMENT; RAPIDXML.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "ZVECTOR.h"
#include "rapidxml.hpp"

class RAPIDXML;
class RAPIDXMLELEMENT;

class XML {
 public:
  // --- BORROWED -------------------------------------------------------------

  // A name and a value that a load leaves where they lie: two views into
  // its copy of the text, which the document keeps as long as it lives (a
  // load takes at most RAPIDXML::MAX_TEXT_BYTES, so sizes fit 32 bits).
  struct BORROWED {
    const char* name = "";
    const char* value = "";
    uint32_t nameSize = 0;
    uint32_t valueSize = 0;

    BORROWED() = default;
    BORROWED(std::string_view name, std::string_view value)
        : name(name.data()),
          value(value.data()),
          nameSize(static_cast<uint32_t>(name.size())),
          valueSize(static_cast<uint32_t>(value.size())) {}
    std::string_view Name() const { return {name, nameSize}; }
    std::string_view Value() const { return {value, valueSize}; }
  };

  // --- TEXTOF ---------------------------------------------------------------

  // An element's or an attribute's name or value as GetName, GetValue and
  // GetText hand it out. Reading it makes nothing: loaded texts are read
  // where they lie in their document. Assigning or appending to it writes
  // the owner (SetName, SetValue). Reads as a std::string_view; converts to
  // a std::string, compares and concatenates like one. It reads what the
  // owner holds at the time, for as long as the owner lives; a view taken
  // from it lasts until the owner's text changes.
  template <class OWNER>
  class TEXTOF {
   public:
    TEXTOF(const TEXTOF&) = default;
    std::string_view View() const { return isName ? owner->NameView() : owner->ValueView(); }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(View()); }
    std::string str() const { return std::string(View()); }
    const char* data() const { return View().data(); }
    std::size_t size() const { return View().size(); }
    std::size_t length() const { return View().size(); }
    bool empty() const { return View().empty(); }
    char operator[](std::size_t i) const { return View()[i]; }
    std::size_t find(std::string_view what, std::size_t from = 0) const { return View().find(what, from); }

    // Writing: the text is copied before the owner changes, so it may be
    // the owner's own.
    TEXTOF& operator=(std::string_view text) { return Write(std::string(text)); }
    TEXTOF& operator=(const char* text) { return Write(text ? std::string(text) : std::string()); }
    TEXTOF& operator=(const std::string& text) { return Write(std::string(text)); }
    TEXTOF& operator=(const TEXTOF& other) { return Write(other.str()); }
    TEXTOF& operator+=(std::string_view more) { return Write(str().append(more)); }

    friend bool operator==(const TEXTOF& a, const TEXTOF& b) { return a.View() == b.View(); }
    friend bool operator==(const TEXTOF& a, std::string_view b) { return a.View() == b; }
    friend bool operator<(const TEXTOF& a, std::string_view b) { return a.View() < b; }
    friend std::string operator+(const TEXTOF& a, const TEXTOF& b) { return a.str().append(b.View()); }
    friend std::string operator+(const TEXTOF& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(const TEXTOF& a, const char* b) { return a.str().append(b); }
    friend std::string operator+(const std::string& a, const TEXTOF& b) { return std::string(a).append(b.View()); }
    friend std::string operator+(const char* a, const TEXTOF& b) { return std::string(a).append(b.View()); }
    friend std::ostream& operator<<(std::ostream& out, const TEXTOF& text) { return out << text.View(); }

   private:
    friend OWNER;
    TEXTOF(OWNER* owner, bool isName) : owner(owner), isName(isName) {}
    TEXTOF& Write(const std::string& text) {
      if (isName)
        owner->SetName(text);
      else
        owner->SetValue(text);
      return *this;
    }

    OWNER* owner;
    bool isName;
  };

  class ELEMENT {
   public:
    // --- ATTRIBUTE --------------------------------------------------------

    // A name and a value. A loaded attribute views both where its load left
    // them; a text given to it (a setter, a constructor) is kept in a block
    // of its own, so reading costs nothing and only a change makes memory.
    class ATTRIBUTE {
     public:
      using TEXT = TEXTOF<ATTRIBUTE>;

      ATTRIBUTE() = default;
      explicit ATTRIBUTE(const std::string& name) { Keep(name, this->name, nameSize); }
      explicit ATTRIBUTE(const char* name) { Keep(name ? name : "", this->name, nameSize); }
      ATTRIBUTE(const std::string& name, const std::string& value) {
        Keep(name, this->name, nameSize);
        Keep(value, this->value, valueSize);
      }
      ATTRIBUTE(const char* name, const char* value) {
        Keep(name ? name : "", this->name, nameSize);
        Keep(value ? value : "", this->value, valueSize);
      }
      virtual ~ATTRIBUTE();
      ATTRIBUTE(const ATTRIBUTE&) = delete;
      ATTRIBUTE& operator=(const ATTRIBUTE&) = delete;

      // The name and the value, read where they lie (see TEXTOF).
      TEXT GetName() { return TEXT(this, true); }
      virtual bool SetName(const char* text);
      virtual bool SetName(const std::string& text);
      TEXT GetValue() { return TEXT(this, false); }
      virtual bool SetValue(const char* text);
      virtual bool SetValue(const std::string& text);
      virtual bool Clear();

      // Attributes come from the shared block pool.
      static void* operator new(std::size_t size);
      static void operator delete(void* block, std::size_t size) noexcept;

     protected:
      friend class ::RAPIDXMLELEMENT;
      friend class TEXTOF<ATTRIBUTE>;
      // A loaded attribute: it views its texts in the document.
      explicit ATTRIBUTE(const BORROWED& loaded)
          : name(loaded.name), value(loaded.value), nameSize(loaded.nameSize), valueSize(loaded.valueSize) {}
      std::string_view NameView() const { return View(name, nameSize); }
      std::string_view ValueView() const { return View(value, valueSize); }

     private:
      // A text of the attribute's own lies in a pool block after its length,
      // and its size field reads OWN; any other size is a view's.
      static constexpr uint32_t OWN = UINT32_MAX;
      static std::string_view View(const char* text, uint32_t size) {
        if (size != OWN) return {text, size};
        return {text + sizeof(std::size_t), *reinterpret_cast<const std::size_t*>(text)};
      }
      // Replaces the text at (where, size) with a copy of `text`, which may
      // view the one replaced.
      static void Keep(std::string_view text, const char*& where, uint32_t& size);
      static void Drop(const char*& where, uint32_t& size) noexcept;

      // 32 bytes with the vtable: a load lays them out by the thousand.
      const char* name = "";
      const char* value = "";
      uint32_t nameSize = 0;
      uint32_t valueSize = 0;
    };

    // --- ELEMENT ----------------------------------------------------------

    using TEXT = TEXTOF<ELEMENT>;

    ELEMENT() = default;
    // Releases the texts only; the implementation's destructor deletes
    // the attributes and children and releases their lists first.
    virtual ~ELEMENT() = default;
    ELEMENT(const ELEMENT&) = delete;
    ELEMENT& operator=(const ELEMENT&) = delete;

    // The name, read where it lies (see TEXT).
    TEXT GetName() { return TEXT(this, true); }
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
    // The name and value of the attribute at the index, read where they lie
    // without making its object, so a reader can take every attribute in
    // one pass; false (both unchanged) outside the list. Valid until the
    // element or the attribute changes.
    virtual bool GetAttributeTexts(int index, std::string_view& name, std::string_view& value);
    // The same for the first attributes at once, as many as `room` holds;
    // answers how many attributes there are (more than `room` when some
    // were left out).
    virtual int GetAttributeTexts(BORROWED* out, int room);
    // The value; empty when absent.
    virtual std::string GetAttributeValue(const char* name) = 0;
    // Typed readers: true after storing the converted value; false, with
    // `out` unchanged, when the attribute is absent. A text that holds no
    // number at its start, or one out of the type's range, reads 0.
    virtual bool ReadAttribute(const char* name, int& out) = 0;
    virtual bool ReadAttribute(const char* name, long& out) = 0;  // 32-bit range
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
    // The value, read where it lies (see TEXT).
    TEXT GetValue() { return TEXT(this, false); }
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
    TEXT GetText() { return GetValue(); }
    ATTRIBUTE* GetAttributeAt(int index) { return GetAttribute(index); }
    ATTRIBUTE* FindAttribute(const char* name) { return GetAttribute(name); }
    std::string GetAttributeString(const char* name) { return GetAttributeValue(name); }
    bool GetAttributeInt(const char* name, int& out) { return ReadAttribute(name, out); }
    bool GetAttributeInt(const char* name, long& out) { return ReadAttribute(name, out); }
    bool GetAttributeFloat(const char* name, float& out) { return ReadAttribute(name, out); }
    bool GetAttributeDouble(const char* name, double& out) { return ReadAttribute(name, out); }
    bool GetAttributeUInt64(const char* name, unsigned long long& out) { return ReadAttribute(name, out); }
    bool GetAttributeUInt64(const char* name, unsigned long& out);
    bool ReadAttribute(const char* name, unsigned long& out);  // unsigned 64-bit here
    bool GetAttributeBool(const char* name, bool& out) { return ReadAttribute(name, out); }
    bool GetAttributeBool(const char* name, unsigned char& out);
    int AsInt(const char* name) { return GetAttributeInt(name); }
    double AsDouble(const char* name) { return GetAttributeDouble(name); }
    bool AsBool(const char* name) { return GetAttributeBool(name); }

   protected:
    friend class XML;
    friend class TEXTOF<ELEMENT>;
    // The lists, the name and the value belong to the implementation.
    explicit ELEMENT(int type) : type(type) {}
    // The name and the value as they are now, read without making
    // anything (GetName, GetValue and the searches read through them).
    virtual std::string_view NameView() = 0;
    virtual std::string_view ValueView() = 0;
    // The depth-first search of XML::SearchFrom below this element: the
    // children from `index` on at every level. An implementation that
    // knows its children's kind searches them without a virtual call each.
    virtual ELEMENT* SearchBelow(std::string_view wanted, int& index);

    ELEMENT* parent = nullptr;
    int32_t type = 0;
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
  ELEMENT* FindElement(const char* name, int& index, std::nullptr_t) {
    return FindElement(name, index, static_cast<ELEMENT*>(nullptr));
  }
  ELEMENT* FindElementFrom(const char* name, int& index, ELEMENT* parent) { return FindElement(name, index, parent); }
  ELEMENT* FindElementFrom(const std::string& name, int& index, ELEMENT* parent) {
    return FindElement(name, index, parent);
  }

  // Searches compare names where they lie (ELEMENT::NameView), so a loaded
  // element is not given a std::string name only to be compared. NameIs is
  // false for null; SearchFrom is the depth-first search of FindElement
  // under a start that must not be null.
  static bool NameIs(ELEMENT* element, const char* name);
  // The element's name where it lies, for comparing against several names;
  // valid until the element is renamed or destroyed. Empty for null.
  static std::string_view ElementName(ELEMENT* element);
  static ELEMENT* SearchFrom(const char* name, int& index, ELEMENT* start) {
    return start->SearchBelow(name, index);  // inline: a literal's length is known here
  }
  // The number ReadAttribute(name, int&) reads from an attribute's text.
  static int TextToInt(std::string_view text);

 protected:
  ELEMENT* root = nullptr;
};

// --- RAPIDXMLELEMENT ----------------------------------------------------------

class RAPIDXMLELEMENT : public XML::ELEMENT {
 public:
  RAPIDXMLELEMENT() : ELEMENT(0) {}
  RAPIDXMLELEMENT(const std::string& name, int type);
  RAPIDXMLELEMENT(const char* name, int type);
  RAPIDXMLELEMENT(const std::string& name, const std::string& value, int type);
  RAPIDXMLELEMENT(const char* name, const char* value, int type);
  // Deletes every attribute and every child (recursively).
  ~RAPIDXMLELEMENT() override;
  RAPIDXMLELEMENT(const RAPIDXMLELEMENT&) = delete;
  RAPIDXMLELEMENT& operator=(const RAPIDXMLELEMENT&) = delete;

  // Elements made one by one come from the shared block pool; a load lays
  // its elements out in its document's memory instead (see RAPIDXML).
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  using XML::ELEMENT::GetAttributeBool;
  using XML::ELEMENT::GetAttributeDouble;
  using XML::ELEMENT::GetAttributeInt;
  using XML::ELEMENT::ReadAttribute;

  bool SetName(const char* text) override;
  bool SetName(const std::string& text) override;
  ATTRIBUTE* AddAttribute(const char* name, const char* value) override;
  ATTRIBUTE* AddAttribute(const std::string& name, const std::string& value) override;
  ZVECTOR<ATTRIBUTE*>* GetAttributes() override;
  int GetNumberOfAttributes() override { return static_cast<int>(AttributeCount()); }
  ATTRIBUTE* GetAttribute(const char* name) override;
  ATTRIBUTE* GetAttribute(int index) override;
  bool GetAttributeValue(const char* name, std::string& out) override;
  bool GetAttributeValue(const std::string& name, std::string& out) override;
  std::string GetAttributeValue(const char* name) override;
  bool GetAttributeTexts(int index, std::string_view& name, std::string_view& value) override;
  int GetAttributeTexts(XML::BORROWED* out, int room) override;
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
  bool SetValue(const char* text) override;
  bool SetValue(const std::string& text) override;
  ELEMENT* AddElement(const char* name, const char* value) override;
  ELEMENT* AddElement(const std::string& name, const std::string& value) override;
  ELEMENT* AddElement(const char* name) override;
  ELEMENT* AddElement(const std::string& name) override;
  ELEMENT* AddElement() override;
  int GetNumberOfElements() override { return static_cast<int>(ChildCount()); }
  ELEMENT* GetElement(int index) override;
  bool RemoveElement(int index) override;
  bool RemoveAllElements() override;
  ELEMENT* GetParent() override { return parent; }
  bool SetParent(ELEMENT* element) override;
  int GetType() override { return type; }
  bool SetType(int newType) override;

 protected:
  std::string_view NameView() override;
  std::string_view ValueView() override;
  ELEMENT* SearchBelow(std::string_view wanted, int& index) override;

  // What a load leaves behind an element, in the same block of its
  // document's memory (see RAPIDXML):
  //   PLAIN    not loaded: an element made one by one, or the document
  //            element;
  //   EMPTY    nothing: the child standing for a CDATA section;
  //   LOADED   a LOADEDRECORD, then the children's slots, then the
  //            attributes' objects (LOADEDATTRIBUTE);
  //   WRAPPER  the element holding a text: its one child, a TEXT, follows;
  //   TEXT     a BORROWED whose value is the text.
  enum SHAPE : uint8_t { PLAIN, EMPTY, LOADED, WRAPPER, TEXT };

  struct LOADEDRECORD {
    XML::BORROWED texts;
    uint32_t childCount;
    uint32_t attributeCount;
  };

  // A loaded attribute's object, laid out by the load after its element's
  // slots. Its bytes belong to the document, so deleting one only runs its
  // destructor (which gives back the texts it was given since).
  class LOADEDATTRIBUTE final : public ATTRIBUTE {
   public:
    explicit LOADEDATTRIBUTE(const XML::BORROWED& loaded) : ATTRIBUTE(loaded) {}
    static void operator delete(void*) noexcept {}
  };

  explicit RAPIDXMLELEMENT(SHAPE shape, int type) : ELEMENT(type), shape(shape) {}

 private:
  friend class RAPIDXML;

  // Everything an element gets beyond what its load left: made on the
  // first change, on the first request for the attribute list, or at once
  // for an element made with a name or value. Its strings are from then on
  // the name and value. Making it, and the attribute list, is safe from
  // several threads at once (one wins); changing the tree is not.
  //   The attributes: the load's objects, until the first change (or a
  // request for the list itself) puts them in a ZVECTOR that owns them
  // (growth step 10). The children: where the load left them, until the
  // first change moves them into a ZVECTOR.
  struct EXTRA {
    std::string name;
    std::string value;
    std::atomic<ZVECTOR<ATTRIBUTE*>*> attributeList{nullptr};
    ZVECTOR<ELEMENT*>* childList = nullptr;
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
  };

  // The bytes that follow the element in its document's memory.
  template <class RECORD>
  RECORD* After() const {
    return reinterpret_cast<RECORD*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + sizeof(RAPIDXMLELEMENT));
  }
  // The texts as the load left them, and the lists' counts and items.
  XML::BORROWED LoadedTexts() const;
  uint32_t LoadedAttributeCount() const { return shape == LOADED ? After<LOADEDRECORD>()->attributeCount : 0; }
  LOADEDATTRIBUTE* LoadedAttributes() const;
  uint32_t LoadedChildCount() const;
  ELEMENT* LoadedChild(uint32_t index) const;
  // Marks the element and its loaded ancestors as holding something of
  // their own below (see `touched`).
  void MarkTouched();
  void EndLoadedChildren();

  EXTRA& Extra() {
    EXTRA* made = extra.load(std::memory_order_acquire);
    return made ? *made : MakeExtra();
  }
  EXTRA& MakeExtra();
  uint32_t AttributeCount() const;
  ATTRIBUTE* AttributeAt(uint32_t index);
  // The index of the first attribute of the name and its value, without
  // making objects; -1 when absent.
  int FindAttribute(const char* name, std::string_view& value) const;
  uint32_t ChildCount() const;
  ELEMENT* ChildAt(uint32_t index) const;
  ZVECTOR<ELEMENT*>& Children();
  ELEMENT* Adopt(RAPIDXMLELEMENT* child);

  // In the base's tail: 32 bytes in all.
  SHAPE shape = PLAIN;
  // Whether this loaded element, or one loaded below it, has an extra: a
  // loaded subtree without one owns nothing, and its document's release
  // passes it by without a look. Set on the way up from every loaded
  // element that makes its extra, and before a loaded element is given
  // another parent, so the marks always follow the tree the load made.
  std::atomic<bool> touched{false};
  // Whether a caller was handed one of the load's attribute objects, which
  // may since hold texts of their own: the release then runs this
  // element's destructor. Marks the element touched too.
  std::atomic<bool> attributesOut{false};
  std::atomic<EXTRA*> extra{nullptr};
};

// --- RAPIDXML -----------------------------------------------------------------

// A load copies the text into memory the document owns and parses the copy
// with a per-thread RapidXML document (its node pool is reused too, and
// holds a node only for each open element and CDATA section). The
// elements it makes, their lists and their attributes' objects are
// laid out one after the other in the same memory, which the document takes
// from a per-thread cache of blocks and gives back, all at once, when it is
// destroyed, so a page loaded again reuses warm memory. Deleting one of
// those elements (RemoveElement) runs its destructor and leaves its bytes
// to the document.
class RAPIDXML : public XML {
 public:
  // Limits of a load. A text longer than MAX_TEXT_BYTES is refused at once,
  // before anything is spent on it: a log line and null. Below it no text
  // is refused for its length. The memory a load holds at its peak (its
  // copy of the text, the tree, the parser's nodes and the builder's
  // stacks; besides the caller's text) stays within PEAK_BYTES_PER_TEXT_BYTE
  // bytes for each byte of text plus PEAK_BYTES_BASE: a load that would pass
  // it stops, gives back what it took and is refused the same way. The
  // worst shape that fits is one character of text between empty elements
  // ("x<a/>x<a/>..."), at about 40 bytes per byte: every five bytes an
  // element of 64 bytes, a text's wrapper and leaf of 88, two slots and
  // their place on the builder's stack. A menu-like page takes about 5.
  // What trees cost is measured by bench/parse_memory.sh.
  static constexpr std::size_t MAX_TEXT_BYTES = std::size_t(64) << 20;
  static constexpr std::size_t PEAK_BYTES_PER_TEXT_BYTE = 64;
  static constexpr std::size_t PEAK_BYTES_BASE = std::size_t(16) << 20;

  RAPIDXML();
  ~RAPIDXML() override;

  using XML::Load;
  // Copies the text, parses the copy with RapidXML (non-destructive: no
  // terminators written, no references translated) and copies the result
  // into the document element. A second load that succeeds replaces the
  // first's tree (its elements are deleted) and answers its own root; one
  // that fails (a text without any top-level node too) leaves the first's
  // as it was. Elements
  // nested deeper than 256 levels, and texts over the limits above, are
  // refused (a log line and null).
  ELEMENT* Load(const char* text) override;
  // Deletes the tree and forgets the root.
  bool Clear() override;

 private:
  // Deletes the loaded tree (and the memory it lies in) and forgets the root.
  void DropTree();

  // Makes the engine elements as the parser reports its elements.
  class BUILDER;

  // The memory the loaded tree lies in: blocks taken from a per-thread
  // cache as the loads need them, all given back when the document goes.
  class MEMORY {
    struct BLOCK;

   public:
    MEMORY() = default;
    ~MEMORY();
    MEMORY(const MEMORY&) = delete;
    MEMORY& operator=(const MEMORY&) = delete;

    // Bytes (a multiple of 8), 8-byte aligned.
    void* Allocate(std::size_t bytes) {
      if (static_cast<std::size_t>(limit - cursor) < bytes) return AllocateInNewBlock(bytes);
      void* memory = cursor;
      cursor += bytes;
      return memory;
    }

    // Rewind gives back everything allocated since the mark.
    struct MARK {
      BLOCK* blocks;
      char* cursor;
      char* limit;
    };
    MARK Mark() const;
    void Rewind(const MARK& mark);
    // A mark after which allocations take a block of their own (the rest of
    // the current block is left unused), so that FreeBefore can give back
    // every block taken before it and keep those taken since.
    MARK StartBlock();
    void FreeBefore(const MARK& mark);
    // The bytes of the blocks taken.
    std::size_t Bytes() const { return bytes; }

   private:
    void* AllocateInNewBlock(std::size_t bytes);

    BLOCK* blocks = nullptr;
    std::size_t bytes = 0;
    char* cursor = nullptr;
    char* limit = nullptr;
  };

  // Declared first, so the tree goes before the memory it lies in.
  MEMORY memory;
  RAPIDXMLELEMENT documentElement;
};

// Heap memory of the loads (their blocks and the parser's pool), and its way
// back. The heap keeps what it is given back while anything above it lives,
// so once 64 MB and half of what the loads held at the last trim are back,
// it gives its free pages back to the system: a handful of trims while a
// large tree goes.
namespace xml_detail {
void* TakeFromHeap(std::size_t bytes);
void GiveToHeap(void* block, std::size_t bytes) noexcept;
}  // namespace xml_detail
