// The lighting formulas of the entity layer's built-in programs, read back
// from a float framebuffer on Mesa: the material cut-off of the lit and
// cut-out stages, attenuation floors for lights without decay, the light
// slots the lit stage reads, directional and spot shadows for fragments
// outside the light's map, the metallic-roughness and specular-glossiness
// terms, the tangent basis handed on by every physically based vertex stage
// (the skinned ones included), and the hatching tiles of cel shading.
//
// Sections: fixture, cut-off, attenuation, slots in use, shadows, physically
// based programs, a block filled by hand, hatching.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "EntityDrawFixture.h"
#include "GRPGL.h"
#include "SHADER.h"

namespace {

using QUORL::SHADER;
using PIXEL = EntityDrawFixture::PIXEL;
using MATRIX = std::array<float, 16>;  // column-major

// ============================================================ fixture

const float centre = EntityDrawFixture::Clip(4);  // pixel (4, 4) sees the world point (centre, centre, 0)

constexpr MATRIX identityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A quarter turn about z: x goes to y.
constexpr MATRIX quarterTurn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

MATRIX Translation(float x, float y, float z) {
  MATRIX m = identityMatrix;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

// Light block offsets.
constexpr std::size_t dirLight = 0;
constexpr std::size_t pointLight0 = 64;
constexpr std::size_t spotLight0 = 384;
// Members of a light record, in vec4 steps.
constexpr std::size_t directionOf = 0, ambientOfDir = 16, diffuseOfDir = 32;
constexpr std::size_t positionOf = 0, decayOfPoint = 16, ambientOfPoint = 32, diffuseOfPoint = 48;
constexpr std::size_t directionOfSpot = 16, decayOfSpot = 32, cutOfSpot = 48, ambientOfSpot = 64;  // diffuse: 80

// The shared drawing fixture with a quad that carries a tangent basis and a
// model transform, and a Draw that clears the target first.
class EntityShaderLighting : public EntityDrawFixture {
 protected:
  // The full-screen quad with tangent +x, binormal +y, a unit weight on
  // bone 0 (used by the skinned stages only).
  const GRPGL::BUFFER::MESH& Quad() {
    return EntityDrawFixture::Quad([](GRPGLVERTEX124& vertex, int) {
      vertex.tangent[0] = 1;
      vertex.binormal[1] = 1;
      vertex.boneWeights[0] = 1;
    });
  }

  // Makes the program current with `transform` as "model" (or bone 0 for the
  // skinned stages), identity normal, texture, view and projection matrices,
  // and the sampler units the light and morph code would set.
  static SHADER* Program(const std::string& name, const MATRIX& transform = identityMatrix) {
    SHADER* shader = EntityDrawFixture::Program(name);
    SHADER::SetUniformMatrix(shader->matrices.model, transform.data());
    SHADER::SetUniformMatrices(shader->GetUniformLocation("boneMatrices"), 1, transform.data());
    for (int i = 0; i < 4; i++) shader->SetInt("pointDepthMap[" + std::to_string(i) + "]", 21 + i);
    for (int i = 0; i < 4; i++) shader->SetInt("spotDepthMap[" + std::to_string(i) + "]", 25 + i);
    shader->SetInt("dirDepthMap", 20);
    shader->SetInt("morphTex", 19);
    return shader;
  }

  void Draw(const GRPGL::BUFFER::MESH& mesh) {
    ClearTarget();
    EntityDrawFixture::Draw(mesh);
  }

  static void ExpectPixel(const PIXEL& actual, const PIXEL& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 4; i++) {
      EXPECT_TRUE(std::isfinite(actual[i])) << "channel " << i;
      EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
    }
  }
};

// ============================================================ cut-off

struct CUTOFFCASE {
  const char* program;
  const char* uniform;
  float cutoff;
  float alpha;
  bool drawn;
};

// The lit stage (plain, skinned, morphed) and the skinned cut-out stage drop
// texels whose alpha is below the material's cut-off; a cut-off of 0 keeps all.
TEST_F(EntityShaderLighting, MaterialCutoffDiscardsTexelsBelowIt) {
  const std::vector<CUTOFFCASE> cases = {
      {"light", "material.cutoff", 0.5f, 0.49f, false},
      {"light", "material.cutoff", 0.5f, 0.5f, true},
      {"light", "material.cutoff", 0.0f, 0.0f, true},
      {"skin", "material.cutoff", 0.5f, 0.49f, false},
      {"skin", "material.cutoff", 0.5f, 0.51f, true},
      {"morph", "material.cutoff", 0.5f, 0.49f, false},
      {"morph", "material.cutoff", 0.5f, 0.51f, true},
      {"skintexture", "material[0].cutoff", 0.5f, 0.49f, false},
      {"skintexture", "material[0].cutoff", 0.5f, 0.5f, true},
  };
  const GRPGL::BUFFER::MESH& quad = Quad();
  SetLight(dirLight + ambientOfDir, 1, 1, 1);  // the lit surface shows its texel
  for (const CUTOFFCASE& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " cutoff " + std::to_string(c.cutoff) + " alpha " + std::to_string(c.alpha));
    Texel(0, 0.25f, 0.5f, 0.75f, c.alpha);
    SHADER* shader = Program(c.program);
    ASSERT_NE(shader->GetUniformLocation(c.uniform), -1);
    shader->SetFloat(c.uniform, c.cutoff);
    Draw(quad);
    const float alpha = std::string(c.program) == "skintexture" ? c.alpha : 1.0f;
    ExpectPixel(Pixel(), c.drawn ? PIXEL{0.25f, 0.5f, 0.75f, alpha} : clearColour);
  }
}

