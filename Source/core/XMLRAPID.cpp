// RAPIDXML: the XML document over the RapidXML parser.
//
// A load copies the text into a buffer kept per thread, parses the copy with
// a per-thread RapidXML document in its non-destructive mode and copies the
// library's tree into the engine's elements. RapidXML descends one native call frame
// per nested element, so a text nested deeper than MAX_DEPTH is refused
// before parsing (a log line and a null root) instead of exhausting the
// stack; the nesting is measured by a scan that follows the parser's own
// grammar up to the first point where the parser would stop.
//
// Sections: per-thread parse context; nesting scan; document.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "LOG.h"
#include "XML.h"

namespace {

constexpr int MAX_DEPTH = 256;
constexpr std::size_t KEEP_BYTES = std::size_t(64) << 20;
constexpr int PARSE_FLAGS = rapidxml::parse_non_destructive;

// --- per-thread parse context ----------------------------------------------------

// RapidXML's node pool takes blocks of one usual size from these functions;
// freed blocks wait here for the next load instead of going back to the heap
// (a large allocation would also make the heap merge all its small free
// chunks, which the tree copy then pays for).
constexpr std::size_t KEEP_BLOCKS = 256;

// Trivially destructible, so it is safe to use at any point of a thread's
// life; the closer below frees what it holds when the thread ends.
struct BLOCK_CACHE
{
    std::pair<std::size_t, void*> blocks[KEEP_BLOCKS];
    std::size_t count;
    bool closed;
};
thread_local BLOCK_CACHE blockCache;

struct BLOCK_CACHE_CLOSER
{
    ~BLOCK_CACHE_CLOSER()
    {
        for (std::size_t i = 0; i < blockCache.count; ++i)
            std::free(static_cast<char*>(blockCache.blocks[i].second) - sizeof(std::size_t));
        blockCache.count = 0;
        blockCache.closed = true;
    }
};
thread_local BLOCK_CACHE_CLOSER blockCacheCloser;

void* TakeBlock(std::size_t size)
{
    (void)&blockCacheCloser;   // made on first use, so it runs at thread end
    BLOCK_CACHE& cache = blockCache;
    for (std::size_t i = cache.count; i-- > 0;)
        if (cache.blocks[i].first == size)
        {
            void* block = cache.blocks[i].second;
            cache.blocks[i] = cache.blocks[--cache.count];
            return block;
        }
    // The size is kept in front of the block for the way back.
    void* block = std::malloc(size + sizeof(std::size_t));
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    return static_cast<char*>(block) + sizeof(std::size_t);
}

void GiveBlock(void* memory)
{
    void* block = static_cast<char*>(memory) - sizeof(std::size_t);
    BLOCK_CACHE& cache = blockCache;
    if (cache.closed || cache.count == KEEP_BLOCKS)
        std::free(block);
    else
        cache.blocks[cache.count++] = {*static_cast<std::size_t*>(block), memory};
}

// The copy of the text and the parser, reused by every load on a thread.
struct PARSE_CONTEXT
{
    std::string text;
    rapidxml::xml_document<char> parser;
    PARSE_CONTEXT() { parser.set_allocator(TakeBlock, GiveBlock); }
};

PARSE_CONTEXT& Context()
{
    thread_local std::unique_ptr<PARSE_CONTEXT> context;
    if (!context)
        context = std::make_unique<PARSE_CONTEXT>();
    return *context;
}

// --- nesting scan -----------------------------------------------------------------

// Character classes of the parser (RapidXML's tables).
inline bool IsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline bool IsNameChar(char c)
{
    return !(IsSpace(c) || c == '/' || c == '>' || c == '?' || c == '\0');
}

inline bool IsAttributeNameChar(char c)
{
    return !(IsSpace(c) || c == '/' || c == '<' || c == '>' || c == '=' || c == '?' || c == '!' || c == '\0');
}

inline const char* SkipSpaces(const char* p)
{
    while (IsSpace(*p))
        ++p;
    return p;
}

// True unless elements open more than `limit` levels deep before the text
// ends or the parser would stop with an error. `p` is zero-terminated.
bool NestingWithin(const char* p, int limit)
{
    if ((unsigned char)p[0] == 0xEF && (unsigned char)p[1] == 0xBB && (unsigned char)p[2] == 0xBF)
        p += 3;
    int depth = 0;
    while (true)
    {
        p = SkipSpaces(p);
        if (*p == '\0')
            return true;
        if (*p != '<')
        {
            if (depth == 0)
                return true;   // the parser wants "<" at the top level
            p = std::strchr(p, '<');   // character data
            if (p == nullptr)
                return true;
            continue;
        }
        if (depth > 0 && p[1] == '/')
        {
            // A closing tag: its name and blanks, then ">".
            p += 2;
            while (IsNameChar(*p))
                ++p;
            p = SkipSpaces(p);
            if (*p != '>')
                return true;
            ++p;
            --depth;
            continue;
        }
        ++p;   // past "<"
        const char* end = nullptr;
        switch (*p)
        {
        case '?':   // declaration or processing instruction
            end = std::strstr(p + 1, "?>");
            if (end == nullptr)
                return true;
            p = end + 2;
            continue;
        case '!':
            if (p[1] == '-' && p[2] == '-')
            {
                end = std::strstr(p + 3, "-->");
                if (end == nullptr)
                    return true;
                p = end + 3;
                continue;
            }
            if (p[1] == '[' && std::strncmp(p + 2, "CDATA[", 6) == 0)
            {
                end = std::strstr(p + 8, "]]>");
                if (end == nullptr)
                    return true;
                p = end + 3;
                continue;
            }
            if (p[1] == 'D' && std::strncmp(p + 2, "OCTYPE", 6) == 0 && IsSpace(p[8]))
            {
                p += 9;
                while (*p != '>')
                {
                    if (*p == '\0')
                        return true;
                    if (*p == '[')
                    {
                        ++p;
                        for (int brackets = 1; brackets > 0; ++p)
                        {
                            if (*p == '[')
                                ++brackets;
                            else if (*p == ']')
                                --brackets;
                            else if (*p == '\0')
                                return true;
                        }
                    }
                    else
                        ++p;
                }
                ++p;
                continue;
            }
            end = std::strchr(p + 1, '>');   // any other "<!" up to ">"
            if (end == nullptr)
                return true;
            p = end + 1;
            continue;
        default:
            break;
        }

        // An element: name, attributes, then ">" (one level deeper) or "/>".
        const char* nameStart = p;
        while (IsNameChar(*p))
            ++p;
        if (p == nameStart)
            return true;
        p = SkipSpaces(p);
        while (IsAttributeNameChar(*p))
        {
            ++p;
            while (IsAttributeNameChar(*p))
                ++p;
            p = SkipSpaces(p);
            if (*p != '=')
                return true;
            p = SkipSpaces(p + 1);
            const char quote = *p;
            if (quote != '\'' && quote != '"')
                return true;
            end = std::strchr(p + 1, quote);
            if (end == nullptr)
                return true;
            p = SkipSpaces(end + 1);
        }
        if (*p == '>')
        {
            ++p;
            if (++depth > limit)
                return false;
        }
        else if (p[0] == '/' && p[1] == '>')
            p += 2;
        else
            return true;
    }
}

}  // namespace

// --- document ---------------------------------------------------------------------

RAPIDXML::RAPIDXML() = default;

RAPIDXML::~RAPIDXML()
{
    Clear();
}

XML::ELEMENT* RAPIDXML::Load(const char* text)
{
    if (text == nullptr)
        return nullptr;

    PARSE_CONTEXT& context = Context();
    context.text.assign(text);
    if (!NestingWithin(context.text.c_str(), MAX_DEPTH))
    {
        QUORL::DEBUG::Print(4, "RAPIDXML::Load", "XML elements nested deeper than %d levels", MAX_DEPTH);
        return nullptr;
    }

    // Whatever an earlier load (or a failed one) left in the pool goes now.
    context.parser.clear();
    // A syntax error leaves here as rapidxml::parse_error, for the caller.
    context.parser.parse<PARSE_FLAGS>(context.text.data());

    documentElement.CopyFrom(&context.parser);
    // The library's nodes point into the copied text and are not used again.
    context.parser.clear();
    if (context.text.capacity() > KEEP_BYTES)
        std::string().swap(context.text);

    root = documentElement.GetElement(0);
    return root;
}

bool RAPIDXML::Clear()
{
    root = nullptr;
    return true;
}
