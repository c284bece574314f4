// Materials: the constructor's block, texture layers (with a texture double
// that records what the material asks of it), animated properties and the
// transparency test; the node's own block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GRPMATERIAL.h"
#include "GRPTEXTURE.h"

namespace {

// Checks how a material drives its texture layers and its attribute block, and how a node takes
// over that block. The recording textures of a test append to one shared list of calls, so the
// order across layers can be compared as well as the calls themselves. The block tests first call
// BuildMatrix to clear the changed mark, since a new material starts out marked and the mark would
// otherwise prove nothing. A node keeps a pointer to its material but a separate copy of the
// block, and forwards animated properties to the subjects in its forward list.
class RECORDINGTEXTURE : public GRPTEXTURE {
 public:
  // The list is held by reference and must outlive the texture.
  RECORDINGTEXTURE(std::vector<std::string>& log, std::string tag, bool changed = true)
      : calls(log), label(std::move(tag)), answer(changed) {}
  bool Bind(int32_t unit) override {
    calls.push_back(label + ".Bind(" + std::to_string(unit) + ")");
    return true;
  }
  // The mode is promoted to int by std::to_string, so it is logged as digits and not as a
  // character.
  void SetFrameMode(uint8_t mode) override { calls.push_back(label + ".Mode(" + std::to_string(mode) + ")"); }
  // The cast drops any fraction: 3.0 and 3.7 would both be logged as Frame(3).
  void SetFrame(float frame) override { calls.push_back(label + ".Frame(" + std::to_string(int(frame)) + ")"); }
  bool TakeFrameChanged() override {
    calls.push_back(label + ".Take");
    return answer;
  }

  // Shared with the other textures of the test, not owned.
  std::vector<std::string>& calls;
  std::string label;
  // What TakeFrameChanged returns; a test may switch it between calls.
  bool answer;
};

// Compares exactly, which holds because the values are stored and copied without arithmetic.
void ExpectColor(const GRPCOLOR& color, float r, float g, float b, float a) {
  EXPECT_EQ(color.r, r);
  EXPECT_EQ(color.g, g);
  EXPECT_EQ(color.b, b);
  EXPECT_EQ(color.a, a);
}

}  // namespace

TEST(Material, ConstructorBlock) {
  GRPMATERIAL material("stone");
  EXPECT_EQ(material.GetName(), "stone");
  EXPECT_EQ(material.GetType(), 17);
  EXPECT_EQ(material.GetShadingModel().ConvertToStdString(), "lambert");
  GRPMATERIALATTRIBUTES& block = material.GetAttributes();
  // These values differ from a bare block's defaults, where specular and ambient are white and
  // both shininess values 0, and the bare block is unmarked.
  EXPECT_TRUE(block.IsChanged());
  ExpectColor(block.GetDiffuse(), 1, 1, 1, 1);
  ExpectColor(block.GetSpecular(), 0, 0, 0, 1);
  ExpectColor(block.GetAmbient(), 0, 0, 0, 1);
  ExpectColor(block.GetEmissive(), 0, 0, 0, 0);
  EXPECT_EQ(block.GetDiffuseFactor(), 1.0f);
  EXPECT_EQ(block.GetShininess(), 1.0f);
  EXPECT_EQ(block.GetShininessExponent(), 1.0f);
  EXPECT_EQ(material.GetLayerCount(), 0);
  EXPECT_EQ(material.GetTexture(0), nullptr);
  EXPECT_FALSE(material.HasTexture(0));
}

TEST(Material, AddTextureStoresUnderTheLayerCount) {
  // The textures live on the stack and are declared before the material, so they outlive it; a
  // material that deleted its layers would break here.
  GRPTEXTURE first, second, third;
  GRPMATERIAL material;
  material.SetTexture(0, &first);
  material.SetTexture(2, &second);
  // Two layers, so the next one goes to index 2 and replaces what is there.
  material.AddTexture(&third);
  // Still two: the third texture took the place of the second at index 2.
  EXPECT_EQ(material.GetLayerCount(), 2);
  EXPECT_EQ(material.GetTexture(2), &third);
  EXPECT_EQ(material.GetTexture(0), &first);
  EXPECT_FALSE(material.HasTexture(1));
  EXPECT_EQ(material.GetTexture(1), nullptr);
  EXPECT_FALSE(material.HasTexture(1));  // asking did not create it
}

