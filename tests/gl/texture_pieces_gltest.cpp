// Large pictures go up in pieces: level 0 in bands of rows and the mipmaps
// made a band at a time, with a look at the stop request once the storage is
// made and between two pieces; small ones go up whole, their mipmaps made the
// same way. What reaches GL is the picture whole, each level's texels the
// mean of the four above it, near what GL's own GenerateMipmap makes of the
// same picture, and a request between two pieces ends the upload there.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPGL.h"
#include "STOPREQUEST.h"

namespace {

class TexturePieces : public GLFixture {
 protected:
  void TearDown() override {
    QUORL::STOPREQUEST::SetLook(nullptr);
    QUORL::STOPREQUEST::Clear();
    GRPGL::TEXTURE::GenerateMipmaps = true;
    GLFixture::TearDown();
  }
};

// The same noise every run.
std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return bytes;
}

GLint LevelParameter(GLint level, GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
  return value;
}

// Every level of the bound 2-D texture, read back tightly packed.
std::vector<std::vector<uint8_t>> Levels(GLenum format, int bytesPerTexel) {
  std::vector<std::vector<uint8_t>> levels;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (GLint level = 0; LevelParameter(level, GL_TEXTURE_WIDTH) > 0; ++level) {
    const int w = LevelParameter(level, GL_TEXTURE_WIDTH), h = LevelParameter(level, GL_TEXTURE_HEIGHT);
    levels.emplace_back(size_t(w) * size_t(h) * size_t(bytesPerTexel));
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, levels.back().data());
  }
  return levels;
}

struct PICTURE {
  int width, height, bits;
  GLenum format;  // as read back
};

// Past the piece size (4 MiB), in each format, odd sides and rows whose
// length is not a multiple of the unpack alignment among them.
const PICTURE Large[] = {
    {1100, 1000, 32, GL_RGBA},
    {1031, 1371, 24, GL_RGB},
    {2500, 1800, 8, GL_RED},
    {1501, 1500, 16, GL_LUMINANCE_ALPHA},
};

// The look counts its calls and finds the request at the one asked for.
int looks = 0;
int requestAtLook = 0;
bool CountingLook() { return ++looks == requestAtLook; }

int BytesPerTexel(int bits) { return bits / 8; }

// The level below `above` (width x height, tightly packed): each texel the
// rounded mean of the 2 x 2 above it, an odd side's last row or column left
// out, a side of 1 taken twice.
std::vector<uint8_t> Halved(const std::vector<uint8_t>& above, int width, int height, int texel) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  std::vector<uint8_t> below(size_t(w) * size_t(h) * size_t(texel));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < texel; ++c) {
        unsigned sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const int sx = std::min(2 * x + dx, width - 1), sy = std::min(2 * y + dy, height - 1);
            sum += above[(size_t(sy) * size_t(width) + size_t(sx)) * size_t(texel) + size_t(c)];
          }
        below[(size_t(y) * size_t(w) + size_t(x)) * size_t(texel) + size_t(c)] = uint8_t((sum + 2) / 4);
      }
  return below;
}

TEST_F(TexturePieces, ALargePictureAndItsMipmapsReachGLWhole) {
  GRPGL::TEXTURE::SetUnpackAlignment(1);
  for (const PICTURE& picture : Large) {
    SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height) + ", " +
                 std::to_string(picture.bits) + " bits");
    const int texel = BytesPerTexel(picture.bits);
    const std::vector<uint8_t> pixels = Noise(size_t(picture.width) * picture.height * texel, uint32_t(picture.bits));
    ASSERT_GT(pixels.size(), size_t(4) << 20) << "the picture goes up in pieces";

    const unsigned int pieces = GRPGL::TEXTURE::Generate();
    GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, pieces);
    ASSERT_TRUE(GRPGL::TEXTURE::Set(GL_TEXTURE_2D, picture.width, picture.height, picture.bits, pixels.data()));
    const std::vector<std::vector<uint8_t>> made = Levels(picture.format, texel);
    // The last level, given while the chain is made, is GL's own again.
    GLint maxLevel = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    EXPECT_EQ(maxLevel, 1000);

    // The same picture through GL's GenerateMipmap.
    const unsigned int whole = GRPGL::TEXTURE::Generate();
    GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, whole);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(picture.format), picture.width, picture.height, 0, picture.format,
                 GL_UNSIGNED_BYTE, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    const std::vector<std::vector<uint8_t>> reference = Levels(picture.format, texel);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    ASSERT_EQ(made.size(), reference.size()) << "every level down to 1 x 1";
    EXPECT_TRUE(made[0] == pixels) << "level 0 is the picture";
    // Each level is the rounded mean of the 2 x 2 texels above it (an odd
    // side's last row or column left out, a side of 1 taken twice). GL's
    // own mipmaps, a filtered blit on this renderer, are within a few steps
    // of it on average while every level above has even sides; below an
    // odd side GL may weigh a wider footprint (how is the implementation's),
    // and on noise the two then part.
    int width = picture.width, height = picture.height;
    std::vector<uint8_t> above = pixels;
    bool evenAbove = true;  // every level above has even sides
    for (size_t level = 1; level < made.size(); ++level) {
      const int w = std::max(1, width / 2), h = std::max(1, height / 2);
      std::vector<uint8_t> expected = Halved(above, width, height, texel);
      ASSERT_EQ(made[level].size(), expected.size()) << "level " << level;
      EXPECT_TRUE(made[level] == expected) << "level " << level;
      evenAbove = evenAbove && width % 2 == 0 && height % 2 == 0;
      if (evenAbove) {
        double difference = 0;
        for (size_t i = 0; i < expected.size(); ++i) difference += std::abs(int(made[level][i]) - reference[level][i]);
        EXPECT_LT(difference / double(expected.size()), 3.0) << "level " << level << " beside GL's";
      }
      above = std::move(expected);
      width = w;
      height = h;
    }
    GRPGL::TEXTURE::Delete(pieces);
    GRPGL::TEXTURE::Delete(whole);
  }
}

