// The built-in programs of the entity layer drawn into a float framebuffer on
// Mesa, for the formulas whose results can be checked by reading pixels back:
// alpha cut-outs, grey, faux-Phong, signed-distance text, the intro fade,
// vertex colours, multi-material slots, the spot-light cone, point-light
// distance maps (one face and all six through the geometry stage), bone
// skinning and morph targets.
//
// Sections: fixture, unlit programs, lit programs, depth programs,
// deforming programs.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "EntityDrawFixture.h"
#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "SHADER.h"

namespace {

using QUORL::SHADER;
using PIXEL = EntityDrawFixture::PIXEL;

// ============================================================ fixture

class EntityShaderPixels : public EntityDrawFixture {
 protected:
  static void ExpectPixel(const PIXEL& actual, const PIXEL& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
  }
};

// ============================================================ unlit programs

struct CUTOUTCASE {
  const char* program;
  float alpha;
  bool drawn;
};

// The fixed cut-out: alpha 0.19 is discarded, 0.2 drawn, by every program
// that applies it (the multi-material one through slot 0).
TEST_F(EntityShaderPixels, TexturesCutOutBelowAlphaPointTwo) {
  const std::vector<CUTOUTCASE> cases = {
      {"texture", 0.19f, false},       {"texture", 0.2f, true},         {"texture_tint", 0.19f, false},
      {"texture_tint", 0.2f, true},    {"blackandwhite", 0.19f, false}, {"blackandwhite", 0.2f, true},
      {"multimaterial", 0.19f, false}, {"multimaterial", 0.2f, true},
  };
  const GRPGL::BUFFER::MESH& quad = Quad();
  for (const CUTOUTCASE& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " alpha " + std::to_string(c.alpha));
    ClearTarget();
    Texel(0, 1, 1, 1, c.alpha);
    SHADER* shader = Program(c.program);
    SHADER::SetUniformVector4(shader->material.color, 1, 1, 1, 1);
    Draw(quad);
    ExpectPixel(Pixel(4, 4), c.drawn ? PIXEL{1, 1, 1, c.alpha} : clearColour);
  }
}

TEST_F(EntityShaderPixels, BlackAndWhiteTurnsRedIntoItsLuminance) {
  Texel(0, 1, 0, 0, 1);
  Program("blackandwhite");
  Draw(Quad());
  ExpectPixel(Pixel(3, 3), {0.2126f, 0.2126f, 0.2126f, 1});
}

struct FLATCASE {
  const char* program;
  PIXEL expected;
};

TEST_F(EntityShaderPixels, FlatColourProgramsDrawTheirColour) {
  const std::vector<FLATCASE> cases = {
      {"basic", {1, 1, 1, 1}}, {"diffuse", {0.1f, 0.2f, 0.3f, 0.4f}}, {"select", {0.9f, 0.8f, 0.7f, 0.6f}}};
  const GRPGL::BUFFER::MESH& quad = Quad();
  for (const FLATCASE& c : cases) {
    SCOPED_TRACE(c.program);
    ClearTarget();
    SHADER* shader = Program(c.program);
    SHADER::SetUniformVector4(shader->material.color, 0.1f, 0.2f, 0.3f, 0.4f);
    SHADER::SetUniformVector4(shader->material.selectioncolor, 0.9f, 0.8f, 0.7f, 0.6f);
    Draw(quad);
    ExpectPixel(Pixel(2, 5), c.expected);
  }
}

TEST_F(EntityShaderPixels, FauxPhongIsFullColourFacingTheLightAndBlackAway) {
  const PIXEL material = {0.2f, 0.4f, 0.6f, 0.8f};
  for (float sign : {1.0f, -1.0f}) {
    SCOPED_TRACE(sign);
    ClearTarget();
    const GRPGL::BUFFER::MESH& quad = Quad([sign](GRPGLVERTEX124& vertex, int) {
      for (float& n : vertex.normal) n = sign;
    });
    SHADER* shader = Program("fauxphong");
    SHADER::SetUniformVector4(shader->material.color, material[0], material[1], material[2], material[3]);
    Draw(quad);
    ExpectPixel(Pixel(4, 4), sign > 0 ? material : PIXEL{0, 0, 0, material[3]});
  }
}

struct SDFCASE {
  float texel;  // 0 to 255
  bool drawn;
  PIXEL expected;
};

