// XML load of a generated 1 MB page: the engine's document (copy, parse,
// copy into engine elements; with and without the release of the tree, and
// with a walk that asks every element and attribute for its texts) beside
// the bare RapidXML parse it is built on and beside pugixml's load, alone
// and with the same walk. Every case that compares with a peer releases its
// tree inside the timed loop; before timing, both walks must find the same
// attributes (count and bytes of names and values). The paired cases run
// both readers in every iteration and report the ratio of their times.
//
// Fresh memory costs a page fault per 4 KB page on these machines (about
// 10 us each), and whether an allocation gets fresh pages depends on what the
// heap was asked for before. The heap here keeps what it is given, so every
// contender runs on warm memory and the numbers compare parsers, not the
// order in which they ran.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <pugixml.hpp>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "XML.h"

namespace {

const bool heapKeepsMemory = [] {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the heap accepts
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

// A menu-like page: rows of labelled buttons with attributes, text with
// entity references, comments and a style block.
std::string Page(std::size_t target) {
  std::string out =
      "<?xml version=\"1.0\"?>\n<html>\n<head><title>Shop</title>\n"
      "<style>button { color: #fff; } .row { height: 32px; }</style></head>\n<body class=\"shop\">\n";
  for (int row = 0; out.size() < target; ++row) {
    const std::string n = std::to_string(row);
    out += "  <div class=\"row\" id=\"row" + n + "\" style=\"top: " + n + "px\">\n";
    out += "    <span class=\"label\">Item number " + n + " of the shelf</span>\n";
    out += "    <button id=\"buy" + n + "\" tabindex=\"" + n + "\" type=\"submit\">Buy &amp; keep</button>\n";
    out += "    <img src=\"gloamwick/item" + n + ".png\" width=\"64\" height=\"32\"/>\n";
    if (row % 10 == 0) out += "    <!-- group " + n + " -->\n";
    out += "  </div>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

const std::string& Text() {
  static const std::string page = Page(std::size_t(1) << 20);
  return page;
}

// The load alone: the document (with its tree) is released outside the
// timed part, as the bare parse below has nothing of its own to release.
void BM_QuorlXmlLoad(benchmark::State& state) {
  const std::string& page = Text();
  for (auto _ : state) {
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
void BM_QuorlXmlLoadAndRelease(benchmark::State& state) {
  const std::string& page = Text();
  for (auto _ : state) {
    RAPIDXML document;
    XML::ELEMENT* root = document.Load(page.c_str());
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

// Every element's name and value and every attribute's name and value, as
// callers read them (the page and scenario readers): what a reader that
// looks at everything pays on top of the load.
std::size_t ReadAll(XML::ELEMENT* element) {
  std::size_t bytes = element->GetName().size() + element->GetValue().size();
  for (int i = 0; i < element->GetNumberOfAttributes(); ++i) {
    XML::ELEMENT::ATTRIBUTE* attribute = element->GetAttribute(i);
    bytes += attribute->GetName().size() + attribute->GetValue().size();
  }
  for (int i = 0; i < element->GetNumberOfElements(); ++i) bytes += ReadAll(element->GetElement(i));
  return bytes;
}

// The same walk over pugixml's tree, read as it hands its texts out (each
// one terminated, where it lies): every element's name and text, every
// attribute's name and value.
std::size_t ReadAll(pugi::xml_node node) {
  std::size_t bytes = std::strlen(node.name()) + std::strlen(node.value());
  for (pugi::xml_attribute attribute : node.attributes())
    bytes += std::strlen(attribute.name()) + std::strlen(attribute.value());
  for (pugi::xml_node child : node.children()) bytes += ReadAll(child);
  return bytes;
}

// Attributes found by each walk: count and bytes of names and values.
struct ATTRIBUTES {
  std::size_t count = 0, bytes = 0;
  bool operator==(const ATTRIBUTES&) const = default;
};

void CountAttributes(XML::ELEMENT* element, ATTRIBUTES& found) {
  for (int i = 0; i < element->GetNumberOfAttributes(); ++i) {
    XML::ELEMENT::ATTRIBUTE* attribute = element->GetAttribute(i);
    ++found.count;
    found.bytes += attribute->GetName().size() + attribute->GetValue().size();
  }
  for (int i = 0; i < element->GetNumberOfElements(); ++i) CountAttributes(element->GetElement(i), found);
}

void CountAttributes(pugi::xml_node node, ATTRIBUTES& found) {
  for (pugi::xml_attribute attribute : node.attributes()) {
    ++found.count;
    found.bytes += std::strlen(attribute.name()) + std::strlen(attribute.value());
  }
  for (pugi::xml_node child : node.children()) CountAttributes(child, found);
}

bool SameAttributes() {
  static const bool same = [] {
    const std::string& page = Text();
    RAPIDXML ours;
    XML::ELEMENT* root = ours.Load(page.c_str());
    pugi::xml_document theirs;
    if (root == nullptr || !theirs.load_buffer(page.data(), page.size())) return false;
    ATTRIBUTES a, b;
    CountAttributes(root, a);
    CountAttributes(theirs.document_element(), b);
    return a.count > 0 && a == b;
  }();
  return same;
}

void BM_QuorlXmlLoadAndRead(benchmark::State& state) {
  const std::string& page = Text();
  if (!SameAttributes()) {
    state.SkipWithError("the walks disagree");
    return;
  }
  for (auto _ : state) {
    RAPIDXML document;
    XML::ELEMENT* root = document.Load(page.c_str());
    benchmark::DoNotOptimize(ReadAll(root));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_PugiXmlLoadAndRead(benchmark::State& state) {
  const std::string& page = Text();
  if (!SameAttributes()) {
    state.SkipWithError("the walks disagree");
    return;
  }
  for (auto _ : state) {
    pugi::xml_document document;
    document.load_buffer(page.data(), page.size());
    benchmark::DoNotOptimize(ReadAll(document.document_element()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_RapidXmlParse(benchmark::State& state) {
  const std::string& page = Text();
  std::vector<char> text(page.begin(), page.end());
  text.push_back('\0');
  for (auto _ : state) {
    rapidxml::xml_document<char> document;
    document.parse<rapidxml::parse_non_destructive>(text.data());
    benchmark::DoNotOptimize(document.first_node());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_PugiXmlLoad(benchmark::State& state) {
  const std::string& page = Text();
  for (auto _ : state) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(page.data(), page.size());
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

// The engine's document and pugixml one after the other in every
// iteration, each timed on its own: on a shared machine whose load swings
// from second to second, the ratio of the two sums compares them under the
// same conditions. Counters: milliseconds per load of each, and the ratio.
template <class OURS, class THEIRS>
void Paired(benchmark::State& state, OURS ours, THEIRS theirs) {
  if (!SameAttributes()) {
    state.SkipWithError("the walks disagree");
    return;
  }
  using CLOCK = std::chrono::steady_clock;
  double oursSeconds = 0, theirsSeconds = 0;
  bool oursFirst = true;  // the order alternates, so neither always follows the other
  for (auto _ : state) {
    const auto start = CLOCK::now();
    oursFirst ? ours() : theirs();
    const auto middle = CLOCK::now();
    oursFirst ? theirs() : ours();
    const auto end = CLOCK::now();
    const double first = std::chrono::duration<double>(middle - start).count();
    const double second = std::chrono::duration<double>(end - middle).count();
    oursSeconds += oursFirst ? first : second;
    theirsSeconds += oursFirst ? second : first;
    oursFirst = !oursFirst;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["quorl_ms"] = oursSeconds / n * 1e3;
  state.counters["pugixml_ms"] = theirsSeconds / n * 1e3;
  state.counters["ratio"] = oursSeconds / theirsSeconds;
}

void BM_PairedLoadAndRelease(benchmark::State& state) {
  const std::string& page = Text();
  Paired(
      state,
      [&] {
        RAPIDXML document;
        benchmark::DoNotOptimize(document.Load(page.c_str()));
      },
      [&] {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(page.data(), page.size()));
      });
}

void BM_PairedLoadReadAndRelease(benchmark::State& state) {
  const std::string& page = Text();
  Paired(
      state,
      [&] {
        RAPIDXML document;
        benchmark::DoNotOptimize(ReadAll(document.Load(page.c_str())));
      },
      [&] {
        pugi::xml_document document;
        document.load_buffer(page.data(), page.size());
        benchmark::DoNotOptimize(ReadAll(document.document_element()));
      });
}

}  // namespace

BENCHMARK(BM_PairedLoadAndRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedLoadReadAndRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorlXmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorlXmlLoadAndRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorlXmlLoadAndRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidXmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiXmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiXmlLoadAndRead)->Unit(benchmark::kMillisecond);
