// RAPIDXML: the XML document over the RapidXML parser.
//
// A load copies the text into its document's own memory, parses the copy
// with a per-thread RapidXML document in its non-destructive mode and
// copies the library's tree into engine elements laid out in that same
// memory; their names and values stay views into the copy.
//
// The parser's element step is replaced, for one option bit RapidXML itself
// never reads, by a copy of the library's step that reports each element to
// the running load twice: when its start tag opens it and when it is
// finished. With those reports the load
//   - counts open start tags and stops the parse with an error the moment
//     one would open the 257th level (RapidXML descends one native call
//     frame per level). That is the exact point where the nesting first
//     becomes too deep, whatever comes after it; nothing is built and the
//     load answers null with a log line;
//   - makes the engine elements at once, while each library node and its
//     children are still in the cache, instead of walking the library's
//     tree again afterwards.
// The attribute and text steps are replaced the same way: they hand their
// texts to the load as views and make no library node, so the parser holds
// nodes only for the open elements and for CDATA sections.
//
// Sections: per-thread parse context; the parser's steps; building
// the tree; document.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "LOG.h"
#include "XML.h"

namespace {

constexpr int MAX_DEPTH = 256;
// Entries of the builder's stacks a thread keeps between loads (an element
// with more children or attributes than this leaves a longer one behind).
constexpr std::size_t KEEP_STACK = std::size_t(1) << 16;

// RapidXML tests its options bit by bit and reads none above 0x800; this
// bit only selects the element step below.
constexpr int REPORTING_ELEMENT_STEP = 0x10000;
constexpr int PARSE_FLAGS = rapidxml::parse_non_destructive | REPORTING_ELEMENT_STEP;

// The guards' errors; Load tells them from the parser's own by their
// addresses.
constexpr const char* TOO_DEEP = "elements nested too deeply";
constexpr const char* TOO_LARGE = "tree larger than the bound";

// What the element step reports to the load running on its thread.
class PARSE_LISTENER {
 public:
  // An element whose start tag ended with ">": its content follows. The
  // error that stops the parse (TOO_DEEP, TOO_LARGE), or null.
  virtual const char* Opened(const rapidxml::xml_node<char>* element) = 0;
  // An element parsed to its end: with its content after Opened, or
  // closed by its start tag. The error that stops the parse, or null.
  // From here on the library's node is the listener's to reuse.
  virtual const char* Finished(rapidxml::xml_node<char>* element, bool opened) = 0;
  // A node of a finished element, made new for the next element; null
  // when there is none.
  virtual rapidxml::xml_node<char>* Reused() = 0;
  // A text inside the element that is open at the deepest level.
  virtual void Text(std::string_view text) = 0;
  // An attribute of the start tag being read: it belongs to the element
  // reported next (Opened, or Finished when the tag closes itself). The
  // most frequent report, so it is no call.
  void Attribute(std::string_view name, std::string_view value) { attributes.emplace_back(name, value); }

 protected:
  explicit PARSE_LISTENER(std::vector<XML::BORROWED>& attributes) : attributes(attributes) {}
  ~PARSE_LISTENER() = default;

