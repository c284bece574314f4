// Textures and materials on the GPU: lazy upload, frame selection, formats,
// filters, unpack alignment, texture units of sub-materials, blending state,
// sprite cells through "texturematrix" (drawn and read back) and binding
// with every built-in entity program.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "EntityDrawFixture.h"
#include "GRPMATRIX.h"
#include "LogCapture.h"
#include "SHADER.h"
#include "STOPREQUEST.h"
#include "texture_fixture.h"

using QUORL::IMAGE;
using QUORL::MATERIAL;
using QUORL::SHADER;
using QUORL::TEXTURE;

namespace {

// Runs textures and materials against a live GL context and checks them through GL's own queries
// as well as the objects' getters. A test writes small PNG files into the root, makes a TEXTURE or
// MATERIAL from them, and lets GetGLTexture or Bind trigger the upload. The static helpers then
// ask GL what arrived. The same fixture serves the material tests further down under a second
// name, so both groups share the set-up. Bindings, blending, uniforms and the stop request are
// state outside the objects, so the order of binds and checks inside a test matters.
class EntityTexture : public EntityDrawFixture {
 protected:
  void SetUp() override {
    // A fatal assertion in the base set-up only leaves that function, so it has to be asked for
    // here before anything more is built.
    EntityDrawFixture::SetUp();
    if (HasFatalFailure()) return;
    root = std::make_unique<TextureRootFixture>();
    library = MATERIAL::LIBRARY::Instance();
  }
  void TearDown() override {
    // The root goes first, while what the base fixture set up still stands: the reverse of SetUp.
    root.reset();
    EntityDrawFixture::TearDown();
  }

  // Switches GL to the unit in question, reads its binding and switches back to the unit the
  // wrapper has recorded as active. Without the last switch GL and the wrapper would disagree, and
  // later binds could land on the wrong unit.
  static GLint Bound2D(unsigned int unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(GL_TEXTURE0 + GRPGL::TEXTURE::ActiveUnit);
    return name;
  }
  // Binds the texture on whichever unit is active and leaves it there, behind the wrapper's back.
  // Use it for questions about a texture, not between a Bind and a check of that unit.
  static GLint Parameter(GLuint name, GLenum parameter) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
  }
  // The format GL holds for level 0. Like Parameter, it leaves the texture bound on the active
  // unit.
  static GLint InternalFormat(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
    return value;
  }

  std::unique_ptr<TextureRootFixture> root;
  MATERIAL::LIBRARY* library = nullptr;
};

