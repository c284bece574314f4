// Mutated fonts through the whole retained font path: a few bytes of the
// table directory, "name", "cmap", "loca" or "glyf" of a small DejaVu Sans
// cut are changed with a fixed seed, then the font is opened (every outline
// made), its names and style read, glyph elements built and now and then the
// atlas rendered. Every outcome must be a clean font or a refusal; the
// sanitizers report any read outside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../entity/font_fixture.h"
#include "GRPELEMENT.h"
#include "GRPFONT.h"
#include "LogCapture.h"
#include "STB.h"

namespace {

struct RANGE {
  uint32_t offset, length;
};

uint32_t ReadU32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (p[2] << 8) | p[3]; }

TEST(FontFuzz, MutatedOutlinesNamesAndCharacterMapsNeverReadOutsideTheFile) {
  FontFolder::Make();
  const std::string path = FontFolder::Path("mutated.ttf");
  std::ifstream in(FontFolder::Path("small.ttf"), std::ios::binary);
  const std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(original.size(), 1000u);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(original.data()), std::streamsize(original.size()));
  }

  std::vector<RANGE> ranges;
  const int tables = QUORL::STB::ReadU16BE(original.data() + 4);
  ranges.push_back({0, uint32_t(12 + 16 * tables)});
  for (const char* tag : {"name", "cmap", "loca", "glyf", "glyf"}) {
    for (int i = 0; i < tables; ++i) {
      const uint8_t* record = original.data() + 12 + 16 * i;
      if (std::memcmp(record, tag, 4) == 0 && ReadU32(record + 12) > 0)
        ranges.push_back({ReadU32(record + 8), ReadU32(record + 12)});
    }
  }
  ASSERT_EQ(ranges.size(), 6u);

  LogCapture quiet;
  std::mt19937 random(20261215);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  int opened = 0, built = 0;
  for (int round = 0; round < 800; ++round) {
    const RANGE& range = ranges[random() % ranges.size()];
    std::vector<uint32_t> changed;
    const int count = 1 + int(random() % 4);
    for (int i = 0; i < count; ++i) {
      const uint32_t at = range.offset + uint32_t(random() % range.length);
      changed.push_back(at);
      const char value = char(random() % 4 == 0 ? 0xFF : random());
      file.seekp(at);
      file.write(&value, 1);
    }
    file.flush();

    GRPFONT font;
    if (font.Open("mutated.ttf")) {
      ++opened;
      font.GetStyle();
      font.GetFile()->GetName(1);
      for (uint32_t code : {uint32_t('A'), uint32_t(0xF1), uint32_t(0x2603)}) {
        std::unique_ptr<GRPELEMENT> glyph(font.CreateGlyphElement(code));
        if (glyph) ++built;
      }
      if (round % 40 == 0) font.GetFile()->GetAtlas();
    } else {
      EXPECT_EQ(font.GetFile(), nullptr);
      EXPECT_EQ(font.GetStatus(), GRPFONT::STATUS_UNREADABLE);
    }
    for (uint32_t at : changed) {
      file.seekp(at);
      file.write(reinterpret_cast<const char*>(&original[at]), 1);
    }
  }
  file.flush();
  EXPECT_GT(opened, 0);
  EXPECT_GT(built, 0);
  FontFolder::Remove();
}

}  // namespace
