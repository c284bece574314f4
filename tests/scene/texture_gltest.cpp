// Textures and materials on a real context: the lazy upload and its pixel
// formats, image frames over four GL names, the refused reflection kind,
// cube maps, GL names going with their texture, and a default material's
// block as the "Diffuse" program receives it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "BASE64.h"
#include "GLFixture.h"
#include "GRPGL.h"
#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPSHADER.h"
#include "GRPSHADERLIBRARY.h"
#include "GRPTEXTURE.h"
#include "LogCapture.h"
#include "PROFILER.h"
#include "PngWriter.h"

namespace {

// Checks textures against what GL itself reports: tests create a texture from memory, an image or
// Base64 text, trigger the upload, then query formats, bindings and pixels. Creation only keeps
// the pixels; the first Bind or request for a GL name uploads them. The same bindings are also
// kept in the GRPGL unit records, so the two have to agree, and a test that changes GL state
// directly must put the record right. Everything runs while the fixture's context is current,
// including the deletion of textures and programs.
class TextureGL : public GLFixture {
 protected:
  TextureGL() : GLFixture(16, 16) {}
};

// frameTotal frames of w x h RGBA pixels, frame i filled with 10 x (i + 1).
class FRAMESIMAGE : public GRPIMAGE {
 public:
  // Fills the base's fields directly in place of a decoder. The fill value fits a byte for up to
  // 25 frames (250), so a frame can be recognised by any of its bytes.
  FRAMESIMAGE(int w, int h, int frameTotal) {
    width = w;
    height = h;
    channels = 4;
    bitsPerPixel = 32;
    AllocateFrames(frameTotal);
    for (int i = 0; i < frameTotal; i++) {
      frames[i] = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h * 4)));
      std::memset(frames[i], 10 * (i + 1), static_cast<size_t>(w * h * 4));
    }
    frameCount = frameTotal;
  }
};

// Room for one value only: queries that return several, such as GL_VIEWPORT, would write past it.
GLint Integer(GLenum query) {
  GLint value = 0;
  glGetIntegerv(query, &value);
  return value;
}

// Counts lines equal to the whole text, not lines containing it.
int Count(const LogCapture& log, const std::string& text) {
  int count = 0;
  for (const LogLine& line : log.lines) count += line.text == text;
  return count;
}

}  // namespace

TEST_F(TextureGL, FirstBindUploadsWithTheRightAlignmentAndFormat) {
  const struct {
    uint8_t bytes, bits;
    bool linear;
    GLint alignment, format, filter;
  } cases[] = {
      {3, 24, true, 1, GL_RGB, GL_LINEAR},
      {4, 32, true, 4, GL_RGBA, GL_LINEAR},
      {3, 24, false, 1, GL_RGB, GL_NEAREST},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.bytes));
    // 3 x 2 pixels: rows of 9 bytes only come out right with alignment 1.
    std::vector<uint8_t> pixels(3 * 2 * c.bytes);
    // The largest value is 23 x 7 = 161, so no byte wraps and all differ, and a shifted row cannot
    // pass for a correct one.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 7);
    GRPTEXTURE texture;
    texture.SetNameText("probe");
    texture.SetLinearSampling(c.linear);
    ASSERT_TRUE(texture.Create(pixels.data(), 0, 3, 2, c.bytes, c.bits, 0));
    // Capture starts after Create, so the single line expected below belongs to the upload done by
    // the first Bind.
    LogCapture log;
    EXPECT_TRUE(texture.Bind(1));
    EXPECT_TRUE(texture.IsUploaded());
    EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), c.alignment);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].source, "GRPTEXTURE::LoadToGPU");
    EXPECT_EQ(log.lines[0].level, 1);
    EXPECT_EQ(log.lines[0].text, "Loading texture to GPU : probe");

    const int32_t name = texture.GetGLName();
    ASSERT_GT(name, 0);
    EXPECT_EQ(GRPGL::TEXTURE::Units[1].texture, static_cast<unsigned int>(name));
    // A binding query answers for the active unit, so unit 1 is selected before reading what
    // Bind(1) left there.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), name);
    GLint format = 0, filter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(filter, c.filter);
    std::vector<uint8_t> back(pixels.size());
    // With the default pack alignment of 4, each 9-byte row would be padded to 12 on the way back
    // and overrun the 18-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, c.bytes == 3 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, pixels);
    glActiveTexture(GL_TEXTURE0);
    // The unit was switched by a direct GL call, so the record is set by hand to match; a stale
    // value would mislead code that relies on it.
    GRPGL::TEXTURE::ActiveUnit = 0;

    // Uploaded once: later binds log nothing and make no name.
    EXPECT_TRUE(texture.Bind(1));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(texture.GetGLNames().GetSize(), 1u);
  }
}

