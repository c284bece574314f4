// TrueType fonts: the bytes as a font file of the fonts folder, opened and
// checked; a font taken is asked for its names, the metrics and bitmaps of
// a few characters and the outlines of its first glyphs. A font taken must
// have a finite scale: every metric in pixels is converted to an integer
// through it (the sanitizer of some compilers does not check that
// conversion, so the target does).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FUZZ.h"
#include "RESOURCEFOLDERS.h"
#include "TTF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = FuzzFolder("ttf");
  std::filesystem::create_directories(root + "/fonts");
  RESOURCEFOLDERS::Instance()->SetBase(root);
  WriteFuzzFile(root + "/fonts/fuzz.ttf", data, size);
  QUORL::TTF font;
  if (!font.Load("fuzz.ttf")) return 0;
  font.SetPixelHeight(24.0f);
  if (!std::isfinite(font.GetScale())) std::abort();
  QUORL::TTF::METRICS metrics;
  for (const uint32_t codePoint : {0x20u, 0x41u, 0xE9u, 0x20ACu}) {
    font.GetGlyphMetrics(codePoint, metrics);
    font.RenderGlyph(codePoint);
  }
  for (int32_t glyph = 0; glyph < 4; ++glyph) font.GetOutline(glyph);
  return 0;
}
