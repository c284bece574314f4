// TrueType fonts: the bytes as a font file of the fonts folder, opened and
// checked; a font taken is asked for its names, the metrics and bitmaps of
// a few characters and the outlines of its first glyphs.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FUZZ.h"
#include "RESOURCEFOLDERS.h"
#include "TTF.h"

namespace {

// A resource root of the process's own, made once.
const std::string& Root() {
  static const std::string root = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorl-fuzz-ttf-XXXXXX";
    const std::string made = mkdtemp(pattern.data()) ? pattern : std::string(".");
    std::filesystem::create_directories(made + "/fonts");
    return made;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RESOURCEFOLDERS::Instance()->SetBase(Root());
  std::ofstream(Root() + "/fonts/fuzz.ttf", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  QUORL::TTF font;
  if (!font.Load("fuzz.ttf")) return 0;
  font.SetPixelHeight(24.0f);
  QUORL::TTF::METRICS metrics;
  for (const uint32_t codePoint : {0x20u, 0x41u, 0xE9u, 0x20ACu}) {
    font.GetGlyphMetrics(codePoint, metrics);
    font.RenderGlyph(codePoint);
  }
  for (int32_t glyph = 0; glyph < 4; ++glyph) font.GetOutline(glyph);
  return 0;
}