// ============================================================ attenuation

struct DECAYCASE {
  const char* program;
  std::size_t record;  // point light 0 or spot light 0
  float ambient;       // the light's ambient grey
  float base;          // what the directional light adds
};

// A light whose decay is (0, 0, 0) is divided by the floor 0.000001: a black
// one adds nothing (not NaN), a grey of half a millionth adds 0.5.
TEST_F(EntityShaderLighting, LightWithoutDecayIsDividedByTheFloor) {
  const std::vector<DECAYCASE> cases = {
      {"light", pointLight0, 0.0f, 0.25f},        {"light", pointLight0, 0.5e-6f, 0.25f},
      {"light", spotLight0, 0.0f, 0.25f},         {"light", spotLight0, 0.5e-6f, 0.25f},
      {"normalmapping", pointLight0, 0.0f, 0.0f}, {"normalmapping", pointLight0, 0.5e-6f, 0.0f},
  };
  const GRPGL::BUFFER::MESH& quad = Quad();
  Texel(0, 1, 1, 1);        // diffuse
  Texel(14, 0, 0, 0);       // specular
  Texel(1, 0.5f, 0.5f, 1);  // tangent-space normal straight out
  for (const DECAYCASE& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.record == pointLight0 ? " point" : " spot") + " ambient " +
                 std::to_string(c.ambient));
    ClearLights();
    SetLight(dirLight + ambientOfDir, 0.25f, 0.25f, 0.25f);
    SetLight(c.record + positionOf, centre, centre, 1, 1);
    SetLight(c.record == pointLight0 ? c.record + ambientOfPoint : c.record + ambientOfSpot, c.ambient, c.ambient,
             c.ambient);
    if (c.record == spotLight0) {  // pointing straight at the fragment, well inside its cone
      SetLight(c.record + directionOfSpot, 0, 0, -1);
      SetLight(c.record + cutOfSpot, 0.5f, 0.4f, 0);
    }
    SHADER* shader = Program(c.program);
    SHADER::SetUniformFloat(shader->material.cutoff, 0);
    Draw(quad);
    const float grey = c.base + c.ambient / 0.000001f;
    ExpectPixel(Pixel(), {grey, grey, grey, 1}, 1e-3f);
  }
}

// ============================================================ slots in use

struct SLOTSCASE {
  const char* what;
  std::size_t record;            // the light's record
  int points, spots, directional;  // slots in use
  float lit;                     // what the light adds, 0 or its ambient grey
};

