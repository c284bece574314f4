// XML load of a generated 1 MB page: the engine's document (copy, parse,
// copy into engine elements; with and without the release of the tree, and
// with a walk that asks every element and attribute for its texts) beside
// the bare RapidXML parse it is built on and beside pugixml.
//
// Fresh memory costs a page fault per 4 KB page on these machines (about
// 10 us each), and whether an allocation gets fresh pages depends on what the
// heap was asked for before. The heap here keeps what it is given, so every
// contender runs on warm memory and the numbers compare parsers, not the
// order in which they ran.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "XML.h"

namespace {

const bool heapKeepsMemory = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);   // the largest the heap accepts
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

// A menu-like page: rows of labelled buttons with attributes, text with
// entity references, comments and a style block.
std::string Page(std::size_t target)
{
    std::string out = "<?xml version=\"1.0\"?>\n<html>\n<head><title>Shop</title>\n"
                      "<style>button { color: #fff; } .row { height: 32px; }</style></head>\n<body class=\"shop\">\n";
    for (int row = 0; out.size() < target; ++row)
    {
        const std::string n = std::to_string(row);
        out += "  <div class=\"row\" id=\"row" + n + "\" style=\"top: " + n + "px\">\n";
        out += "    <span class=\"label\">Item number " + n + " of the shelf</span>\n";
        out += "    <button id=\"buy" + n + "\" tabindex=\"" + n + "\" type=\"submit\">Buy &amp; keep</button>\n";
        out += "    <img src=\"gloamwick/item" + n + ".png\" width=\"64\" height=\"32\"/>\n";
        if (row % 10 == 0)
            out += "    <!-- group " + n + " -->\n";
        out += "  </div>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

const std::string& Text()
{
    static const std::string page = Page(std::size_t(1) << 20);
    return page;
}

// The load alone: the document (with its tree) is released outside the
// timed part, as the bare parse below has nothing of its own to release.
void BM_QuorlXmlLoad(benchmark::State& state)
{
    const std::string& page = Text();
    for (auto _ : state)
    {
        auto* document = new RAPIDXML();
        XML::ELEMENT* root = document->Load(page.c_str());
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        delete document;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

// Load and release together, the cost a page pays over its life.
void BM_QuorlXmlLoadAndRelease(benchmark::State& state)
{
    const std::string& page = Text();
    for (auto _ : state)
    {
        RAPIDXML document;
        XML::ELEMENT* root = document.Load(page.c_str());
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

// Every name and value as a std::string and every attribute as an object:
// what a reader that looks at everything pays on top of the load.
std::size_t ReadAll(XML::ELEMENT* element)
{
    std::size_t bytes = element->GetName().size() + element->GetValue().size();
    for (int i = 0; i < element->GetNumberOfAttributes(); ++i)
    {
        XML::ELEMENT::ATTRIBUTE* attribute = element->GetAttribute(i);
        bytes += attribute->GetName().size() + attribute->GetValue().size();
    }
    for (int i = 0; i < element->GetNumberOfElements(); ++i)
        bytes += ReadAll(element->GetElement(i));
    return bytes;
}

void BM_QuorlXmlLoadAndRead(benchmark::State& state)
{
    const std::string& page = Text();
    for (auto _ : state)
    {
        auto* document = new RAPIDXML();
        XML::ELEMENT* root = document->Load(page.c_str());
        benchmark::DoNotOptimize(ReadAll(root));
        state.PauseTiming();
        delete document;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_RapidXmlParse(benchmark::State& state)
{
    const std::string& page = Text();
    std::vector<char> text(page.begin(), page.end());
    text.push_back('\0');
    for (auto _ : state)
    {
        rapidxml::xml_document<char> document;
        document.parse<rapidxml::parse_non_destructive>(text.data());
        benchmark::DoNotOptimize(document.first_node());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_PugiXmlLoad(benchmark::State& state)
{
    const std::string& page = Text();
    for (auto _ : state)
    {
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_buffer(page.data(), page.size());
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

}  // namespace

BENCHMARK(BM_QuorlXmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorlXmlLoadAndRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorlXmlLoadAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidXmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiXmlLoad)->Unit(benchmark::kMillisecond);
