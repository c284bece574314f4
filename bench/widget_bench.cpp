// The cascade on a page-sized tree: collecting candidates, restyling from
// them (against testing every rule of the sheets each time), reading
// inherited style values down a deep chain, applying declarations, and
// laying the whole page out again.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "LOG.h"

namespace {

const char* TAGS[] = {"div", "p", "span", "a", "li", "ul", "b", "td"};

// The built-in rules plus a page sheet of 64 rules, and 4^5 - 1 / 3 = 341
// widgets, four children each, every tenth one hovered.
struct PAGE {
  GRPWIDGETPAGE page{"bench.html"};
  std::vector<GRPWIDGET*> widgets;

  PAGE() {
    std::string css;
    for (int i = 0; i < 64; i++) {
      css += std::string(TAGS[i % 8]) + (i % 3 ? " " : ":hover ") + TAGS[(i / 8) % 8] + " .c" + std::to_string(i % 5) +
             ", #w" + std::to_string(i * 5) + " {width:" + std::to_string(i) + "px; color:red; margin:1px}\n";
    }
    page.ParseStyleSheet(css);
    GRPWIDGET* root = Add(nullptr, 0);
    page.SetRoot(root);
    Grow(root, 1);
  }

  GRPWIDGET* Add(GRPWIDGET* parent, int depth) {
    int n = static_cast<int>(widgets.size());
    std::string id = "w" + std::to_string(n);
    std::string tag = TAGS[(n + depth) % 8];
    GRPWIDGET* widget =
        page.CreateElement(tag, nullptr, id.c_str(), tag + " c" + std::to_string(n % 5), "height:2px", nullptr);
    if (parent) parent->AddChild(widget);
    widgets.push_back(widget);
    return widget;
  }

  void Grow(GRPWIDGET* parent, int depth) {
    if (depth > 4) return;
    for (int i = 0; i < 4; i++) Grow(Add(parent, depth), depth + 1);
  }
};

PAGE& Shared() {
  static PAGE* shared = [] {
    QUORL::DEBUG::SetLevel(5);
    return new PAGE();
  }();
  return *shared;
}

void BM_MatchStyleRules(benchmark::State& state) {
  PAGE& p = Shared();
  for (auto _ : state) {
    for (GRPWIDGET* widget : p.widgets) p.page.MatchStyleRules(widget);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.widgets.size()));
}
BENCHMARK(BM_MatchStyleRules);

// A restyle as the widgets do it: each widget's candidates re-tested.
void BM_RestyleFromCandidates(benchmark::State& state) {
  PAGE& p = Shared();
  for (GRPWIDGET* widget : p.widgets) p.page.MatchStyleRules(widget);
  for (auto _ : state) {
    for (GRPWIDGET* widget : p.widgets) widget->ApplyStyles();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.widgets.size()));
}
BENCHMARK(BM_RestyleFromCandidates);

// The same restyle without the cache: every rule of every sheet tested.
void BM_RestyleFromWholeSheets(benchmark::State& state) {
  PAGE& p = Shared();
  for (auto _ : state) {
    for (GRPWIDGET* widget : p.widgets) {
      for (GRPWIDGETSTYLESHEET* sheet : p.page.GetStyleSheets()) {
        for (uint32_t i = 0; i < sheet->rules.GetSize(); i++) {
          GRPWIDGETSTYLECLASS* rule = sheet->rules.FastGet(i);
          if (!rule->chain.empty() && rule->Matches(widget)) rule->ApplyTo(widget);
        }
      }
      widget->GetInlineStyle().ApplyTo(widget);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.widgets.size()));
}
BENCHMARK(BM_RestyleFromWholeSheets);

// An inherited value read at the bottom of a 5-level chain whose only value
// is at the root.
void BM_GetStyleValueInherited(benchmark::State& state) {
  PAGE& p = Shared();
  p.widgets.front()->SetStyleValue(GRPSTYLEID::COLOR, 3.0f, GRPSTYLEUNIT::KEYWORD);
  GRPWIDGET* leaf = p.widgets.back();
  for (auto _ : state) benchmark::DoNotOptimize(leaf->GetStyleValue(GRPSTYLEID::COLOR));
}
BENCHMARK(BM_GetStyleValueInherited);

// One rule of twelve common declarations applied to a widget.
void BM_ApplyDeclarations(benchmark::State& state) {
  PAGE& p = Shared();
  GRPWIDGETSTYLECLASS rule;
  p.page.GetStyleProcessor()->Process(&rule,
                                      "width: 120px; height: 2em; margin: 4px; padding: 2px 3px; "
                                      "border: 1px solid #808080; color: rgb(10,20,30); background-color: navy; "
                                      "display: inline-block; text-align: center; font-weight: bold; "
                                      "opacity: 0.8; z-index: 2");
  GRPWIDGET* widget = p.widgets[7];
  for (auto _ : state) rule.ApplyTo(widget);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rule.declarations.size()));
}
BENCHMARK(BM_ApplyDeclarations);

// Every widget of the page asks for layout, then one update serves it all
// (block and inline aligners, anonymous holders made in the warm-up).
void BM_LayoutPage(benchmark::State& state) {
  PAGE& p = Shared();
  GRPWIDGET* root = p.widgets.front();
  root->SetStyleValue(GRPSTYLEID::AVAILABLE_WIDTH, 1280.0f, GRPSTYLEUNIT::KEYWORD);
  root->SetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT, 720.0f, GRPSTYLEUNIT::KEYWORD);
  root->Update();
  for (auto _ : state) {
    for (GRPWIDGET* widget : p.widgets) widget->SetDirty(GRPWIDGETDIRTY::LAYOUT);
    root->Update();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(p.widgets.size()));
}
BENCHMARK(BM_LayoutPage);

}  // namespace
