// The material attribute block: defaults, which setters mark it changed, the
// material matrix it builds, and what every upload writes into it. Uploads
// here send nothing (no program, or a location below 0), so no GL is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "GRPMATERIALATTRIBUTES.h"

namespace {

// Exercises one GRPMATERIALATTRIBUTES block at a time by calling its setters and reading back its
// changed mark and the 16 elements of its matrix. A setter stores its value and, with two
// exceptions, marks the block; BuildMatrix, or the next upload of a marked block, rebuilds the
// matrix and clears the mark. An upload then writes the opacity into element 3 and the diffuse
// factor into element 13, marked or not. A matrix that was only built therefore differs from one
// that was uploaded, and the expected values depend on which came last.
void ExpectColor(const GRPCOLOR& c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
  EXPECT_FLOAT_EQ(c.a, a);
}

}  // namespace

// A new block holds the plain identity, which is not what BuildMatrix would make of the same
// defaults: a build also puts 1 into elements 7 and 11.
TEST(MaterialAttributes, FreshBlockHoldsTheDefaultsAndUploadsTheIdentityWithOpacityAndFactor) {
  GRPMATERIALATTRIBUTES block;
  EXPECT_FALSE(block.IsChanged());
  EXPECT_FALSE(block.GetLighting());
  EXPECT_EQ(block.GetShininess(), 0.0f);
  EXPECT_EQ(block.GetShininessExponent(), 0.0f);
  EXPECT_EQ(block.GetTransparency(), 0.0f);
  for (float factor : {block.GetSpecularLevel(), block.GetReflectivity(), block.GetSpecularFactor(),
                       block.GetEmissiveFactor(), block.GetDiffuseFactor(), block.GetOpacity(), block.GetBumpFactor()})
    EXPECT_EQ(factor, 1.0f);
  ExpectColor(block.GetSpecular(), 1, 1, 1, 1);
  ExpectColor(block.GetAmbient(), 1, 1, 1, 1);
  ExpectColor(block.GetDiffuse(), 1, 1, 1, 1);
  ExpectColor(block.GetEmissive(), 0, 0, 0, 0);
  ExpectColor(block.GetTransparentColor(), 0, 0, 0, 0);
  // In a flat 4 x 4 array the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block.GetMatrix()[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

  // Not marked, so not rebuilt: the identity goes out with only m3 and m13
  // replaced.
  block.SetDiffuseFactor(0.5f);
  block.Upload(2.0f, 0.25f, nullptr);
  for (int i = 0; i < 16; ++i) {
    // Element 3 is 0.25 × the default opacity 1, and element 13 is 2.0 × 0.5 = 1. A rebuild would
    // have left 1 in element 7, where 0 is expected.
    const float expected = i == 3 ? 0.25f : i == 13 ? 1.0f : i % 5 == 0 ? 1.0f : 0.0f;
    EXPECT_EQ(block.GetMatrix()[i], expected) << i;
  }
}