TEST(Material, LayersAreWalkedInAscendingOrder) {
  std::vector<std::string> calls;
  RECORDINGTEXTURE a(calls, "a"), b(calls, "b", false), c(calls, "c");
  GRPMATERIAL material;
  EXPECT_TRUE(material.TakeTexturesChanged());  // no layers
  // Set out of order on purpose, so that ascending calls can only come from the walk itself.
  material.SetTexture(6, &c);
  material.SetTexture(0, &a);
  material.SetTexture(2, &b);

  EXPECT_TRUE(material.BindTextures());
  EXPECT_TRUE(material.SetTexturesFrame(3.0f, 1));
  // b answers false, so c is never asked.
  EXPECT_FALSE(material.TakeTexturesChanged());
  // Each layer is bound to the unit of its own index, gaps included, and each texture gets its
  // mode before its frame.
  const std::vector<std::string> expected = {"a.Bind(0)",  "b.Bind(2)", "c.Bind(6)",  "a.Mode(1)",
                                             "a.Frame(3)", "b.Mode(1)", "b.Frame(3)", "c.Mode(1)",
                                             "c.Frame(3)", "a.Take",    "b.Take"};
  EXPECT_EQ(calls, expected);

  b.answer = true;
  EXPECT_TRUE(material.TakeTexturesChanged());
}

TEST(Material, AnimatedProperties) {
  struct CASE {
    int32_t property;
    int32_t channel;
    float (*read)(GRPMATERIAL&);
  };
  // The scalar properties pass channel 0. Among the colour rows, 2 and 15 reach red, 16 green, 4
  // and 17 blue, and 18 alpha. The value 0.25 is exact in both double and float and equals none of
  // the constructor's values.
  const CASE cases[] = {
      {5, 2, [](GRPMATERIAL& m) { return m.GetAttributes().GetDiffuse().r; }},
      {5, 16, [](GRPMATERIAL& m) { return m.GetAttributes().GetDiffuse().g; }},
      {5, 18, [](GRPMATERIAL& m) { return m.GetAttributes().GetDiffuse().a; }},
      {6, 0, [](GRPMATERIAL& m) { return m.GetAttributes().GetDiffuseFactor(); }},
      {7, 4, [](GRPMATERIAL& m) { return m.GetAttributes().GetSpecular().b; }},
      {8, 15, [](GRPMATERIAL& m) { return m.GetAttributes().GetEmissive().r; }},
      {9, 17, [](GRPMATERIAL& m) { return m.GetAttributes().GetAmbient().b; }},
      {10, 0, [](GRPMATERIAL& m) { return m.GetAttributes().GetShininessExponent(); }},
      {11, 0, [](GRPMATERIAL& m) { return m.GetAttributes().GetSpecularFactor(); }},
      {12, 0, [](GRPMATERIAL& m) { return m.GetAttributes().GetOpacity(); }},
      {13, 0, [](GRPMATERIAL& m) { return m.GetAttributes().GetSpecularLevel(); }},
  };
  for (const CASE& c : cases) {
    GRPMATERIAL material;
    material.GetAttributes().BuildMatrix();  // clears the mark
    EXPECT_TRUE(material.SetAnimatedProperty(nullptr, c.property, c.channel, 0.25, 0.0)) << c.property;
    EXPECT_EQ(c.read(material), 0.25f) << c.property << "/" << c.channel;
    // SetDiffuseFactor leaves a block unmarked, so for property 6 the mark has to come from
    // SetAnimatedProperty.
    EXPECT_TRUE(material.GetAttributes().IsChanged()) << c.property;
  }

  // A colour channel the material does not know: accepted, nothing changes.
  GRPMATERIAL material;
  material.GetAttributes().BuildMatrix();
  EXPECT_TRUE(material.SetAnimatedProperty(nullptr, 5, 1, 0.25, 0.0));
  ExpectColor(material.GetAttributes().GetDiffuse(), 1, 1, 1, 1);
  // The mark is set even though no value changed, which costs a rebuild with the same result.
  EXPECT_TRUE(material.GetAttributes().IsChanged());

  // Channel 2 is a valid colour channel, so the refusal is due to the property number alone; a
  // refused property must leave the mark clear too.
  for (int32_t refused : {1, 4, 14, 22}) {
    GRPMATERIAL other;
    other.GetAttributes().BuildMatrix();
    EXPECT_FALSE(other.SetAnimatedProperty(nullptr, refused, 2, 0.25, 0.0)) << refused;
    EXPECT_FALSE(other.GetAttributes().IsChanged()) << refused;
  }
}