TEST_F(TextureGL, DepthAndFloatTexturesGetTheirOwnStorage) {
  GRPTEXTURE depth;
  ASSERT_TRUE(depth.Create(nullptr, 0, 4, 2, 4, 32, GRPTEXTURE::KIND_DEPTH));
  ASSERT_TRUE(depth.Bind(0));
  GLint format = 0, width = 0;
  // The variable receives a number of depth bits here; anything above zero means the storage
  // really has a depth component.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_DEPTH_SIZE, &format);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_GT(format, 0);
  EXPECT_EQ(width, 4);

  // Two RGB float pixels: all six floats go up (w x h x channels).
  class FLOATS : public GRPIMAGE {
   public:
    FLOATS() {
      width = 2;
      height = 1;
      channels = 3;
      AllocateFrames(1);
      frames[0] = static_cast<uint8_t*>(std::malloc(6 * sizeof(float)));
      const float values[6] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
      std::memcpy(frames[0], values, sizeof(values));
    }
    bool IsFloat() override { return true; }
  } image;
  GRPTEXTURE hdr;
  ASSERT_TRUE(hdr.CreateFromImage(&image, 0));
  ASSERT_TRUE(hdr.Bind(0));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGB32F);
  float back[6] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, back);
  // The last of the 2 x 1 x 3 floats is the one that would be lost if the size were counted in
  // pixels or bytes.
  EXPECT_EQ(back[5], 5.5f);
}

TEST_F(TextureGL, ImageFramesLoopAndClamp) {
  FRAMESIMAGE image(2, 2, 4);
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.CreateFromImage(&image, 0));
  ZVECTOR<int32_t>& names = texture.GetGLNames();
  // No Bind came before: asking for the names was enough to get one per frame.
  ASSERT_EQ(names.GetSize(), 4u);

  // Loop mode.
  const struct {
    float frame, current;
  } loop[] = {{5.7f, 1}, {3.0f, 3}, {4.0f, 0}, {-1.0f, static_cast<float>(0xFFFFFFFFu % 4)}};
  // The fraction is dropped and the rest taken modulo 4: 5.7 becomes 5, then 1. A frame of -1
  // wraps to 4294967295 as unsigned, which leaves 3. GetFrame still returns the number as
  // requested.
  for (const auto& step : loop) {
    texture.SetFrame(step.frame);
    EXPECT_EQ(texture.GetFrame(), step.frame);
    EXPECT_EQ(texture.GetCurrentFrame(), step.current) << step.frame;
    EXPECT_EQ(texture.GetGLName(), names.Get(static_cast<uint32_t>(step.current)));
    EXPECT_FALSE(texture.TakeFrameChanged());
  }

  // Clamp mode.
  texture.SetFrameMode(0);
  texture.SetFrame(2.5f);
  // The fraction is dropped, not rounded: 2.5 shows frame 2, which is not yet the last.
  EXPECT_EQ(texture.GetCurrentFrame(), 2.0f);
  EXPECT_FALSE(texture.TakeFrameChanged());
  texture.SetFrame(7.0f);
  // Frame 7 is clamped to the last index, 3, and arriving there raises both the end and the
  // changed flag.
  EXPECT_EQ(texture.GetCurrentFrame(), 3.0f);
  EXPECT_TRUE(texture.IsEndReached());
  EXPECT_TRUE(texture.TakeFrameChanged());
  // Taking the flag also clears it, so one change is reported to one caller.
  EXPECT_FALSE(texture.TakeFrameChanged());
  // At the end already: a second 7 clears the flag instead of setting it.
  texture.SetFrame(7.0f);
  EXPECT_FALSE(texture.IsEndReached());
  // Going back to 0 lets the end be reached again. The second 7 then clears the changed flag
  // before it is taken, so a caller has to read it between two SetFrame calls.
  texture.SetFrame(0.0f);
  texture.SetFrame(7.0f);
  texture.SetFrame(7.0f);
  EXPECT_FALSE(texture.TakeFrameChanged());
  EXPECT_EQ(texture.GetGLName(), names.Get(3));

  // One GL name: frames are ignored.
  GRPTEXTURE single;
  ASSERT_TRUE(single.Create(nullptr, 0, 1, 1, 4, 32, 0));
  // Asking for the name uploads the texture, so the frame is ignored for having a single name, not
  // for having none.
  ASSERT_GT(single.GetGLName(), 0);
  single.SetFrameMode(0);
  single.SetFrame(7.0f);
  EXPECT_EQ(single.GetFrame(), 0.0f);
  EXPECT_FALSE(single.TakeFrameChanged());
}

