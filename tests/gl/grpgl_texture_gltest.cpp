// Texture uploads against a real context: formats by bits per pixel, cube
// faces, the filter switch, and the special textures going through the unit
// table.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "GLFixture.h"
#include "GRPGL.h"

namespace {

// Puts back the two switches a test may turn off.
class GrpglTexture : public GLFixture {
 protected:
  // The switches are global, so one left at false would change the uploads of whichever test runs
  // next. Resetting them here also covers a test that ends early at a failed assertion.
  void TearDown() override {
    GRPGL::TEXTURE::LinearFiltering = true;
    GRPGL::TEXTURE::GenerateMipmaps = true;
    GLFixture::TearDown();
  }
};

// Asks about whatever texture is bound to the target on the active unit, so the caller must leave
// the right one bound.
GLint Parameter(GLenum target, GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(target, name, &value);
  return value;
}

// A level that was never defined reports width 0, which is how the tests below detect missing
// mipmaps. For a cube map the target must be one face, not GL_TEXTURE_CUBE_MAP.
GLint LevelParameter(GLenum target, GLint level, GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(target, level, name, &value);
  return value;
}

TEST_F(GrpglTexture, TwentyFourBitsOnACubeFace) {
  unsigned int cube = GRPGL::TEXTURE::Generate();
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_CUBE_MAP, cube);
  // A row of two RGB texels is 6 bytes. Under GL's default alignment of 4 the second row would be
  // read from byte 8, running past the end of the 12-byte array.
  GRPGL::TEXTURE::SetUnpackAlignment(1);
  const std::array<unsigned char, 2 * 2 * 3> pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  GRPGL::TEXTURE::Set(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 2, 2, 24, pixels.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  EXPECT_EQ(LevelParameter(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_TEXTURE_WIDTH), 2);
  std::array<unsigned char, 12> back{};
  // The same holds for the read-back: with padded rows GL would write beyond the 12 bytes of back.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(back, pixels);
  // No mipmaps for a single face; filters and wrap on the cube map.
  EXPECT_EQ(LevelParameter(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 1, GL_TEXTURE_WIDTH), 0);
  // With level 0 alone a mipmapping minification filter would leave the cube map incomplete, so
  // plain GL_LINEAR is expected.
  EXPECT_EQ(Parameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(Parameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(Parameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_REPEAT);
  GRPGL::TEXTURE::Delete(cube);
}

TEST_F(GrpglTexture, FormatsFollowBitsPerPixel) {
  struct CASE {
    int bits;
    GLint internalFormat;
  };
  const std::vector<CASE> cases = {{8, GL_RED}, {16, GL_LUMINANCE_ALPHA}, {24, GL_RGB}, {32, GL_RGBA}};
  GRPGL::TEXTURE::SetUnpackAlignment(1);
  const std::array<unsigned char, 16> pixels{};
  for (const CASE& c : cases) {
    // The queries below name no texture; they rely on Create leaving its texture bound. Level 1 of
    // a 2 x 2 image is 1 texel wide.
    unsigned int texture = GRPGL::TEXTURE::Create(GL_TEXTURE_2D, 2, 2, c.bits, pixels.data());
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat) << c.bits;
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 1) << "mipmaps for " << c.bits;
    GRPGL::TEXTURE::Delete(texture);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GrpglTexture, NearestFilteringWhenLinearIsOff) {
  GRPGL::TEXTURE::LinearFiltering = false;
  GRPGL::TEXTURE::GenerateMipmaps = false;
  const std::array<unsigned char, 16> pixels{};
  unsigned int texture = GRPGL::TEXTURE::Create(GL_TEXTURE_2D, 2, 2, 32, pixels.data());
  EXPECT_EQ(Parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(Parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(Parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 0);
  GRPGL::TEXTURE::Delete(texture);
}

// The depth texture goes through Generate and Bind: the unit table names it
// and the highest id covers it.
TEST_F(GrpglTexture, DepthTexturesGoThroughTheUnitTable) {
  // Another texture occupies unit 0 first, so the check on Units[0] passes only if CreateDepth
  // replaced the entry.
  unsigned int other = GRPGL::TEXTURE::Generate();
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, other);
  unsigned int depth = GRPGL::TEXTURE::CreateDepth(16, 8);
  EXPECT_EQ(GRPGL::TEXTURE::Units[0].texture, depth);
  EXPECT_GE(GRPGL::TEXTURE::HighestId, depth);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 16);
  EXPECT_EQ(Parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

  // Binding the other texture again must reach GL.
  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_2D, other);
  // Asks GL instead of the table. Had the entry still named other while depth was bound, a Bind
  // that skips repeated textures would have left depth in place.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, static_cast<GLint>(other));

  unsigned int cube = GRPGL::TEXTURE::CreateDepthCubemap(8, 8);
  EXPECT_EQ(GRPGL::TEXTURE::Units[0].target, static_cast<unsigned int>(GL_TEXTURE_CUBE_MAP));
  EXPECT_EQ(LevelParameter(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH), 8);
  EXPECT_EQ(Parameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);

  unsigned int environment = GRPGL::TEXTURE::CreateCubemapFloat(4, 4, true);
  // The trilinear filter needs a full mipmap chain, so level 1 must exist too: 4 texels halve to
  // 2.
  EXPECT_EQ(Parameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(LevelParameter(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 1, GL_TEXTURE_WIDTH), 2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  for (unsigned int texture : {other, depth, cube, environment}) GRPGL::TEXTURE::Delete(texture);
}

}  // namespace