// The lit program reads only the slots in use: a light in a slot past them
// adds nothing, one inside them shines, and a count past the block's four
// slots reads the four. The directional light (ambient 0.25 here) is read
// only when it is in use.
TEST_F(EntityShaderLighting, OnlyTheSlotsInUseAreLit) {
  constexpr std::size_t pointLight1 = pointLight0 + 80;
  const std::vector<SLOTSCASE> cases = {
      {"point slot 1 of 1", pointLight1, 1, 0, 1, 0.0f},    {"point slot 1 of 2", pointLight1, 2, 0, 1, 0.5f},
      {"spot slot 0 of 0", spotLight0, 4, 0, 1, 0.0f},      {"spot slot 0 of 1", spotLight0, 0, 1, 1, 0.5f},
      {"point slot 1 of 99", pointLight1, 99, 99, 1, 0.5f}, {"no directional", pointLight0, 1, 0, 0, 0.5f},
  };
  const GRPGL::BUFFER::MESH& quad = Quad();
  Texel(0, 1, 1, 1);   // diffuse
  Texel(14, 0, 0, 0);  // specular
  for (const SLOTSCASE& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLights();
    SetSlotsInUse(c.points, c.spots, c.directional);
    SetLight(dirLight + ambientOfDir, 0.25f, 0.25f, 0.25f);
    SetLight(c.record + positionOf, centre, centre, 1, 1);
    const bool spot = c.record == spotLight0;
    SetLight(c.record + (spot ? decayOfSpot : decayOfPoint), 1, 0, 0);
    SetLight(c.record + (spot ? ambientOfSpot : ambientOfPoint), 0.5f, 0.5f, 0.5f);
    if (spot) {  // pointing straight at the fragment, well inside its cone
      SetLight(c.record + directionOfSpot, 0, 0, -1);
      SetLight(c.record + cutOfSpot, 0.5f, 0.4f, 0);
    }
    SHADER* shader = Program("light");
    SHADER::SetUniformFloat(shader->material.cutoff, 0);
    Draw(quad);
    const float grey = (c.directional ? 0.25f : 0.0f) + c.lit;
    ExpectPixel(Pixel(), {grey, grey, grey, 1}, 1e-3f);
  }
}

// ============================================================ shadows

struct SHADOWCASE {
  const char* what;
  bool spot;          // spot light 0, else the directional light
  MATRIX lightSpace;  // world to the light's clip space
  float storedDepth;  // every texel of the light's depth map
  float lit;          // 1 unshadowed, 0 fully shadowed
};

// The quad lies at depth 0.5 of the light's map. A map that stores 0 shadows
// it, one that stores 1 does not; a fragment that falls outside the map
// (x, y, or for the directional light z past 0 to 1) is never shadowed.
TEST_F(EntityShaderLighting, FragmentOutsideTheLightMapIsUnshadowed) {
  const std::vector<SHADOWCASE> cases = {
      {"directional inside", false, identityMatrix, 0, 0},
      {"directional nearer occluder absent", false, identityMatrix, 1, 1},
      {"directional right of the map", false, Translation(3, 0, 0), 0, 1},
      {"directional below the map", false, Translation(0, -3, 0), 0, 1},
      {"directional beyond the far plane", false, Translation(0, 0, 3), 0, 1},
      {"spot inside", true, identityMatrix, 0, 0},
      {"spot nearer occluder absent", true, identityMatrix, 1, 1},
      {"spot left of the map", true, Translation(-3, 0, 0), 0, 1},
      {"spot above the map", true, Translation(0, 3, 0), 0, 1},
  };
  const GRPGL::BUFFER::MESH& quad = Quad();
  Texel(0, 1, 1, 1);   // diffuse
  Texel(14, 0, 0, 0);  // specular
  for (const SHADOWCASE& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLights();
    if (c.spot) {  // ambient white, straight down, decay 1, cone wide open
      SetLight(spotLight0 + positionOf, centre, centre, 10, 1);
      SetLight(spotLight0 + directionOfSpot, 0, 0, -1);
      SetLight(spotLight0 + decayOfSpot, 1, 0, 0);
      SetLight(spotLight0 + cutOfSpot, 0.5f, 0.4f, 0);
      SetLight(spotLight0 + ambientOfSpot, 1, 1, 1);
    } else {  // the stored direction faces the surface's normal: full diffuse
      SetLight(dirLight + directionOf, 0, 0, 1);
      SetLight(dirLight + diffuseOfDir, 1, 1, 1);
    }
    Texel(c.spot ? 25 : 20, c.storedDepth, 0, 0);
    SHADER* shader = Program("pointlight");
    const MATRIX& lightSpace = c.lightSpace;
    if (c.spot)
      SHADER::SetUniformMatrix(shader->GetUniformLocation("spotLightSpaceMatrix[0]"), lightSpace.data());
    else
      SHADER::SetUniformMatrix(shader->GetUniformLocation("dirlightSpaceMatrix"), lightSpace.data());
    Draw(quad);
    ExpectPixel(Pixel(), {c.lit, c.lit, c.lit, 1});
  }
}