TEST(MaterialAttributes, EverySetterButReflectivityAndDiffuseFactorMarksTheBlock) {
  const GRPCOLOR red(1.0f, 0.0f, 0.0f, 1.0f);
  const struct {
    const char* name;
    // std::function lets one table hold the lambdas that capture red beside those that capture
    // nothing; a plain function pointer could not take the former.
    std::function<void(GRPMATERIALATTRIBUTES&)> set;
    bool marks;
  } cases[] = {
      {"Shininess", [](auto& b) { b.SetShininess(2); }, true},
      {"ShininessExponent", [](auto& b) { b.SetShininessExponent(2); }, true},
      {"SpecularLevel", [](auto& b) { b.SetSpecularLevel(2); }, true},
      {"SpecularFactor", [](auto& b) { b.SetSpecularFactor(2); }, true},
      {"Opacity", [](auto& b) { b.SetOpacity(0.5f); }, true},
      {"BumpFactor", [](auto& b) { b.SetBumpFactor(2); }, true},
      {"EmissiveFactor", [](auto& b) { b.SetEmissiveFactor(2); }, true},
      {"Transparency", [](auto& b) { b.SetTransparency(2); }, true},
      {"Lighting", [](auto& b) { b.SetLighting(true); }, true},
      {"Specular", [&](auto& b) { b.SetSpecular(red); }, true},
      {"Ambient", [&](auto& b) { b.SetAmbient(red); }, true},
      {"Diffuse", [&](auto& b) { b.SetDiffuse(red); }, true},
      {"Emissive", [&](auto& b) { b.SetEmissive(red); }, true},
      {"TransparentColor", [&](auto& b) { b.SetTransparentColor(red); }, true},
      {"Dissolve", [](auto& b) { b.SetDissolve(0.5f); }, true},
      {"Illumination", [](auto& b) { b.SetIllumination(true); }, true},
      {"CopyFrom", [](auto& b) { b.CopyFrom(GRPMATERIALATTRIBUTES()); }, true},
      {"Reflectivity", [](auto& b) { b.SetReflectivity(0.5f); }, false},
      {"DiffuseFactor", [](auto& b) { b.SetDiffuseFactor(0.5f); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new block starts unmarked, so the mark read below comes from this row's setter alone.
    GRPMATERIALATTRIBUTES block;
    c.set(block);
    EXPECT_EQ(block.IsChanged(), c.marks);
    // Building clears the mark; for the two rows that set none, it must not add one.
    block.BuildMatrix();
    EXPECT_FALSE(block.IsChanged());
  }
}

TEST(MaterialAttributes, DissolveAndIlluminationAreKeptAndCopiedButStayOutOfTheMatrix) {
  GRPMATERIALATTRIBUTES block;
  EXPECT_FLOAT_EQ(block.GetDissolve(), 1.0f);
  EXPECT_FALSE(block.GetIllumination());
  block.BuildMatrix();
  // A copy, so that the second build cannot change what it is compared with.
  const GRPMATRIX before = block.GetMatrix();
  block.SetDissolve(0.25f);
  block.SetIllumination(true);
  block.BuildMatrix();
  for (int i = 0; i < 16; i++) EXPECT_EQ(block.GetMatrix().elements[i], before.elements[i]) << i;
  GRPMATERIALATTRIBUTES copy;
  copy.CopyFrom(block);
  EXPECT_FLOAT_EQ(copy.GetDissolve(), 0.25f);
  EXPECT_TRUE(copy.GetIllumination());
}

// The elements come in fours: diffuse with its alpha, specular × s and a 1, emissive and a 1, then
// the exponent, the diffuse factor, s and the bump factor. Here s = (exponent + 2) / 2π × specular
// factor. The opacity is absent, since only an upload puts it in element 3.
TEST(MaterialAttributes, BuildMatrixLaysOutColoursAndFactors) {
  // Comparisons such as NaN < 0 are false, so a clamp that only replaced values below 0 would let
  // NaN through. EXPECT_NEAR fails on NaN, so the expected 0 does catch that.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pi = 3.14159265f;
  const struct {
    const char* name;
    GRPCOLOR diffuse, specular, emissive;
    float exponent, specularFactor;
    float expected[16];
  } cases[] = {
      // Diffuse channels at or below 0, and NaN, give 0; emissive is sent as
      // it is; s = (0 + 2) / 2π × 1 = 1/π.
      {"clamped diffuse, raw emissive",
       GRPCOLOR(-0.5f, nan, 0.25f, 0.0f),
       GRPCOLOR(1.0f, 0.5f, -1.0f, 1.0f),
       GRPCOLOR(-0.2f, 0.3f, 0.4f, 0.9f),
       0.0f,
       1.0f,
       {0, 0, 0.25f, 0, 1 / pi, 0.5f / pi, -1 / pi, 1, -0.2f, 0.3f, 0.4f, 1, 0, 0.8f, 1 / pi, 1.5f}},
      // s = (30 + 2) / 2π × 0.5 = 8/π.
      {"exponent and specular factor",
       GRPCOLOR(0.2f, 0.4f, 0.6f, 0.8f),
       GRPCOLOR(0.25f, 0.5f, 1.0f, 1.0f),
       GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f),
       30.0f,
       0.5f,
       {0.2f, 0.4f, 0.6f, 0.8f, 2 / pi, 4 / pi, 8 / pi, 1, 0, 0, 0, 1, 30, 0.8f, 8 / pi, 1.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GRPMATERIALATTRIBUTES block;
    block.SetDiffuse(c.diffuse);
    block.SetSpecular(c.specular);
    block.SetEmissive(c.emissive);
    block.SetShininessExponent(c.exponent);
    block.SetSpecularFactor(c.specularFactor);
    block.SetDiffuseFactor(0.8f);
    block.SetBumpFactor(1.5f);
    block.BuildMatrix();
    // The tolerance covers rounding in the expected values, which are worked out from a float π.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(block.GetMatrix()[i], c.expected[i], 1e-6f) << "m" << i;
  }
  // s in single precision with the programs' 2π.
  GRPMATERIALATTRIBUTES block;
  block.SetShininessExponent(0.0f);
  block.SetSpecularFactor(3.0f);
  block.BuildMatrix();
  // Compared exactly, so the order of operations counts: 2 / 2π first, then × 3, about 0.955.
  // Regrouping the product in BuildMatrix could change the last bit and fail here.
  EXPECT_EQ(block.GetMatrix()[14], 2.0f / 6.2831855f * 3.0f);
}

TEST(MaterialAttributes, UploadsOverwriteOpacityAndDiffuseFactorWithoutCompounding) {
  GRPMATERIALATTRIBUTES block;
  block.SetDiffuse(GRPCOLOR(0.2f, 0.4f, 0.6f, 0.9f));
  block.SetOpacity(0.5f);
  block.SetDiffuseFactor(0.8f);
  // Each round must give the same numbers: 0.5 × 0.5 = 0.25 and 0.5 × 0.8 = 0.4. Scaling the
  // stored elements in place would give 0.125 and 0.2 in the second round.
  for (int round = 0; round < 3; ++round) {
    block.Upload(0.5f, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(block.GetMatrix()[3], 0.25f);
    EXPECT_FLOAT_EQ(block.GetMatrix()[13], 0.4f);
  }
  // UploadToLocation sends nothing below 0 and leaves the opacity unscaled.
  block.UploadToLocation(2.0f, GRPCOLOR(0.0f, 0.0f, 0.0f, 0.0f), -1);
  EXPECT_FLOAT_EQ(block.GetMatrix()[3], 0.5f);
  EXPECT_FLOAT_EQ(block.GetMatrix()[13], 1.6f);
  // The zero colour passed to UploadToLocation does not replace the block's diffuse red.
  EXPECT_FLOAT_EQ(block.GetMatrix()[0], 0.2f);
}

TEST(MaterialAttributes, DiffuseFactorAloneReachesTheNextUploadWithoutARebuild) {
  GRPMATERIALATTRIBUTES block;
  block.SetDiffuse(GRPCOLOR(0.2f, 0.4f, 0.6f, 1.0f));
  block.Upload(1.0f, 1.0f, nullptr);
  // The first upload must have cleared the mark; otherwise the next one would rebuild and take up
  // the red written below.
  ASSERT_FALSE(block.IsChanged());

  // A channel changed in place without a mark stays out of the matrix; the
  // diffuse factor does not need one.
  block.GetDiffuse().r = 0.9f;
  block.SetDiffuseFactor(0.3f);
  block.Upload(2.0f, 1.0f, nullptr);
  EXPECT_FLOAT_EQ(block.GetMatrix()[13], 0.6f);
  EXPECT_FLOAT_EQ(block.GetMatrix()[0], 0.2f);

  // Whoever writes through GetDiffuse has to mark the block by hand; the next upload then rebuilds
  // and picks up 0.9.
  block.SetChanged();
  block.Upload(2.0f, 1.0f, nullptr);
  EXPECT_FLOAT_EQ(block.GetMatrix()[0], 0.9f);
}

TEST(MaterialAttributes, CopyFromTakesColoursAndFactorsButNotTheMatrix) {
  // Apart from the diffuse alpha, the values set here differ from the defaults, so a field that
  // CopyFrom left out would show below.
  GRPMATERIALATTRIBUTES source;
  source.SetLighting(true);
  source.SetShininess(3);
  source.SetShininessExponent(12);
  source.SetSpecularLevel(0.7f);
  source.SetReflectivity(0.6f);
  source.SetTransparency(0.4f);
  source.SetSpecular(GRPCOLOR(0.1f, 0.2f, 0.3f, 0.4f));
  source.SetSpecularFactor(0.9f);
  source.SetAmbient(GRPCOLOR(0.5f, 0.6f, 0.7f, 0.8f));
  source.SetDiffuse(GRPCOLOR(0.3f, 0.2f, 0.1f, 1.0f));
  source.SetEmissive(GRPCOLOR(0.05f, 0.1f, 0.15f, 0.2f));
  source.SetEmissiveFactor(2.0f);
  source.SetDiffuseFactor(0.75f);
  source.SetOpacity(0.35f);
  source.SetBumpFactor(4.0f);
  source.SetTransparentColor(GRPCOLOR(0.9f, 0.8f, 0.7f, 0.6f));
  source.BuildMatrix();

  GRPMATERIALATTRIBUTES copy;
  copy.CopyFrom(source);
  EXPECT_TRUE(copy.IsChanged());
  EXPECT_TRUE(copy.GetLighting());
  EXPECT_EQ(copy.GetShininess(), 3.0f);
  EXPECT_EQ(copy.GetShininessExponent(), 12.0f);
  EXPECT_EQ(copy.GetSpecularLevel(), 0.7f);
  EXPECT_EQ(copy.GetReflectivity(), 0.6f);
  EXPECT_EQ(copy.GetTransparency(), 0.4f);
  EXPECT_EQ(copy.GetSpecularFactor(), 0.9f);
  EXPECT_EQ(copy.GetEmissiveFactor(), 2.0f);
  EXPECT_EQ(copy.GetDiffuseFactor(), 0.75f);
  EXPECT_EQ(copy.GetOpacity(), 0.35f);
  EXPECT_EQ(copy.GetBumpFactor(), 4.0f);
  ExpectColor(copy.GetSpecular(), 0.1f, 0.2f, 0.3f, 0.4f);
  ExpectColor(copy.GetAmbient(), 0.5f, 0.6f, 0.7f, 0.8f);
  ExpectColor(copy.GetDiffuse(), 0.3f, 0.2f, 0.1f, 1.0f);
  ExpectColor(copy.GetEmissive(), 0.05f, 0.1f, 0.15f, 0.2f);
  ExpectColor(copy.GetTransparentColor(), 0.9f, 0.8f, 0.7f, 0.6f);
  // Still the identity until the next upload rebuilds it.
  EXPECT_EQ(copy.GetMatrix()[12], 0.0f);
  // The source's element 0 is already 0.3 from its build, so a copied matrix would be noticed.
  EXPECT_EQ(copy.GetMatrix()[0], 1.0f);
  copy.Upload(1.0f, 1.0f, nullptr);
  // The source was built but not uploaded, so its element 3 still holds the diffuse alpha 1, while
  // the copy's holds the opacity 0.35 × 1. Element 13 agrees because the copy's upload scales 0.75
  // by 1.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(copy.GetMatrix()[i], i == 3 ? 0.35f : source.GetMatrix()[i]) << i;
}