  // The attributes of the open elements and of the start tag being read.
  std::vector<XML::BORROWED>& attributes;
};

thread_local PARSE_LISTENER* listener = nullptr;

// --- per-thread parse context ----------------------------------------------------

// RapidXML's node pool takes blocks of one usual size from these functions;
// freed blocks wait here for the next load instead of going back to the heap
// (a large allocation would also make the heap merge all its small free
// chunks, which the tree copy then pays for).
constexpr std::size_t KEEP_POOL_BLOCKS = 128;  // 8 MB of RapidXML's 64 KB blocks

// Trivially destructible, so it is safe to use at any point of a thread's
// life; the closer below frees what it holds when the thread ends.
struct POOL_CACHE {
  std::pair<std::size_t, void*> blocks[KEEP_POOL_BLOCKS];
  std::size_t count;
  bool closed;
};
thread_local POOL_CACHE poolCache;

struct POOL_CACHE_CLOSER {
  ~POOL_CACHE_CLOSER() {
    for (std::size_t i = 0; i < poolCache.count; ++i)
      xml_detail::GiveToHeap(static_cast<char*>(poolCache.blocks[i].second) - sizeof(std::size_t),
                             poolCache.blocks[i].first + sizeof(std::size_t));
    poolCache.count = 0;
    poolCache.closed = true;
  }
};
thread_local POOL_CACHE_CLOSER poolCacheCloser;

// The bytes of the pool blocks the running load has taken, for its bound.
thread_local std::size_t poolBytes = 0;

void* TakePoolBlock(std::size_t size) {
  poolBytes += size;
  (void)&poolCacheCloser;  // made on first use, so it runs at thread end
  POOL_CACHE& cache = poolCache;
  for (std::size_t i = cache.count; i-- > 0;)
    if (cache.blocks[i].first == size) {
      void* block = cache.blocks[i].second;
      cache.blocks[i] = cache.blocks[--cache.count];
      return block;
    }
  // The size is kept in front of the block for the way back.
  void* block = xml_detail::TakeFromHeap(size + sizeof(std::size_t));
  *static_cast<std::size_t*>(block) = size;
  return static_cast<char*>(block) + sizeof(std::size_t);
}

void GivePoolBlock(void* memory) {
  void* block = static_cast<char*>(memory) - sizeof(std::size_t);
  POOL_CACHE& cache = poolCache;
  if (cache.closed || cache.count == KEEP_POOL_BLOCKS)
    xml_detail::GiveToHeap(block, *static_cast<std::size_t*>(block) + sizeof(std::size_t));
  else
    cache.blocks[cache.count++] = {*static_cast<std::size_t*>(block), memory};
}

// The parser and the builder's stack, reused by every load on a thread.
struct PARSE_CONTEXT {
  rapidxml::xml_document<char> parser;
  std::vector<XML::ELEMENT*> finished;
  std::vector<XML::BORROWED> attributes;
  void TrimStacks() {
    if (finished.capacity() > KEEP_STACK) std::vector<XML::ELEMENT*>().swap(finished);
    if (attributes.capacity() > KEEP_STACK) std::vector<XML::BORROWED>().swap(attributes);
  }
  PARSE_CONTEXT() { parser.set_allocator(TakePoolBlock, GivePoolBlock); }
};

PARSE_CONTEXT& Context() {
  thread_local std::unique_ptr<PARSE_CONTEXT> context;
  if (!context) context = std::make_unique<PARSE_CONTEXT>();
  return *context;
}

}  // namespace

// --- the parser's steps ---------------------------------------------------------

// The library's attribute step with the nodes left out: the attributes go
// to the listener, which keeps them as views, so the parser's pool holds no
// node for them.
template <>
template <>
void rapidxml::xml_document<char>::parse_node_attributes<PARSE_FLAGS>(char*& text, xml_node<char>*) {
  PARSE_LISTENER& reader = *listener;
  while (attribute_name_pred::test(*text)) {
    char* name = text;
    ++text;
    skip<attribute_name_pred, PARSE_FLAGS>(text);
    const std::size_t nameSize = static_cast<std::size_t>(text - name);
    skip<whitespace_pred, PARSE_FLAGS>(text);
    if (*text != '=') throw parse_error("expected =", text);
    ++text;
    skip<whitespace_pred, PARSE_FLAGS>(text);
    const char quote = *text;
    if (quote != '\'' && quote != '"') throw parse_error("expected ' or \"", text);
    ++text;
    char* value = text;
    char* end;
    if (quote == '\'')
      end = skip_and_expand_character_refs<attribute_value_pred<'\''>, attribute_value_pure_pred<'\''>, PARSE_FLAGS>(
          text);
    else
      end =
          skip_and_expand_character_refs<attribute_value_pred<'"'>, attribute_value_pure_pred<'"'>, PARSE_FLAGS>(text);
    if (*text != quote) throw parse_error("expected ' or \"", text);
    ++text;
    reader.Attribute({name, nameSize}, {value, static_cast<std::size_t>(end - value)});
    skip<whitespace_pred, PARSE_FLAGS>(text);
  }
}

// The library's text step without its data node: the text goes to the
// listener. The element's value is still the first text, as the library
// sets it.
template <>
template <>
char rapidxml::xml_document<char>::parse_and_append_data<PARSE_FLAGS>(xml_node<char>* node, char*& text,
                                                                      char* contents_start) {
  text = contents_start;
  char* value = text;
  char* end = skip_and_expand_character_refs<text_pred, text_pure_no_ws_pred, PARSE_FLAGS>(text);
  listener->Text({value, static_cast<std::size_t>(end - value)});
  if (*node->value() == '\0') node->value(value, static_cast<std::size_t>(end - value));
  return *text;
}