// ============================================================ physically based programs

constexpr double Pi = 3.14159265359;

// One light and the eye straight along the surface normal at distance 1
// (N = V = L = H): the metallic-roughness term of one channel.
double AlignedTerm(double albedo, double F0, double metallic, double roughness) {
  const double a2 = std::pow(roughness, 4);
  const double D = a2 / std::max(Pi * a2 * a2, 0.001);  // (N.H)^2 (a2 - 1) + 1 = a2
  const double G = 1;                                   // G1(1) = 1 for every k
  const double specular = D * G * F0 / (4 + 0.001);
  const double kD = (1 - F0) * (1 - metallic);
  return kD * albedo / Pi + specular;
}

const std::array<float, 3> albedoTexel = {1.0f, 0.5f, 0.25f};
const std::array<float, 3> emissive = {0.1f, 0.2f, 0.3f};

// The pixel of a PBR program whose maps hold `metal` (metallic or specular
// colour) and `rough` (roughness or glossiness), lit along the normal.
PIXEL Expected(bool specularGlossiness, float metal, float rough) {
  PIXEL expected{0, 0, 0, 1};
  for (int i = 0; i < 3; i++) {
    const double albedo = std::pow(static_cast<double>(albedoTexel[i]), 2.2);
    const double metallic = specularGlossiness ? 0.0 : metal;
    const double F0 = specularGlossiness ? metal : 0.04 + (albedo - 0.04) * metal;
    const double roughness = specularGlossiness ? 1.0 - rough : rough;
    expected[i] = static_cast<float>(emissive[i] + AlignedTerm(albedo, F0, metallic, roughness));
  }
  return expected;
}

struct PBRCASE {
  const char* program;
  float metal;
  float rough;
};

// Metallic 1 takes the albedo as F0 and drops the diffuse part; roughness 0
// (or glossiness 1) meets the distribution's floor and stays finite (its
// highlight vanishes instead of going to infinity). Ambient light is off
// (the directional light is black); emissive shows through.
TEST_F(EntityShaderLighting, MetallicRoughnessTermsAlongTheNormal) {
  const std::vector<PBRCASE> cases = {
      {"pbr", 1, 0.5f},
      {"pbr", 0, 0.5f},
      {"pbr", 1, 0},
      {"pbr", 0, 0},
      {"pbr", 0.5f, 1},
      {"specular_glossiness", 0.5f, 1},
      {"specular_glossiness", 0.5f, 0},
      {"specular_glossiness", 1, 0.5f},
  };
  const GRPGL::BUFFER::MESH& quad = Quad();
  SetLight(pointLight0 + positionOf, centre, centre, 1, 1);
  SetLight(pointLight0 + diffuseOfPoint, 1, 1, 1);
  SetEye(centre, centre, 1);
  Texel(0, albedoTexel[0], albedoTexel[1], albedoTexel[2]);
  Texel(1, 0.5f, 0.5f, 1);  // normal map: straight out
  Texel(5, emissive[0], emissive[1], emissive[2]);
  Texel(6, 0, 0, 0);  // opacity map: nothing transparent
  Texel(7, 1, 1, 1);  // ambient occlusion
  for (const PBRCASE& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.metal) + " " + std::to_string(c.rough));
    Texel(2, c.metal, c.metal, c.metal);
    Texel(3, c.rough, c.rough, c.rough);
    Program(c.program);
    Draw(quad);
    ExpectPixel(Pixel(), Expected(std::string(c.program) == "specular_glossiness", c.metal, c.rough), 2e-4f);
  }
}