// Fill in red, outline colour green with a width of 0, which draws no
// outline. On the edge (128) fill is a half: alpha 0.5, premultiplied. Far
// outside nothing is drawn; deep inside the fill alone.
TEST_F(EntityShaderPixels, DistanceFieldTextAtTheGlyphEdgeIsHalfCovered) {
  const std::vector<SDFCASE> cases = {
      {128, true, {0.25f, 0, 0, 0.5f}}, {10, false, clearColour}, {255, true, {1, 0, 0, 1}}};
  const GRPGL::BUFFER::MESH& quad = Quad();
  for (const SDFCASE& c : cases) {
    SCOPED_TRACE(c.texel);
    ClearTarget();
    Texel(0, c.texel / 255.0f, 0, 0, 1);
    SHADER* shader = Program("textsdf");
    SHADER::SetUniformVector4(shader->material.color, 1, 0, 0, 1);
    SHADER::SetUniformVector4(shader->material.selectioncolor, 0, 1, 0, 1);
    SHADER::SetUniformFloat(shader->material.cutoff, 0);
    Draw(quad);
    ExpectPixel(Pixel(4, 4), c.expected, 0.01f);
  }
}

TEST_F(EntityShaderPixels, IntroFadesThePictureAndStaysOpaque) {
  const GRPGL::BUFFER::MESH& quad = Quad();
  Texel(0, 0.8f, 0.6f, 0.4f, 0.5f);
  for (float fade : {0.0f, 0.5f}) {
    SCOPED_TRACE(fade);
    ClearTarget();
    SHADER* shader = Program("intro");
    shader->SetFloat("fade", fade);
    Draw(quad);
    ExpectPixel(Pixel(1, 6), {0.8f * fade, 0.6f * fade, 0.4f * fade, 1});
  }
}

TEST_F(EntityShaderPixels, VertexColoursInterpolateAcrossTheQuad) {
  const GRPGL::BUFFER::MESH& quad = Quad([](GRPGLVERTEX124& vertex, int) {
    const bool right = vertex.position[0] > 0;
    vertex.color[0] = right ? 0.0f : 1.0f;
    vertex.color[1] = right ? 1.0f : 0.0f;
    vertex.color[3] = 1.0f;
  });
  Program("vertexcolor");
  Draw(quad);
  for (int x : {0, 3, 7}) {
    SCOPED_TRACE(x);
    const float t = (static_cast<float>(x) + 0.5f) / Size;
    ExpectPixel(Pixel(x, 2), {1 - t, t, 0, 1});
  }
}

TEST_F(EntityShaderPixels, OffscreenShowsTheQuadPosition) {
  Program("offscreen");
  Draw(Quad());
  ExpectPixel(Pixel(7, 4), {Clip(7), Clip(4), 0, 1});
  ExpectPixel(Pixel(5, 6), {Clip(5), Clip(6), 0, 1});
}

TEST_F(EntityShaderPixels, OutlineOfWidthZeroShowsTheSceneUnchanged) {
  Texel(21, 1, 1, 1, 1);  // selection
  Texel(0, 0.3f, 0.6f, 0.9f, 1);
  SHADER* shader = Program("outline");
  shader->SetFloat("outlinewidth", 0);
  shader->SetVector2("iResolution", Size, Size);
  Draw(Quad());
  ExpectPixel(Pixel(4, 4), {0.3f, 0.6f, 0.9f, 1});
}

// Slot 3 samples unit 66, past the wrapper's unit table.
TEST_F(EntityShaderPixels, MultiMaterialSlotThreeSamplesUnitSixtySix) {
  Texel(66, 0.25f, 0.5f, 0.75f, 1);
  Texel(0, 1, 0, 0, 1);
  const GRPGL::BUFFER::MESH& quad = Quad([](GRPGLVERTEX124& vertex, int) { vertex.materialId = 3; });
  Program("multimaterial");
  Draw(quad);
  ExpectPixel(Pixel(4, 4), {0.25f, 0.5f, 0.75f, 1});
}

// ============================================================ lit programs

struct CONECASE {
  float theta;
  float intensity;
};