// RapidXML 1.13's element step with the listener's calls added; everything
// else is the library's own. Terminators are never written in the
// non-destructive mode, so that part of the step is gone.
//
// Once finished, an element lives on as the listener's engine element, so
// the step answers null and its parent's node never links it: the parent's
// list keeps only texts and CDATA sections, and the element's node serves
// the next element. The parser then holds one node per open element instead
// of one per element of the document.
template <>
template <>
rapidxml::xml_node<char>* rapidxml::xml_document<char>::parse_element<PARSE_FLAGS>(char*& text) {
  xml_node<char>* element = listener->Reused();
  if (element == nullptr) element = this->allocate_node(node_element);

  char* name = text;
  skip<node_name_pred, PARSE_FLAGS>(text);
  if (text == name) throw parse_error("expected element name", text);
  element->name(name, text - name);

  skip<whitespace_pred, PARSE_FLAGS>(text);
  parse_node_attributes<PARSE_FLAGS>(text, element);

  if (*text == '>') {
    ++text;
    if (const char* error = listener->Opened(element)) throw parse_error(error, text);
    parse_node_contents<PARSE_FLAGS>(text, element);
    if (const char* error = listener->Finished(element, true)) throw parse_error(error, text);
  } else if (*text == '/') {
    ++text;
    if (*text != '>') throw parse_error("expected >", text);
    ++text;
    if (const char* error = listener->Finished(element, false)) throw parse_error(error, text);
  } else
    throw parse_error("expected >", text);
  return nullptr;
}

// --- building the tree ------------------------------------------------------------

namespace {

using NODE = rapidxml::xml_node<char>;

constexpr std::string_view NONE = "";

std::string_view NameOf(const rapidxml::xml_base<char>* item) { return {item->name(), item->name_size()}; }

std::string_view ValueOf(const rapidxml::xml_base<char>* item) { return {item->value(), item->value_size()}; }

// An element in a document's memory, followed there by what its shape
// says. Its bytes belong to the document, so deleting one only runs its
// destructor.
class LOADEDELEMENT final : public RAPIDXMLELEMENT {
 public:
  using RAPIDXMLELEMENT::LOADEDATTRIBUTE;
  using RAPIDXMLELEMENT::LOADEDRECORD;
  using RAPIDXMLELEMENT::SHAPE;
  LOADEDELEMENT(SHAPE shape, int type) : RAPIDXMLELEMENT(shape, type) {}
  static void operator delete(void*) noexcept {}
};

static_assert(sizeof(LOADEDELEMENT) == sizeof(RAPIDXMLELEMENT) && sizeof(XML::BORROWED) % 8 == 0 &&
              sizeof(LOADEDELEMENT::LOADEDRECORD) % 8 == 0);

}  // namespace

// Copies the library's tree while the parser makes it: the document node
// and elements give their name, value and attributes, and one type-0 child
// per child node; a text gives one type-0 wrapper holding an unnamed type-3
// leaf with the text; a CDATA section leaves its child empty.
//
// The parser reports each element twice: when its start tag opens it and
// when it is finished. Only then is the engine element made, in one block
// at its exact size: the element, its name and value (the text of its
// first text, known only now), its children's slots and its attributes'
// objects. Until then its attributes wait on one stack and its finished
// children on another (the children of an element are that stack's top
// from where it stood when the element opened), and they learn their
// parent when it is made. A text becomes its wrapper and leaf at once, in
// one block; CDATA sections, which the parser still makes as nodes, join
// the stack as the parser moves past them: just before the next child is
// pushed, and before the parent itself is finished.
class RAPIDXML::BUILDER final : public PARSE_LISTENER {
 public:
  BUILDER(RAPIDXML& document, const NODE* documentNode, PARSE_CONTEXT& context, std::size_t length)
      : PARSE_LISTENER(context.attributes),
        document(document),
        finished(context.finished),
        budget(RAPIDXML::PEAK_BYTES_PER_TEXT_BYTE * length + RAPIDXML::PEAK_BYTES_BASE) {
    finished.clear();
    attributes.clear();
    frames[0] = {documentNode, 0, 0, nullptr};
    listener = this;
  }
  ~BUILDER() { listener = nullptr; }
  BUILDER(const BUILDER&) = delete;
  BUILDER& operator=(const BUILDER&) = delete;

  const char* Opened(const NODE* node) override {
    if (depth == MAX_DEPTH) return TOO_DEEP;
    frames[depth + 1] = {node, finished.size(), attributes.size(), nullptr};
    ++depth;
    return OverBudget() ? TOO_LARGE : nullptr;
  }