struct BASISCASE {
  const char* program;
  bool turned;  // a quarter turn about z through "model" or bone 0
};

// The normal map points along the tangent (+x in tangent space). Light and
// eye sit one unit along the tangent as placed in the world, so the pixel is
// lit along its normal only when the vertex stage hands on the tangent basis
// and turns it with the mesh; a missing or unturned basis leaves it dark.
TEST_F(EntityShaderLighting, PhysicallyBasedStagesHandOnTheTurnedTangentBasis) {
  const std::vector<BASISCASE> cases = {
      {"pbr", false},      {"pbr", true},      {"specular_glossiness", true},       {"morph_pbr", true},
      {"skin_pbr", false}, {"skin_pbr", true}, {"skin_specular_glossiness", false}, {"skin_specular_glossiness", true},
  };
  const GRPGL::BUFFER::MESH& quad = Quad();
  Texel(0, albedoTexel[0], albedoTexel[1], albedoTexel[2]);
  Texel(1, 1, 0.5f, 0.5f);  // normal map: along the tangent
  Texel(2, 0.5f, 0.5f, 0.5f);
  Texel(3, 0.5f, 0.5f, 0.5f);
  Texel(5, emissive[0], emissive[1], emissive[2]);
  Texel(6, 0, 0, 0);
  for (const BASISCASE& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.turned ? " turned" : ""));
    // The quad is square and centred, so turning it leaves the fragment at
    // pixel (4, 4) at the same world point; only its tangent moves.
    const float tx = c.turned ? 0.0f : 1.0f, ty = c.turned ? 1.0f : 0.0f;
    SetLight(pointLight0 + positionOf, centre + tx, centre + ty, 0, 1);
    SetLight(pointLight0 + diffuseOfPoint, 1, 1, 1);
    SetEye(centre + tx, centre + ty, 0);
    Program(c.program, c.turned ? quarterTurn : identityMatrix);
    Draw(quad);
    const bool specularGlossiness = std::string(c.program).find("specular_glossiness") != std::string::npos;
    ExpectPixel(Pixel(), Expected(specularGlossiness, 0.5f, 0.5f), 2e-4f);
  }
}

// ============================================================ a block filled by hand