TEST_F(TextureGL, ReflectionKindIsRefusedWithoutMakingNames) {
  GRPTEXTURE texture;
  ASSERT_TRUE(texture.Create(nullptr, 0, 2, 2, 4, 32, 3));
  // The counter is global and earlier tests have moved it, so only the difference means something.
  const int32_t generated = GRPPROFILER::TexturesGenerated;
  LogCapture log;
  // Bind returns true although the kind is refused. The texture never counts as uploaded, so each
  // bind tries again and logs again.
  for (int frame = 0; frame < 10; frame++) EXPECT_TRUE(texture.Bind(0));
  EXPECT_EQ(GRPPROFILER::TexturesGenerated, generated);
  EXPECT_FALSE(texture.IsUploaded());
  EXPECT_EQ(texture.GetGLName(), -1);
  EXPECT_EQ(GRPGL::TEXTURE::Units[0].texture, 0u);  // nothing bound, not -1
  const auto refusals = log.From("GRPTEXTURE::LoadToGPUTexture2D");
  ASSERT_EQ(refusals.size(), 11u);  // ten binds and the GetGLName above
  EXPECT_EQ(refusals[0].level, 4);
  EXPECT_EQ(refusals[0].text, "GRPTEXTURE: Unsupported texture type: reflexion");
  EXPECT_EQ(Count(log, "Loading texture to GPU : "), 11);
}

TEST_F(TextureGL, CubeMapIsOneNameWithSixFaces) {
  FRAMESIMAGE image(2, 2, 6);
  GRPTEXTURE cube;
  ASSERT_TRUE(cube.CreateCubeMapFromImage(&image, 0));
  cube.SetCubeMap(true);
  LogCapture log;
  EXPECT_TRUE(cube.Bind(0));
  // Six frames share one name here, where an ordinary texture gets a name per frame.
  ASSERT_EQ(cube.GetGLNames().GetSize(), 1u);
  EXPECT_EQ(Integer(GL_TEXTURE_BINDING_CUBE_MAP), cube.GetGLName());
  EXPECT_EQ(GRPGL::TEXTURE::Units[0].target, static_cast<unsigned int>(GL_TEXTURE_CUBE_MAP));
  EXPECT_EQ(Count(log, "GRPTEXTURE: creating cubeface"), 6);
  GLint wrap = 0, filter = 0;
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &wrap);
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &filter);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(filter, GL_LINEAR);
  // Face 5 (negative z) holds frame 5's pixels.
  uint8_t pixel[16] = {};
  glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  // Frame 5 is filled with 10 x (5 + 1) = 60.
  EXPECT_EQ(pixel[0], 60);
}