TEST_F(EntityTexture, UploadsAtFirstRequestAndSelectsFramesByTruncation) {
  for (int i = 0; i < 3; i++) root->WriteSolidPNG("f" + std::to_string(i) + ".png", 2, 2, 3, 40 * i);
  TEXTURE texture;
  texture.CreateFromFiles({"f0.png", "f1.png", "f2.png"}, 0);
  EXPECT_TRUE(texture.GetFrames().empty());  // nothing on the GPU yet
  LogCapture log;
  // 5.7 is cut to 5, and 5 wraps over the three frames to 5 % 3 = 2. Rounding would give 6 and so
  // frame 0.
  texture.SetFrame(5.7f);
  const uint32_t name = texture.GetGLTexture();
  ASSERT_EQ(texture.GetFrames().size(), 3u);
  EXPECT_TRUE(texture.IsUploaded());
  EXPECT_EQ(name, texture.GetFrames()[2].glName);
  texture.SetFrame(0);
  EXPECT_EQ(texture.GetGLTexture(), texture.GetFrames()[0].glName);
  EXPECT_NE(texture.GetFrames()[0].glName, texture.GetFrames()[1].glName);
  // One line per file, all after the log was opened: the second request only picks another frame
  // and loads nothing.
  EXPECT_EQ(log.TextsFrom("QUORL::TEXTURE::LoadAsImage").size(), 3u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A large picture goes up in pieces that look at the stop request: one cut
// short leaves the texture with no frames, not uploaded, and no GL error.
bool RequestFound() { return true; }

TEST_F(EntityTexture, AnUploadTheStopCutsShortLeavesTheTextureNotUploaded) {
  root->WriteSolidPNG("large.png", 1200, 1200, 4, 90);  // level 0 past the piecewise upload's line
  TEXTURE texture;
  texture.CreateFromFiles({"large.png"}, 0);
  // The stop request is shared by the whole program, so it is cleared before and after. Afterwards
  // the look function is taken out first, because RequestFound answers true whenever it is asked
  // and would cut later uploads short as well.
  QUORL::STOPREQUEST::Clear();
  QUORL::STOPREQUEST::SetLook(&RequestFound);
  EXPECT_EQ(texture.GetGLTexture(), 0u);
  QUORL::STOPREQUEST::SetLook(nullptr);
  QUORL::STOPREQUEST::Clear();
  EXPECT_FALSE(texture.IsUploaded());
  EXPECT_TRUE(texture.GetFrames().empty());
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // Without the request the same texture goes up whole at its next use.
  EXPECT_NE(texture.GetGLTexture(), 0u);
  EXPECT_TRUE(texture.IsUploaded());
}

TEST_F(EntityTexture, FormatsFollowTheChannels) {
  const std::pair<int, GLint> cases[] = {{1, GL_RED}, {2, GL_LUMINANCE_ALPHA}, {3, GL_RGB}, {4, GL_RGBA}};
  for (const auto& [channels, format] : cases) {
    const std::string file = "c" + std::to_string(channels) + ".png";
    // A row is 3, 6, 9 or 12 bytes in the four cases. With an alignment of 4, GL would step 4, 8,
    // 12 and 12 bytes, so the first three would come out skewed and be read past the end of their
    // pixels.
    root->WriteSolidPNG(file, 3, 3, channels);  // odd rows: unpacked byte by byte
    TEXTURE texture;
    ASSERT_TRUE(texture.Create(file));
    ASSERT_EQ(texture.GetImage()->GetChannels(), channels);
    EXPECT_EQ(InternalFormat(texture.GetGLTexture()), format) << channels;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EntityTexture, NearestUnlessSmoothBeforeTheFirstUpload) {
  root->WriteSolidPNG("p.png", 2, 2, 4);
  TEXTURE plain, smooth, late;
  for (TEXTURE* texture : {&plain, &smooth, &late}) ASSERT_TRUE(texture->Create("p.png"));
  smooth.SetSmooth(true);
  EXPECT_EQ(Parameter(plain.GetGLTexture(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(Parameter(smooth.GetGLTexture(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(Parameter(smooth.GetGLTexture(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  // The upload happens here, with the filters of that moment. SetSmooth afterwards neither changes
  // them nor causes a new upload, which the unchanged name shows.
  const uint32_t name = late.GetGLTexture();
  late.SetSmooth(true);
  EXPECT_EQ(Parameter(late.GetGLTexture(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(late.GetGLTexture(), name);
}

TEST_F(EntityTexture, BindSetsTheUnpackAlignmentAndSkipsMissingImages) {
  root->WriteSolidPNG("rgba.png", 2, 2, 4);
  root->WriteSolidPNG("rgb.png", 2, 2, 3);
  TEXTURE rgba, rgb, missing;
  ASSERT_TRUE(rgba.Create("rgba.png"));
  ASSERT_TRUE(rgb.Create("rgb.png"));
  GLint alignment = 0;
  // The alignment stays in GL after the bind. A row of this picture has 2 * 4 = 8 bytes and fits
  // an alignment of 4; the three-channel one below has 2 * 3 = 6 and needs 1.
  rgba.Bind(3);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);
  EXPECT_EQ(Bound2D(3), GLint(rgba.GetGLTexture()));
  rgb.Bind(4);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 1);

  // No image: uploaded without frames, name 0, and the unit keeps its texture.
  EXPECT_TRUE(missing.Bind(3));
  // Having no image counts as done. An image without pixels does not, as
  // AnEmptyImageIsRetriedAtTheNextRequest shows.
  EXPECT_TRUE(missing.IsUploaded());
  EXPECT_EQ(missing.GetGLTexture(), 0u);
  EXPECT_EQ(Bound2D(3), GLint(rgba.GetGLTexture()));
}

// A first upload happens on the unit being bound: what a draw put on unit 0
// just before (a material's albedo) stays there.
TEST_F(EntityTexture, AFirstUploadLeavesUnitZeroAlone) {
  root->WriteSolidPNG("albedo.png", 2, 2, 4);
  root->WriteSolidPNG("specular.png", 2, 2, 4);
  TEXTURE albedo, specular;
  ASSERT_TRUE(albedo.Create("albedo.png"));
  ASSERT_TRUE(specular.Create("specular.png"));
  albedo.Bind(0);
  // This is the first use of the specular texture, so its upload happens inside this bind, with
  // unit 14 rather than unit 0 as the one to work on.
  specular.Bind(14);
  EXPECT_EQ(Bound2D(0), GLint(albedo.GetGLTexture()));
  EXPECT_EQ(Bound2D(14), GLint(specular.GetGLTexture()));
  EXPECT_EQ(GRPGL::TEXTURE::Units[0].texture, albedo.GetGLTexture()) << "the wrapper's table agrees";
}

TEST_F(EntityTexture, AnImageAttachedAfterAnUploadReplacesItsFrames) {
  root->WriteSolidPNG("old.png", 2, 2, 3);
  // Differs from the old picture in width (4 against 2) and in channels (4 against 3), so the
  // checks below show whose pixels went up, not just that the name changed.
  root->WriteSolidPNG("new.png", 4, 2, 4);
  TEXTURE texture;
  ASSERT_TRUE(texture.Create("old.png"));
  const uint32_t old = texture.GetGLTexture();
  TEXTURE other;
  ASSERT_TRUE(other.Create("new.png"));
  texture.SetImage(other.GetImage(), 0);
  const uint32_t renewed = texture.GetGLTexture();
  ASSERT_EQ(texture.GetFrames().size(), 1u);
  EXPECT_NE(renewed, old);
  EXPECT_EQ(texture.GetFrames()[0].width, 4.0f);
  EXPECT_EQ(InternalFormat(renewed), GL_RGBA);
}

TEST_F(EntityTexture, AnEmptyImageIsRetriedAtTheNextRequest) {
  TEXTURE texture;
  IMAGE* empty = IMAGE::CreateEmpty();
  // The image claims one frame but has no pixels for it, so the upload is tried and gives name 0.
  empty->SetFrameCount(1);
  texture.SetImage(empty, 0);
  EXPECT_EQ(texture.GetGLTexture(), 0u);
  EXPECT_FALSE(texture.IsUploaded());
  root->WriteSolidPNG("late.png", 2, 2, 3);
  TEXTURE late;
  ASSERT_TRUE(late.Create("late.png"));
  texture.SetImage(late.GetImage(), 0);
  EXPECT_NE(texture.GetGLTexture(), 0u);
  // The test owns this image. It is deleted only now that the texture has been given another one
  // and no longer refers to it.
  delete empty;
}

TEST_F(EntityTexture, SixFilesMakeOneCubeMapWithoutMipmaps) {
  for (int face = 0; face < 6; face++) root->WriteSolidPNG("sky/" + std::to_string(face) + ".png", 4, 4, 3, 40 * face);
  std::vector<std::string> faces;
  for (int face = 0; face < 6; face++) faces.push_back("sky/" + std::to_string(face) + ".png");
  TEXTURE* cube = library->CreateCubeMapMaterial("sky", faces)->GetTexture(0);
  const uint32_t name = cube->GetGLTexture();
  ASSERT_NE(name, 0u);
  // The six pictures are the faces of one frame, not six frames of an animation.
  EXPECT_EQ(cube->GetFrames().size(), 1u);
  glBindTexture(GL_TEXTURE_CUBE_MAP, name);
  for (int face = 0; face < 6; face++) {
    GLint width = 0;
    // GL numbers the six face targets consecutively from POSITIVE_X, so adding 0 to 5 reaches them
    // all.
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4) << face;
  }
  // The switch is global to the wrapper; left off, it would also take the mipmaps from textures
  // uploaded later.
  EXPECT_TRUE(GRPGL::TEXTURE::GenerateMipmaps);  // the wrapper's switch is back
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

using EntityMaterial = EntityTexture;

TEST_F(EntityMaterial, SubMaterialSlotsBindOnUnitsPlus22) {
  Program("texture");
  MATERIAL* material = library->CreateFromTextures("two", {{0, "rgba(1,0,0,1)"}, {2, "rgba(0,1,0,1)"}});
  // As sub-material 1 the slots move up by 22 units, the number of named map slots: slot 0 goes to
  // unit 22, slot 2 to unit 24.
  material->Bind(1);
  EXPECT_EQ(Bound2D(22), GLint(material->GetTexture(0)->GetGLTexture()));
  EXPECT_EQ(Bound2D(24), GLint(material->GetTexture(2)->GetGLTexture()));
  // The two comparisons above would also hold if both sides were 0, so a real texture is asked for
  // here.
  EXPECT_NE(Bound2D(22), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EntityMaterial, AFourChannelAlbedoLeavesAlphaBlendingOn) {
  root->WriteSolidPNG("opaque.png", 2, 2, 3);
  root->WriteSolidPNG("cutout.png", 2, 2, 4);
  Program("texture");
  // Both switches outlive a bind, so the test starts from a known state and puts it back at the
  // end. Otherwise the first check could see what an earlier draw left on.
  GRPGL::SetBlending(false, 0);
  GRPGL::SetAlphaToCoverage(false);
  library->CreateFromTextures("opaque", {{0, "opaque.png"}})->Bind(0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  library->CreateFromTextures("cutout", {{0, "cutout.png"}})->Bind(0);
  library->CreateFromTextures("opaque", {{0, "opaque.png"}})->Bind(0);  // switches nothing off
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE));
  GLint source = 0, destination = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  glGetIntegerv(GL_BLEND_DST_RGB, &destination);
  EXPECT_EQ(source, GL_SRC_ALPHA);
  EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
  GRPGL::SetBlending(false, 0);
  GRPGL::SetAlphaToCoverage(false);
}

// A 2 x 2 sheet of four colours: frame 5 selects cell 1 (first row, right),
// which the quad then shows.
TEST_F(EntityMaterial, SpriteFrameSelectsTheCellThatIsDrawn) {
  const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  // Integer division maps a pixel to its cell: pixel (3, 0) gives 0 * 2 + 1 = 1, green.
  root->WritePNG("sheet.png", 4, 4, 3, [&](int x, int y, int c) { return colours[(y / 2) * 2 + x / 2][c]; });
  SHADER* program = Program("texture");
  MATERIAL* material = library->CreateFromTextures("sheet", {{0, "sprite(sheet.png,2,2)"}});
  // Four cells, so 5 wraps to 5 % 4 = 1: column 1, row 0. The matrix then scales by 1/2 and shifts
  // by 0.5 across and 0 down.
  material->SetFrame(5);
  ClearTarget();
  material->Bind(0);
  GLfloat matrix[16] = {};
  // GL returns the matrix column by column: element 0 is the scale in x, elements 12 and 13 are
  // the shift in x and y.
  glGetUniformfv(GLuint(program->program), program->matrices.texturematrix, matrix);
  EXPECT_FLOAT_EQ(matrix[0], 0.5f);
  EXPECT_FLOAT_EQ(matrix[12], 0.5f);
  EXPECT_FLOAT_EQ(matrix[13], 0.0f);
  Draw(Quad());
  const PIXEL pixel = Pixel(4, 4);
  EXPECT_NEAR(pixel[0], 0, 1e-3);
  EXPECT_NEAR(pixel[1], 1, 1e-3);
  EXPECT_NEAR(pixel[2], 0, 1e-3);

  // Without a grid: the identity.
  library->CreateFromTextures("plain", {{0, "rgba(1,1,1,1)"}})->Bind(0);
  // A uniform keeps its value until it is set again, so a material without a grid has to write the
  // identity, or it would be drawn with the cell of the sheet before it.
  glGetUniformfv(GLuint(program->program), program->matrices.texturematrix, matrix);
  EXPECT_FLOAT_EQ(matrix[12], 0.0f);
  EXPECT_FLOAT_EQ(matrix[0], 1.0f);
}

TEST_F(EntityMaterial, BindingWithEveryBuiltInProgramRaisesNoGLError) {
  root->WriteSolidPNG("sheet.png", 4, 4, 4);
  // Mixes a sprite sheet, plain colours and a file that was not written, so binding also meets a
  // slot without a picture.
  MATERIAL* material = library->CreateFromTextures(
      "every", {{0, "sprite(sheet.png,2,2)"}, {1, "rgba(0.5,0.5,1,1)"}, {5, "rgba(1,1,1,1)"}, {7, "missing.png"}});
  material->emissiveColour = QUORL::COLOR(1, 0.5f, 0.25f, 1);
  // Takes away an error left from before, so that the first check in the loop sees only what Bind
  // raised.
  glGetError();
  for (const SHADER::BUILTIN& builtin : SHADER::ReadBuiltInList()) {
    SHADER* program = SHADER::Get(builtin.name);
    // Uniforms go to the program in use, so it has to be current before the material is bound.
    SHADER::Use(program);
    ASSERT_NE(program->program, -1) << builtin.name;
    for (int index : {0, 1}) {
      material->Bind(index);
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << builtin.name << " as sub-material " << index;
    }
  }
}

}  // namespace