// Spot light 0 far above the quad, ambient white, cone cut (0.9, 0.8); the
// surface is the material colour (white) on a black texture, so the pixel is
// the cone intensity at the angle theta between the light's axis and the
// direction to the fragment.
TEST_F(EntityShaderPixels, SpotLightConeFadesBetweenItsCuts) {
  const std::vector<CONECASE> cases = {{0.85f, 0.5f}, {0.75f, 0.0f}, {0.8f, 0.0f}, {0.9f, 1.0f}, {0.95f, 1.0f}};
  const GRPGL::BUFFER::MESH& quad = Quad();
  Texel(14, 0, 0, 0, 1);  // specular
  Texel(0, 0, 0, 0, 1);   // diffuse
  const std::size_t spot = 384;
  SetLight(spot + 0, 0, 0, 1000, 1);   // position
  SetLight(spot + 32, 1, 0, 0);        // decay: constant 1
  SetLight(spot + 48, 0.9f, 0.8f, 0);  // cut
  SetLight(spot + 64, 1, 1, 1);        // ambient
  for (const CONECASE& c : cases) {
    SCOPED_TRACE(c.theta);
    // The axis leans away from the straight-down direction by acos(theta).
    const float lean = std::sqrt(1 - c.theta * c.theta);
    SetLight(spot + 16, -lean, 0, -c.theta);
    ClearTarget();
    SHADER* shader = Program("light");
    SHADER::SetUniformVector4(shader->material.color, 1, 1, 1, 1);
    SHADER::SetUniformFloat(shader->material.cutoff, 0);
    Draw(quad);
    ExpectPixel(Pixel(4, 4), {c.intensity, c.intensity, c.intensity, 1}, 0.005f);
  }
}

// ============================================================ depth programs

struct DISTANCECASE {
  float farPlane;
  float depth;
};

// The quad lies in z = 0 and the light 5 above its centre; the depth written
// is the distance over the far plane.
TEST_F(EntityShaderPixels, PointLightDistanceIsWrittenAsDepth) {
  const std::vector<DISTANCECASE> cases = {{10, 0.5f}, {5, 1.0f}, {20, 0.25f}};
  const GRPGL::BUFFER::MESH& quad = Quad();
  GRPGL::SetDepthTest(true);
  GRPGL::SetDepthFunc(GL_ALWAYS);
  for (const DISTANCECASE& c : cases) {
    SCOPED_TRACE(c.farPlane);
    ClearTarget();
    SHADER* shader = Program("point_shadows_depth");
    SHADER::SetUniformMatrixv(shader->GetUniformLocation("shadowMat"), Identity());
    shader->SetVector3("lightPos", Clip(4), Clip(4), 5);
    shader->SetFloat("far_plane", c.farPlane);
    Draw(quad);
    const float written = target->ReadDepth(4, 4);
    EXPECT_NEAR(written, c.depth, 1e-4);
  }
}

// Face f's matrix moves the quad into the left half (even faces) or the right
// half (odd faces) of its layer: every layer is reached, each with its own
// matrix.
TEST_F(EntityShaderPixels, CubeDepthGeometryStageReachesAllSixLayers) {
  unsigned int cube = GRPGL::TEXTURE::CreateDepthCubemap(Size, Size);
  textures.push_back(cube);
  unsigned int layered = GRPGL::RENDERBUFFER::CreateFramebuffer();
  GRPGL::RENDERBUFFER::BindFramebuffer(layered);
  GRPGL::RENDERBUFFER::AttachDepthLayered(cube);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  ASSERT_TRUE(GRPGL::RENDERBUFFER::GetStatus());
  GRPGL::SetDepthTest(true);
  GRPGL::SetDepthFunc(GL_ALWAYS);
  GRPGL::SetDepthMask(true);
  GRPGL::Clear(GRPGL::ClearDepthBit);

  // Half-width quad around the origin, so a shift of 0.5 puts it in one half.
  const GRPGL::BUFFER::MESH& quad = Quad([](GRPGLVERTEX124& vertex, int) { vertex.position[0] *= 0.5f; });
  SHADER* shader = Program("point_shadows_depth_gs");
  std::array<GRPMATRIX, 6> faces;
  for (int f = 0; f < 6; f++) {
    faces[f].LoadIdentity();
    faces[f].SetTranslation(f % 2 == 0 ? -0.5f : 0.5f, 0, 0);
  }
  std::array<float, 96> matrices{};
  for (int f = 0; f < 6; f++)
    for (int i = 0; i < 16; i++) matrices[f * 16 + i] = faces[f][i];
  SHADER::SetUniformMatrices(shader->GetUniformLocation("shadowMatrices"), 6, matrices.data());
  shader->SetVector3("lightPos", 0, Clip(4), 5);
  shader->SetFloat("far_plane", 10);
  Draw(quad);

  GRPGL::TEXTURE::Bind(0, GL_TEXTURE_CUBE_MAP, cube);
  for (int f = 0; f < 6; f++) {
    SCOPED_TRACE(f);
    std::array<float, Size * Size> layer{};
    glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_DEPTH_COMPONENT, GL_FLOAT, layer.data());
    const float left = layer[4 * Size + 1];
    const float right = layer[4 * Size + 6];
    EXPECT_NEAR(f % 2 == 0 ? left : right, 0.5f, 0.01f);
    EXPECT_EQ(f % 2 == 0 ? right : left, 1.0f);
  }
  GRPGL::RENDERBUFFER::BindFramebuffer(target->Framebuffer());
  GRPGL::RENDERBUFFER::DeleteFramebuffer(layered);
}