TEST(Material, TransparentBelowFullOpacity) {
  GRPMATERIAL material;
  EXPECT_FALSE(material.IsTransparent());
  material.GetAttributes().SetOpacity(0.999f);
  // The test is strictly below 1 and reads the opacity directly, with no build in between.
  EXPECT_TRUE(material.IsTransparent());
  material.GetAttributes().SetOpacity(1.0f);
  EXPECT_FALSE(material.IsTransparent());
}

TEST(NodeMaterial, SetMaterialCopiesTheBlockAndNullKeepsIt) {
  GRPMATERIAL material;
  material.GetAttributes().SetOpacity(0.5f);
  material.GetAttributes().SetEmissive(GRPCOLOR(0.1f, 0.2f, 0.3f, 0.0f));
  GRPNODE node;
  node.GetMaterialAttributes().BuildMatrix();
  ASSERT_FALSE(node.GetMaterialAttributes().IsChanged());

  node.SetMaterial(&material);
  EXPECT_EQ(node.GetMaterial(), &material);
  EXPECT_EQ(node.GetMaterialAttributes().GetOpacity(), 0.5f);
  ExpectColor(node.GetMaterialAttributes().GetEmissive(), 0.1f, 0.2f, 0.3f, 0.0f);
  EXPECT_TRUE(node.GetMaterialAttributes().IsChanged());

  // The copy is the node's own: later changes of the material stay there.
  material.GetAttributes().SetOpacity(0.25f);
  EXPECT_EQ(node.GetMaterialAttributes().GetOpacity(), 0.5f);

  // Clears the mark that SetMaterial left, so the check below shows that a null material does not
  // set it again.
  node.GetMaterialAttributes().BuildMatrix();
  node.SetMaterial(nullptr);
  EXPECT_EQ(node.GetMaterial(), nullptr);
  EXPECT_EQ(node.GetMaterialAttributes().GetOpacity(), 0.5f);
  EXPECT_FALSE(node.GetMaterialAttributes().IsChanged());

  GRPMATERIALATTRIBUTES block;
  block.SetBumpFactor(3.0f);
  node.GetMaterialAttributes().BuildMatrix();
  node.CopyMaterialAttributes(block);
  EXPECT_EQ(node.GetMaterialAttributes().GetBumpFactor(), 3.0f);
  EXPECT_TRUE(node.GetMaterialAttributes().IsChanged());
}

// Property 6 must be stored in the node's own block first and only then passed on, because a
// forwarded subject may read it back from the node.
TEST(NodeMaterial, DiffuseFactorLandsInTheBlockBeforeItIsForwarded) {
  // The forwarded material sees the node's block already holding the value.
  struct WATCHER : GRPMATERIAL {
    GRPNODE* node = nullptr;
    // Stays at -1 if the call is never forwarded, which the comparison with 0.375 would reveal.
    float seen = -1.0f;
    bool SetAnimatedProperty(GRPSUBJECT* s, int32_t t, int32_t c, double v, double b) override {
      // Read before the base class runs, so it captures the node's state at the moment of
      // forwarding.
      seen = node->GetMaterialAttributes().GetDiffuseFactor();
      return GRPMATERIAL::SetAnimatedProperty(s, t, c, v, b);
    }
  } watcher;
  GRPNODE node;
  watcher.node = &node;
  node.GetForwardList().Add(&watcher);
  EXPECT_TRUE(node.SetAnimatedProperty(nullptr, 6, 0, 0.375, 0.0));
  EXPECT_EQ(watcher.seen, 0.375f);
  EXPECT_EQ(node.GetMaterialAttributes().GetDiffuseFactor(), 0.375f);
  EXPECT_EQ(watcher.GetAttributes().GetDiffuseFactor(), 0.375f);
}