// A small picture's level goes up whole, without a look at the request,
// and its mipmaps are made as a large one's are (GL's GenerateMipmap would
// have the renderer make the code of its blits at its first call), or none
// when none are asked for.
TEST_F(TexturePieces, ASmallPictureGoesUpWholeWithTheSameMipmaps) {
  const std::vector<uint8_t> pixels = Noise(size_t(512) * 300 * 4, 5);
  looks = 0;
  requestAtLook = -1;
  QUORL::STOPREQUEST::SetLook(&CountingLook);
  const unsigned int texture = GRPGL::TEXTURE::Create(GL_TEXTURE_2D, 512, 300, 32, pixels.data());
  EXPECT_EQ(looks, 0);
  const std::vector<std::vector<uint8_t>> made = Levels(GL_RGBA, 4);
  ASSERT_EQ(made.size(), 10u) << "mipmaps down to 1 x 1";
  EXPECT_TRUE(made[0] == pixels);
  std::vector<uint8_t> above = pixels;
  for (int level = 1, width = 512, height = 300; level < 10; ++level, width = std::max(1, width / 2),
           height = std::max(1, height / 2)) {
    above = Halved(above, width, height, 4);
    EXPECT_TRUE(made[size_t(level)] == above) << "level " << level;
  }
  GLint maxLevel = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
  EXPECT_EQ(maxLevel, 1000);
  GRPGL::TEXTURE::Delete(texture);

  GRPGL::TEXTURE::GenerateMipmaps = false;
  const unsigned int plain = GRPGL::TEXTURE::Create(GL_TEXTURE_2D, 512, 300, 32, pixels.data());
  EXPECT_EQ(Levels(GL_RGBA, 4).size(), 1u) << "no mipmaps asked for, none made";
  GRPGL::TEXTURE::Delete(plain);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}


TEST_F(TexturePieces, TheStopRequestBetweenTwoPiecesEndsTheUpload) {
  const PICTURE& picture = Large[0];
  const std::vector<uint8_t> pixels = Noise(size_t(picture.width) * picture.height * 4, 9);
  struct CASE {
    int requestAt;  // the look that finds the request
    bool mipmaps;
  };
  // Level 0 is 4.2 MB: a look once its storage is made, before its first
  // band, and one between its two bands; the mipmaps look before each of
  // theirs.
  for (const CASE& c : {CASE{1, true}, CASE{2, true}, CASE{3, true}, CASE{1, false}, CASE{2, false}}) {
    SCOPED_TRACE("the request at look " + std::to_string(c.requestAt) + (c.mipmaps ? ", with mipmaps" : ""));
    QUORL::STOPREQUEST::Clear();
    GRPGL::TEXTURE::GenerateMipmaps = c.mipmaps;
    looks = 0;
    requestAtLook = c.requestAt;
    QUORL::STOPREQUEST::SetLook(&CountingLook);
    const unsigned int texture = GRPGL::TEXTURE::Generate();
    GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, texture);
    EXPECT_FALSE(GRPGL::TEXTURE::Set(GL_TEXTURE_2D, picture.width, picture.height, 32, pixels.data()));
    EXPECT_EQ(looks, c.requestAt) << "no piece after the look that found the request";
    EXPECT_TRUE(QUORL::STOPREQUEST::Flagged());
    // The first look comes before level 0's first band, the second after
    // it, the third before the first band of level 1.
    EXPECT_EQ(LevelParameter(1, GL_TEXTURE_WIDTH) > 0, c.requestAt > 2);
    GRPGL::TEXTURE::Delete(texture);
  }
  // Without a request the same upload looks between its pieces and ends.
  QUORL::STOPREQUEST::Clear();
  GRPGL::TEXTURE::GenerateMipmaps = true;
  looks = 0;
  requestAtLook = -1;
  const unsigned int texture = GRPGL::TEXTURE::Generate();
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, texture);
  EXPECT_TRUE(GRPGL::TEXTURE::Set(GL_TEXTURE_2D, picture.width, picture.height, 32, pixels.data()));
  EXPECT_GT(looks, 2);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GRPGL::TEXTURE::Delete(texture);
}

}  // namespace