// ============================================================ deforming programs

// The mesh sits 10 to the right, off screen; only bone 3, with weight 1,
// brings it back. "model" plays no part.
TEST_F(EntityShaderPixels, SkinnedVertexIsPlacedByItsBone) {
  const GRPGL::BUFFER::MESH& quad = Quad([](GRPGLVERTEX124& vertex, int) {
    vertex.position[0] += 10;
    vertex.boneIndices[0] = 3;
    vertex.boneWeights[0] = 1;
  });
  SHADER* shader = Program("skindiffuse");
  EXPECT_EQ(shader->matrices.model, -1);
  SHADER::SetUniformVector4(shader->material.color, 0.5f, 1, 0.25f, 1);
  std::array<float, 64> bones{};  // bones 0 to 2 zero
  GRPMATRIX back;
  back.LoadIdentity();
  back.SetTranslation(-10, 0, 0);
  for (int i = 0; i < 16; i++) bones[48 + i] = back[i];
  SHADER::SetUniformMatrices(shader->GetUniformLocation("boneMatrices"), 4, bones.data());
  Draw(quad);
  ExpectPixel(Pixel(4, 4), {0.5f, 1, 0.25f, 1});
}

struct MORPHCASE {
  float weight;
  std::array<bool, 3> drawn;  // at the pixel columns 1, 4 and 7
};

// The quad covers the left half; its one target moves every vertex one unit
// to the right. The deltas come from a buffer texture on unit 19.
TEST_F(EntityShaderPixels, MorphTargetsAddTheirWeightedDeltas) {
  const std::vector<MORPHCASE> cases = {
      {0.0f, {true, false, false}}, {0.5f, {false, true, false}}, {1.0f, {false, true, true}}};
  const GRPGL::BUFFER::MESH& quad = Quad([](GRPGLVERTEX124& vertex, int) {
    vertex.position[0] = vertex.position[0] * 0.5f - 0.5f;  // x in [-1, 0]
  });

  std::array<float, 4 * 3 * 4> deltas{};  // 4 vertices x (position, normal, tangent) texels
  for (int v = 0; v < 4; v++) deltas[v * 12] = 1.0f;
  unsigned int buffer = GRPGL::BUFFER::Create();
  GRPGL::BUFFER::Bind(GL_TEXTURE_BUFFER, buffer);
  GRPGL::BUFFER::SetData(GL_TEXTURE_BUFFER, sizeof(deltas), deltas.data(), GL_STATIC_DRAW);
  unsigned int morphTexture = GRPGL::TEXTURE::Generate();
  textures.push_back(morphTexture);
  GRPGL::TEXTURE::Bind(19, GL_TEXTURE_BUFFER, morphTexture);
  GRPGL::TEXTURE::SetAsTextureBuffer(GL_RGBA32F, buffer);

  for (const MORPHCASE& c : cases) {
    SCOPED_TRACE(c.weight);
    ClearTarget();
    SHADER* shader = Program("morph_diffuse");
    shader->SetInt("morphTex", 19);
    SHADER::SetUniformVector4(shader->material.color, 1, 1, 1, 1);
    std::array<float, 64> weights{};
    weights[0] = c.weight;
    GRPGL::SHADER::SetFloatv(shader->GetUniformLocation("morphWeights"), 64, weights.data());
    std::array<int, 64> offsets{};
    GRPGL::SHADER::SetIntv(shader->GetUniformLocation("morphOffsets"), 64, offsets.data());
    Draw(quad);
    const std::array<int, 3> columns = {1, 4, 7};  // x = -0.625, 0.125, 0.875
    for (int i = 0; i < 3; i++) {
      SCOPED_TRACE(columns[i]);
      ExpectPixel(Pixel(columns[i], 4), c.drawn[i] ? PIXEL{1, 1, 1, 1} : clearColour);
    }
  }
  GRPGL::BUFFER::Delete(buffer);
}

}  // namespace