// A block filled by hand as it is laid out (832 bytes, the fixture's own
// buffer, nobody counting its slots) lights in full, with lights in the last
// slots of each kind: the directional light, point light 3 and spot light 3
// all add to the sum. Once the light code counts one directional light only,
// the same block lights with that alone; forgetting the count reads every
// slot again.
TEST_F(EntityShaderLighting, BlockFilledByHandLightsEverySlot) {
  constexpr std::size_t pointLight3 = pointLight0 + 3 * 80, spotLight3 = spotLight0 + 3 * 112;
  const std::array<float, 3> texel = {0.6f, 0.4f, 0.2f};
  const GRPGL::BUFFER::MESH& quad = Quad();
  Texel(0, texel[0], texel[1], texel[2]);  // diffuse
  Texel(14, 0, 0, 0);                      // specular
  ASSERT_EQ(lightBlockSize, 832u);
  // The directional light shines along -z onto the quad's +z normal.
  SetLight(dirLight + directionOf, 0, 0, -1);
  SetLight(dirLight + ambientOfDir, 0.1f, 0.1f, 0.1f);
  SetLight(dirLight + diffuseOfDir, 0.2f, 0.2f, 0.2f);
  SetLight(pointLight3 + positionOf, centre, centre, 1, 1);
  SetLight(pointLight3 + decayOfPoint, 1, 0, 0);
  SetLight(pointLight3 + ambientOfPoint, 0.25f, 0.25f, 0.25f);
  SetLight(spotLight3 + positionOf, centre, centre, 1, 1);
  SetLight(spotLight3 + directionOfSpot, 0, 0, -1);
  SetLight(spotLight3 + decayOfSpot, 1, 0, 0);
  SetLight(spotLight3 + cutOfSpot, 0.5f, 0.4f, 0);
  SetLight(spotLight3 + ambientOfSpot, 0.125f, 0.125f, 0.125f);
  // Lit: (ambient + diffuse x 1) x surface per light, no specular map.
  const float everySlot = 0.1f + 0.2f + 0.25f + 0.125f, directionalOnly = 0.1f + 0.2f;
  const auto lit = [&](float light) { return PIXEL{texel[0] * light, texel[1] * light, texel[2] * light, 1}; };
  for (const char* program : {"light", "skin", "morph"}) {
    SCOPED_TRACE(program);
    for (const int counted : {0, 1, 0}) {
      if (counted)
        SetSlotsInUse(0, 0, 1);
      else
        SHADER::ForgetLightSlotsInUse();
      SHADER* shader = Program(program);
      SHADER::SetUniformFloat(shader->material.cutoff, 0);
      Draw(quad);
      ExpectPixel(Pixel(), lit(counted ? directionalOnly : everySlot), 1e-4f);
    }
  }

  // Physically based: point light 3 alone, white, one unit along the normal,
  // the eye beside it; the directional light's diffuse colour scales only
  // the image-based ambient term, whose maps are black here.
  ClearLights();
  SetLight(pointLight3 + positionOf, centre, centre, 1, 1);
  SetLight(pointLight3 + diffuseOfPoint, 1, 1, 1);
  SetEye(centre, centre, 1);
  Texel(0, albedoTexel[0], albedoTexel[1], albedoTexel[2]);
  Texel(1, 0.5f, 0.5f, 1);  // normal map: straight out
  Texel(2, 0.5f, 0.5f, 0.5f);
  Texel(3, 0.5f, 0.5f, 0.5f);
  Texel(5, emissive[0], emissive[1], emissive[2]);
  Texel(6, 0, 0, 0);
  Texel(7, 1, 1, 1);
  const PIXEL unlit = {emissive[0], emissive[1], emissive[2], 1};
  for (const char* program : {"pbr", "skin_pbr", "morph_pbr"}) {
    SCOPED_TRACE(program);
    for (const int counted : {0, 1}) {
      if (counted)
        SetSlotsInUse(0, 0, 1);
      else
        SHADER::ForgetLightSlotsInUse();
      Program(program);
      Draw(quad);
      ExpectPixel(Pixel(), counted ? unlit : Expected(false, 0.5f, 0.5f), 2e-4f);
    }
  }
}

// ============================================================ hatching

struct HATCHCASE {
  float t;  // 1 - cos(angle between normal and light direction)
  int column, row;
};

// Atlas of 3 x 2 tiles, each a flat grey of its own. Darkness t picks level
// floor(5 t - 0.5) from the lightest tile (2, 1) on; surfaces facing the
// light (t below 0.1) stay on that tile rather than a level -1 off the atlas.
// Output: mix(base x hatch, base, t) on a white base.
TEST_F(EntityShaderLighting, HatchingPicksTheTileOfItsDarkness) {
  const std::vector<HATCHCASE> cases = {
      {0.0f, 2, 1}, {0.05f, 2, 1}, {0.2f, 2, 1}, {0.4f, 1, 1}, {0.6f, 0, 1}, {0.8f, 2, 0}, {0.95f, 1, 0}, {1.0f, 1, 0},
  };
  // Tiles of 10 x 10 texels, so filtering inside a tile never mixes neighbours;
  // the atlas repeats, so a column past the last would wrap to another tile
  // rather than be clamped back onto the right one.
  auto grey = [](int column, int row) { return 0.1f + 0.1f * static_cast<float>(column + 3 * row); };
  Texture(
      8, 30, 20,
      [&](int x, int y) {
        const float g = grey(x / 10, y / 10);
        return PIXEL{g, g, g, 1};
      },
      true);
  Texel(0, 1, 1, 1);
  const GRPGL::BUFFER::MESH& quad = Quad();
  for (const char* program : {"celshading", "celshading_skin"})
    for (const HATCHCASE& c : cases) {
      SCOPED_TRACE(std::string(program) + " t " + std::to_string(c.t));
      const float f = 1 - c.t;
      SetLight(dirLight + directionOf, std::sqrt(1 - f * f), 0, f);
      Program(program);
      Draw(quad);
      const float expected = grey(c.column, c.row) * (1 - c.t) + c.t;
      ExpectPixel(Pixel(), {expected, expected, expected, 1}, 1e-4f);
    }
}

}  // namespace