  const char* Finished(NODE* node, bool opened) override {
    std::size_t childBase = finished.size();
    if (opened) {
      TakeLatestNonElements(frames[depth]);
      childBase = frames[depth].childBase;
      --depth;
    }
    // Its attributes are the stack's top above the enclosing element's.
    const std::size_t attributeBase = frames[depth].attributeTop;
    LOADEDELEMENT* element = NewElement(NameOf(node), ValueOf(node), childBase, attributeBase);
    TakeLatestNonElements(frames[depth]);
    finished.push_back(element);
    spare[spares++] = node;
    return OverBudget() ? TOO_LARGE : nullptr;
  }

  NODE* Reused() override { return spares == 0 ? nullptr : ::new (spare[--spares]) NODE(rapidxml::node_element); }

  void Text(std::string_view text) override {
    TakeLatestNonElements(frames[depth]);
    char* block = static_cast<char*>(Allocate(2 * sizeof(LOADEDELEMENT) + sizeof(XML::BORROWED)));
    auto* wrapper = ::new (block) LOADEDELEMENT(LOADEDELEMENT::WRAPPER, 0);
    auto* leaf = ::new (block + sizeof(LOADEDELEMENT)) LOADEDELEMENT(LOADEDELEMENT::TEXT, 3);
    ::new (block + 2 * sizeof(LOADEDELEMENT)) XML::BORROWED(NONE, text);
    leaf->parent = wrapper;
    finished.push_back(wrapper);
  }

  // The top-level nodes, under the document element (after an earlier
  // load's).
  void FinishDocument() {
    TakeLatestNonElements(frames[0]);
    RAPIDXMLELEMENT& top = document.documentElement;
    for (XML::ELEMENT* child : finished) top.Adopt(static_cast<RAPIDXMLELEMENT*>(child));
    finished.clear();
  }

 private:
  // Whether the load holds more than its bound: the document's memory
  // since the load began (the copy of the text and the tree), the
  // parser's node pool and the builder's stacks. Every element passes
  // here, and what a load makes between two elements (attributes, texts)
  // costs less per byte of its text than the bound allows, so stopping at
  // the first element past the bound keeps the peak within it.
  bool OverBudget() const {
    const std::size_t held = document.memory.Bytes() - memoryBefore + poolBytes +
                             finished.capacity() * sizeof(XML::ELEMENT*) +
                             attributes.capacity() * sizeof(XML::BORROWED);
    return held > budget;
  }

  // An element with content that the parse is inside of.
  struct FRAME {
    const NODE* node;
    std::size_t childBase;     // the children's stack when it opened
    std::size_t attributeTop;  // the attributes' stack once its own were on
    const NODE* taken;         // the last of its CDATA sections on the stack
  };

  void* Allocate(std::size_t bytes) { return document.memory.Allocate(bytes); }

  // The element with the children and attributes above the stacks' bases,
  // which leave the stacks.
  LOADEDELEMENT* NewElement(std::string_view name, std::string_view value, std::size_t childBase,
                            std::size_t attributeBase) {
    const std::size_t childCount = finished.size() - childBase;
    const std::size_t attributeCount = attributes.size() - attributeBase;
    char* block = static_cast<char*>(Allocate(sizeof(LOADEDELEMENT) + sizeof(LOADEDELEMENT::LOADEDRECORD) +
                                              childCount * sizeof(XML::ELEMENT*) +
                                              attributeCount * sizeof(LOADEDELEMENT::LOADEDATTRIBUTE)));
    auto* element = ::new (block) LOADEDELEMENT(LOADEDELEMENT::LOADED, 0);
    block += sizeof(LOADEDELEMENT);
    ::new (block) LOADEDELEMENT::LOADEDRECORD{
        {name, value}, static_cast<uint32_t>(childCount), static_cast<uint32_t>(attributeCount)};
    block += sizeof(LOADEDELEMENT::LOADEDRECORD);
    auto** slots = reinterpret_cast<XML::ELEMENT**>(block);
    XML::ELEMENT* const* children = finished.data() + childBase;
    for (std::size_t i = 0; i < childCount; ++i) {  // mostly a few: no call
      slots[i] = children[i];
      static_cast<RAPIDXMLELEMENT*>(children[i])->parent = element;
    }
    auto* objects = reinterpret_cast<LOADEDELEMENT::LOADEDATTRIBUTE*>(slots + childCount);
    const XML::BORROWED* texts = attributes.data() + attributeBase;
    for (std::size_t i = 0; i < attributeCount; ++i) ::new (objects + i) LOADEDELEMENT::LOADEDATTRIBUTE(texts[i]);
    finished.resize(childBase);
    attributes.resize(attributeBase);
    return element;
  }

