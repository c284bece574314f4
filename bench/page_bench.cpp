// The text work before a widget page is built (reference and escape
// conversion, lower-casing, the XML parse and a walk of the tree) beside
// libxml2's HTML reader with the same walk, on one generated page of 1,000
// elements; then the whole page Load with 100 style rules.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GRPWIDGETPAGEHTML.h"
#include "XML.h"

namespace {

// Both readers must count exactly this many on the checked page, so MakePage has to land on it and
// not merely come close.
constexpr int ELEMENTS = 1000;

// html + body + a style element, then rows of a div holding a heading, a
// paragraph with references and a button, five elements a row.
std::string MakePage(int rules) {
  std::string page = "<HTML><BODY><style>";
  for (int r = 0; r < rules; r++) {
    // Every third rule applies only on hover: r = 3 gives ".c3:hover" with a width of 13px, r = 4
    // a plain ".c4" with 14px.
    page += ".c" + std::to_string(r) + (r % 3 == 0 ? ":hover" : "") + " { width: " + std::to_string(10 + r) +
            "px; color: #A0B0C0; margin: 2px; }\n";
  }
  page += "</style>";
  // The html, body and style elements are already counted. From 3, 199 rows of five reach 998, and
  // two BR elements fill up to 1000. A change to a row's markup must change the step of five too.
  int count = 3;
  for (int row = 0; count + 5 <= ELEMENTS; row++) {
    const std::string n = std::to_string(row);
    // Rows take the rule classes in turn: with 10 rules, row 12 gets "c2 Row". With no rules the
    // divisor becomes 1, which avoids a remainder by zero.
    page += "<DIV id=\"Row" + n + "\" class=\"c" + std::to_string(row % (rules ? rules : 1)) + " Row\">";
    page += "<H2>T&iacute;tulo " + n + "</H2>";
    page += "<P style=\"color:red\">Caf&eacute; &amp; t&eacute; &#8212; n&#xBA; " + n + " &hellip;</P>";
    page += "<SPAN>Hola &quot;mundo&quot;</SPAN>";
    page += "<BUTTON id=\"B" + n + "\" action=\"go\">Vale</BUTTON></DIV>\n";
    count += 5;
  }
  while (count < ELEMENTS) {
    page += "<BR/>";
    count++;
  }
  page += "</BODY></HTML>";
  return page;
}

int CountElements(XML::ELEMENT* element) {
  if (!element) return 0;
  // A nameless element adds nothing itself, but its children are still walked.
  int count = element->GetName().empty() ? 0 : 1;
  const int children = element->GetNumberOfElements();
  for (int i = 0; i < children; i++) count += CountElements(element->GetElement(i));
  return count;
}

// Siblings are followed by the loop and children by recursion, so the depth of the calls follows
// the nesting, not the page's length. Attributes are touched but not counted.
int CountElements(xmlNode* node) {
  int count = 0;
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      count++;
      for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        benchmark::DoNotOptimize(attribute->children);
      }
    }
    count += CountElements(node->children);
  }
  return count;
}

int EnginePreParse(const std::string& page) {
  // The conversions rewrite the text in place, so each run starts from a fresh copy, whose cost is
  // part of the time.
  std::string text = page;
  GRPWIDGETPAGEHTML::ConvertText(text);
  GRPWIDGETPAGEHTML::LowerCase(text);
  RAPIDXML document;
  return CountElements(document.Load(text));
}

int Libxml2Parse(const std::string& page) {
  htmlDocPtr document = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  // A document that could not be made counts as 0, which fails the check in Page.
  const int count = document ? CountElements(xmlDocGetRootElement(document)) : 0;
  xmlFreeDoc(document);
  return count;
}

const std::string& Page() {
  // Built and checked once, on the first call; the benchmarks make that call before their loops,
  // so it is not timed.
  static const std::string page = [] {
    std::string text = MakePage(10);
    const int engine = EnginePreParse(text);
    const int peer = Libxml2Parse(text);
    if (engine != ELEMENTS || peer != ELEMENTS) {
      std::fprintf(stderr, "element counts differ: engine %d, libxml2 %d, expected %d\n", engine, peer, ELEMENTS);
      std::abort();
    }
    return text;
  }();
  return page;
}

void BM_PagePreParse(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(EnginePreParse(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_PagePreParse);

void BM_Libxml2HtmlRead(benchmark::State& state) {
  const std::string& page = Page();
  for (auto _ : state) benchmark::DoNotOptimize(Libxml2Parse(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Libxml2HtmlRead);

void BM_PageLoad100Rules(benchmark::State& state) {
  const std::string page = MakePage(100);
  // One page object serves all iterations, so its construction is not timed, while setting the
  // source is.
  GRPWIDGETPAGEHTML html("bench.html");
  for (auto _ : state) {
    html.SetSource(page);
    if (html.Load() != 0) state.SkipWithError("the page did not load");
  }
  state.counters["widgets"] = static_cast<double>(html.GetWidgets().GetSize());
}
BENCHMARK(BM_PageLoad100Rules)->Unit(benchmark::kMillisecond);

}  // namespace
