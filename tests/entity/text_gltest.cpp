// A text mesh drawn with its atlas, plain ("text") and as a distance field
// ("textsdf"), and read back: the glyph stands upright (the atlas keeps
// glyphs upside down and the quads' texture coordinates turn them back),
// and the atlas uploads as one smooth red channel. One test, so that the
// program makes one GL context.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "EntityDrawFixture.h"
#include "FONT.h"
#include "IMAGE.h"
#include "MATERIAL.h"
#include "SHADER.h"
#include "TEXT.h"
#include "TEXTURE.h"
#include "TTF.h"
#include "font_fixture.h"

using QUORL::FONT;
using QUORL::MATERIAL;
using QUORL::SHADER;
using QUORL::TEXT;
using QUORL::TTF;

namespace {

class EntityTextDraw : public EntityDrawFixture {
 protected:
  static void SetUpTestSuite() { FontFolder::Make(); }
  static void TearDownTestSuite() { FontFolder::Remove(); }
  void TearDown() override {
    TTF::SetSignedDistanceField(false);
    EntityDrawFixture::TearDown();
  }

  static GLint TextureParameter(GLuint name, GLenum parameter) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
  }
  static GLint InternalFormat(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
    return value;
  }
};

TEST_F(EntityTextDraw, AnLStandsUprightFromBothAtlasKinds) {
  for (bool sdf : {false, true}) {
    SCOPED_TRACE(sdf ? "distance field" : "plain");
    TTF::SetSignedDistanceField(sdf);
    FONT font;
    ASSERT_TRUE(font.OpenTTF("DejaVuSans.ttf"));
    TTF::ATLAS& atlas = font.GetTTF()->GetAtlas();
    ASSERT_NE(atlas.GetPixels(), nullptr);
    EXPECT_EQ(atlas.GetShaderName(), sdf ? "textsdf" : "text");

    TEXT text;
    text.SetFont(&font);
    text.SetSize(64);
    text.SetAtlasScale(atlas.GetScale());
    QUORL::BOUNDINGBOXFLAG box;
    box.flag = 0;
    text.SetLayoutBox(box);
    text.SetText("L");
    ASSERT_EQ(text.GetVertexCount(), 6u);

    // The glyph's ink box (a distance field pads it by 5 pixels) fills the
    // clip square: with identity camera matrices the model matrix alone
    // places it.
    const float pad = sdf ? 5.0f : 0.0f;
    const QUORL::BOUNDINGBOX& bounds = text.GetBounds();
    const float x0 = bounds.minX + pad, x1 = bounds.maxX - pad;
    const float y0 = bounds.minY + pad, y1 = bounds.maxY - pad;
    float model[16] = {};
    model[0] = 2 / (x1 - x0);
    model[5] = 2 / (y1 - y0);
    model[10] = 1;
    model[15] = 1;
    model[12] = -1 - model[0] * x0;
    model[13] = -1 - model[5] * y0;

    SHADER* shader = Program(atlas.GetShaderName());
    SHADER::SetUniformMatrix(shader->matrices.model, model);
    SHADER::SetUniformVector4(shader->material.color, 1, 1, 1, 1);
    SHADER::SetUniformVector4(shader->material.selectioncolor, 0, 0, 0, 0);
    MATERIAL* material = atlas.GetMaterial();
    ASSERT_EQ(material->GetTexture(0), atlas.GetTexture());
    material->cutoff = 0;  // no outline around the distance-field glyph
    material->Bind(0);
    ClearTarget();
    text.Draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const GLuint name = atlas.GetTexture()->GetGLTexture();
    EXPECT_EQ(InternalFormat(name), GL_RED);
    EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // Plain coverage comes out red, the filled distance field white (grey
    // where its smoothing reaches a pixel centre: the glyph is only 8 pixels
    // tall here); what is not glyph is discarded and keeps the clear colour.
    auto expectInk = [&](int x, int y) {
      const PIXEL pixel = Pixel(x, y);
      EXPECT_GT(pixel[0], 0.6f) << x << "," << y;
      EXPECT_NEAR(pixel[1], sdf ? pixel[0] : 0.0f, 0.02f) << x << "," << y;
      EXPECT_NEAR(pixel[2], sdf ? pixel[0] : 0.0f, 0.02f) << x << "," << y;
    };
    auto expectEmpty = [&](int x, int y) {
      const PIXEL pixel = Pixel(x, y);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel[i], clearColour[i]) << x << "," << y << " component " << i;
    };
    for (int y : {0, 2, 4, 6, 7}) expectInk(0, y);  // the stem on the left
    for (int x : {2, 4, 6}) expectInk(x, 0);        // the foot at the bottom
    for (int x : {3, 5, 7}) {                       // nothing above the foot
      expectEmpty(x, 7);
      expectEmpty(x, 4);
    }
  }
}

}  // namespace