  // Pushes the children of the frame's node the parser has made since
  // the last call: its CDATA sections (elements and texts never join its
  // list, see the element step).
  [[gnu::always_inline]] void TakeLatestNonElements(FRAME& frame) {
    const NODE* next = frame.taken ? frame.taken->next_sibling() : frame.node->first_node();
    for (; next != nullptr; next = next->next_sibling()) {
      finished.push_back(::new (Allocate(sizeof(LOADEDELEMENT))) LOADEDELEMENT(LOADEDELEMENT::EMPTY, 0));
      frame.taken = next;
    }
  }

  RAPIDXML& document;
  std::vector<XML::ELEMENT*>& finished;
  const std::size_t memoryBefore = document.memory.Bytes();
  std::size_t budget = 0;
  FRAME frames[MAX_DEPTH + 1];  // [0] is the document
  int depth = 0;
  // Nodes of finished elements for the next ones. Only open elements hold
  // a node, so there are never more than the deepest nesting, plus one.
  NODE* spare[MAX_DEPTH + 2];
  int spares = 0;
};

// --- document ---------------------------------------------------------------------

RAPIDXML::RAPIDXML() = default;

RAPIDXML::~RAPIDXML() = default;

XML::ELEMENT* RAPIDXML::Load(const char* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  if (length > MAX_TEXT_BYTES) {
    QUORL::DEBUG::Print(4, "RAPIDXML::Load", "XML text of %zu bytes refused: a load takes %zu at most", length,
                        MAX_TEXT_BYTES);
    return nullptr;
  }

  // The copy lives as long as the document: the tree borrows its names and
  // values from it. A failed load gives its memory back and leaves an
  // earlier load's tree as it was; a load that succeeds replaces it. The
  // load starts a block of its own, so the earlier tree's blocks can go.
  const int earlier = documentElement.GetNumberOfElements();
  const MEMORY::MARK before = memory.StartBlock();
  char* copy = static_cast<char*>(memory.Allocate((length + 1 + 7) & ~std::size_t(7)));
  std::memcpy(copy, text, length + 1);

  PARSE_CONTEXT& context = Context();
  rapidxml::xml_document<char>& parser = context.parser;
  // Whatever an earlier load (or a failed one) left in the pool goes now.
  parser.clear();
  poolBytes = 0;
  try {
    BUILDER builder(*this, &parser, context, length);
    parser.parse<PARSE_FLAGS>(copy);
    builder.FinishDocument();
  } catch (const rapidxml::parse_error& error) {
    // Elements made before the error own nothing outside the memory.
    parser.clear();
    memory.Rewind(before);
    context.TrimStacks();
    // A syntax error leaves here for the caller; the guards' stop here.
    if (error.what() == TOO_DEEP)
      QUORL::DEBUG::Print(4, "RAPIDXML::Load", "XML elements nested deeper than %d levels", MAX_DEPTH);
    else if (error.what() == TOO_LARGE)
      QUORL::DEBUG::Print(4, "RAPIDXML::Load",
                          "XML text of %zu bytes refused: its tree would take more than %zu bytes per byte", length,
                          PEAK_BYTES_PER_TEXT_BYTE);
    else
      throw;
    return nullptr;
  }
  // The library's nodes point into the copy and are not used again.
  parser.clear();
  context.TrimStacks();
  // A text without any top-level node (empty, blanks, only a declaration
  // or comments) fails like any other: the earlier tree stays.
  if (documentElement.GetNumberOfElements() == earlier) {
    memory.Rewind(before);
    return nullptr;
  }

  // The earlier tree goes: its elements (a loaded one's delete only runs
  // its destructor), then the blocks it lies in.
  for (int i = 0; i < earlier; ++i) documentElement.RemoveElement(0);
  memory.FreeBefore(before);
  root = documentElement.GetElement(0);
  return root;
}

bool RAPIDXML::Clear() {
  DropTree();
  return true;
}

void RAPIDXML::DropTree() {
  root = nullptr;
  // The loaded elements lie in the memory: their deletes only run their
  // destructors, then the memory goes (as when the document is destroyed).
  documentElement.RemoveAllElements();
  memory.Rewind({});
}
