// Widget text and parts without a GL context: turning a paragraph into word
// children with their text elements (DejaVu Sans), a frame's update of a
// page where nothing changed, and a layout that asks the parts for the
// same geometry again (kept, not rebuilt).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GRPOBJECTBUILDER.h"
#include "GRPWIDGET.h"
#include "GRPWIDGETPAGE.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {

const char* WORDS[] = {"la", "carta", "del", "guerrero", "abre", "el", "libro", "de", "monstruos", "Victoria!"};

// A resource root whose "fonts" folder holds DejaVu Sans, made once.
void FontsOnce() {
  static bool made = [] {
    QUORL::DEBUG::SetLevel(5);
    char pattern[] = "/tmp/quorlbenchfontsXXXXXX";
    if (!mkdtemp(pattern)) return false;
    std::string root = pattern;
    std::error_code error;
    std::filesystem::create_directory(root + "/fonts", error);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", root + "/fonts/DejaVuSans.ttf",
                               error);
    RESOURCEFOLDERS::Instance()->SetBase(root);
    return !error;
  }();
  (void)made;
}

std::string Paragraph(int words) {
  std::string text;
  for (int i = 0; i < words; i++) text += std::string(i ? " " : "") + WORDS[i % 10];
  return text;
}

struct PAGE {
  GRPWIDGETPAGE page{"bench.html"};
  GRPWIDGET* root = nullptr;

  PAGE() {
    FontsOnce();
    root = page.CreateElement("html", nullptr, "root", "html", "font-family: 'DejaVu Sans'; font-size: 16px", nullptr);
    page.SetRoot(root);
    root->SetRoot(root);
    root->SetStyleValue(GRPSTYLEID::AVAILABLE_WIDTH, 1280, GRPSTYLEUNIT::KEYWORD);
    root->SetStyleValue(GRPSTYLEID::AVAILABLE_HEIGHT, 720, GRPSTYLEUNIT::KEYWORD);
    root->Update();
  }

  GRPWIDGET* Add(const std::string& style) {
    GRPWIDGET* widget = page.CreateElement("p", nullptr, "", "p", style, nullptr);
    root->AddChild(widget);
    return widget;
  }
};

// A paragraph of N words set and laid out: words per second.
void BM_ParagraphToWords(benchmark::State& state) {
  PAGE page;
  GRPWIDGET* p = page.Add("white-space: normal; width: 600px");
  const std::string text = Paragraph(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    p->SetText(text);
    page.root->Update();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParagraphToWords)->Arg(10)->Arg(60);

// A frame's update of 20 paragraphs of 30 words where nothing changed.
void BM_SteadyPageUpdate(benchmark::State& state) {
  PAGE page;
  for (int i = 0; i < 20; i++) {
    GRPWIDGET* p = page.Add("white-space: normal; width: 600px; background-color: #223; border: 1px solid red");
    p->SetText(Paragraph(30));
  }
  page.root->Update();
  for (auto _ : state) benchmark::DoNotOptimize(page.root->Update());
}
BENCHMARK(BM_SteadyPageUpdate);

// Boxes whose background, border, outline and shadow are asked for again
// with the same sizes (argument 0), as a layout that has not settled does,
// or with a width that changes every time (argument 1: all rebuilt).
void BM_PartsAskedAgain(benchmark::State& state) {
  PAGE page;
  std::vector<GRPWIDGET*> boxes;
  for (int i = 0; i < 50; i++) {
    boxes.push_back(
        page.Add("width: 120px; height: 40px; border-radius: 8; background-color: #345; border: 2px solid red; "
                 "outline: 1px solid blue; box-shadow: 2px 2px 6px 1px black"));
  }
  page.root->Update();
  const uint32_t bits = GRPWIDGETDIRTY::BACKGROUND_CREATE | GRPWIDGETDIRTY::BORDER_CREATE |
                        GRPWIDGETDIRTY::OUTLINE_CREATE | GRPWIDGETDIRTY::SHADOW_CREATE;
  const bool resize = state.range(0) != 0;
  int round = 0;
  for (auto _ : state) {
    round++;
    for (GRPWIDGET* box : boxes) {
      if (resize) box->SetWidth(120.0f + float(round & 1));
      box->SetDirty(bits);
    }
    page.root->Update();
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_PartsAskedAgain)->Arg(0)->Arg(1);

}  // namespace
