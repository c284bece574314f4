// Font loading and glyph rendering beside FreeType. GRPFONTMANAGER::Init
// over a fonts folder holding DejaVu Sans and Sans Bold (every outline of
// both read and made into contours) against FT_New_Face + FT_Load_Glyph
// (FT_LOAD_NO_SCALE) of every glyph of both; glyph counts and advances are
// checked equal first. Then the 110-glyph atlas at 64 px against
// FT_Load_Char(FT_LOAD_RENDER) of the same character set at 64 px.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GRPFONT.h"
#include "GRPFONTMANAGER.h"
#include "LOG.h"
#include "RESOURCEFOLDERS.h"

namespace {

const char* const kFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
const std::string kSystem = "/usr/share/fonts/truetype/dejavu/";

// A resource root whose "fonts" folder holds the two DejaVu files.
const std::string& Root() {
  static const std::string root = [] {
    char pattern[] = "/tmp/quorlfontbenchXXXXXX";
    const std::string made = mkdtemp(pattern);
    std::filesystem::create_directories(made + "/fonts");
    for (const char* file : kFiles) std::filesystem::copy_file(kSystem + file, made + "/fonts/" + file);
    QUORL::LOG::GetInstance()->SetEnabled(false);
    RESOURCEFOLDERS::Instance()->SetBase(made);
    return made;
  }();
  return root;
}

bool SameGlyphsAsFreeType() {
  Root();
  FT_Library library;
  if (FT_Init_FreeType(&library)) return false;
  bool same = true;
  for (const char* file : kFiles) {
    GRPFILETTF ours;
    FT_Face face;
    if (!ours.Open(file) || FT_New_Face(library, (kSystem + file).c_str(), 0, &face)) return false;
    same = same && ours.GetNumGlyphs() == face->num_glyphs;
    for (int index = 0; same && index < face->num_glyphs; ++index) {
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(ours.GetFontInfo(), index, &advance, &bearing);
      same = FT_Load_Glyph(face, FT_UInt(index), FT_LOAD_NO_SCALE) == 0 && face->glyph->advance.x == advance;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return same;
}

void FontManagerInit(benchmark::State& state) {
  if (!SameGlyphsAsFreeType()) {
    state.SkipWithError("glyph counts or advances differ from FreeType's");
    return;
  }
  for (auto _ : state) {
    GRPFONTMANAGER manager;
    manager.Init();
    benchmark::DoNotOptimize(manager.FindFont("dejavu sans", 1));
  }
}
BENCHMARK(FontManagerInit)->Unit(benchmark::kMillisecond);

void FreeTypeLoadEveryGlyph(benchmark::State& state) {
  FT_Library library;
  FT_Init_FreeType(&library);
  for (auto _ : state) {
    for (const char* file : kFiles) {
      FT_Face face;
      FT_New_Face(library, (kSystem + file).c_str(), 0, &face);
      for (int index = 0; index < face->num_glyphs; ++index) FT_Load_Glyph(face, FT_UInt(index), FT_LOAD_NO_SCALE);
      benchmark::DoNotOptimize(face->glyph->outline.n_points);
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(library);
}
BENCHMARK(FreeTypeLoadEveryGlyph)->Unit(benchmark::kMillisecond);

void GlyphAtlas(benchmark::State& state) {
  Root();
  for (auto _ : state) {
    GRPFILETTF file;
    file.Open(kFiles[0]);
    benchmark::DoNotOptimize(file.GetAtlas().GetPixels());
  }
}
BENCHMARK(GlyphAtlas)->Unit(benchmark::kMillisecond);

void FreeTypeRenderCharacterSet(benchmark::State& state) {
  FT_Library library;
  FT_Init_FreeType(&library);
  for (auto _ : state) {
    FT_Face face;
    FT_New_Face(library, (kSystem + kFiles[0]).c_str(), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, 64);
    for (uint32_t code : QUORL::TTF::CharacterSet) {
      FT_Load_Char(face, code, FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}
BENCHMARK(FreeTypeRenderCharacterSet)->Unit(benchmark::kMillisecond);

}  // namespace