TEST_F(TextureGL, GLNamesGoWithTheTextureAndARefill) {
  // Held by pointer so that the destructor can run in mid-test, while the context is still there
  // to be asked about the name.
  auto texture = std::make_unique<GRPTEXTURE>();
  ASSERT_TRUE(texture->Create(nullptr, 0, 1, 1, 4, 32, 0));
  const int32_t first = texture->GetGLName();
  ASSERT_TRUE(glIsTexture(static_cast<GLuint>(first)));

  // Text that is no picture leaves texture and GL name alone.
  LogCapture log;
  EXPECT_FALSE(texture->LoadFromBase64("bm90IGEgcGljdHVyZQ=="));
  EXPECT_EQ(log.From("GRPTEXTURE::LoadFromBase64").size(), 1u);
  EXPECT_TRUE(glIsTexture(static_cast<GLuint>(first)));
  EXPECT_EQ(texture->GetGLName(), first);
  // A failed load keeps the old pixels too, so the texture remains usable.
  EXPECT_NE(texture->GetFrameData(0), nullptr);

  // A refill from Base64 deletes the old GL texture and uploads anew.
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(2, 1, {9, 8, 7, 255}));
  ASSERT_TRUE(texture->LoadFromBase64(Base64Encode(png)));
  // Checked before GetGLName uploads again, because GL may hand out a deleted number a second time
  // and the check would then prove nothing.
  EXPECT_FALSE(glIsTexture(static_cast<GLuint>(first)));
  EXPECT_EQ(texture->GetWidth(), 2.0f);
  const int32_t second = texture->GetGLName();
  ASSERT_GT(second, 0);
  EXPECT_TRUE(glIsTexture(static_cast<GLuint>(second)));

  texture.reset();
  EXPECT_FALSE(glIsTexture(static_cast<GLuint>(second)));
}

TEST_F(TextureGL, MaterialBindsLayersOnTheirUnitsAndUploadsItsBlock) {
  GRPTEXTURE base, normal;
  ASSERT_TRUE(base.Create(nullptr, 0, 1, 1, 4, 32, 0));
  ASSERT_TRUE(normal.Create(nullptr, 0, 1, 1, 3, 24, 2));
  GRPMATERIAL material("plain");
  material.SetTexture(0, &base);
  material.SetTexture(2, &normal);
  EXPECT_TRUE(material.BindTextures());
  // A layer's index is also its unit: layers 0 and 2 fill units 0 and 2, and the unused layer 1
  // leaves unit 1 empty.
  EXPECT_EQ(GRPGL::TEXTURE::Units[0].texture, static_cast<unsigned int>(base.GetGLName()));
  EXPECT_EQ(GRPGL::TEXTURE::Units[2].texture, static_cast<unsigned int>(normal.GetGLName()));
  EXPECT_EQ(GRPGL::TEXTURE::Units[1].texture, 0u);

  GRPSHADERLIBRARY::Release();
  GRPCURRENTPROGRAM::Reset();
  GRPSHADERLIBRARY::Instance()->CreateDefaults();
  GRPSHADERPROGRAM* program = GRPSHADERLIBRARY::Find("Diffuse");
  ASSERT_NE(program, nullptr);
  // Made current before the upload, since glUniform calls write to the program in use.
  UseProgram(program);
  GRPNODE node;
  node.SetMaterial(&material);
  node.SetAnimatedProperty(nullptr, 6, 0, 0.5, 0.0);
  node.GetMaterialAttributes().SetOpacity(0.75f);
  material.GetAttributes().Upload(node.GetMaterialAttributes().GetDiffuseFactor(),
                                  node.GetMaterialAttributes().GetOpacity(), program);
  float m[16] = {};
  glGetUniformfv(program->GetProgram(), program->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT), m);
  // The node's opacity of 0.75 arrives in element 3 and the 0.5 set through property 6 in element
  // 13; the node's values are passed to the upload beside the material's own.
  const float expected[16] = {1, 1, 1, 0.75f, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0.5f, 0.4774648f, 1};
  for (int i = 0; i < 16; i++) EXPECT_NEAR(m[i], expected[i], 1e-6f) << "m" << i;
  // Released while the context still exists, so that GL programs are not deleted without one and
  // later tests start with an empty library.
  GRPSHADERLIBRARY::Release();
  GRPCURRENTPROGRAM::Reset();
}
