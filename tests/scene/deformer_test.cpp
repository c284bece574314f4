// Morph deformers without a GL context: channel weights as the programs
// receive them and animation of any property type.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "GRPDEFORMER.h"
#include "GRPNODE.h"

namespace {

// A deformer with one channel per weight, identifiers 1, 2, 3 ...
std::unique_ptr<GRPDEFORMER> MakeDeformer(const std::vector<double>& weights) {
  auto deformer = std::make_unique<GRPDEFORMER>();
  int64_t id = 1;
  for (double weight : weights) {
    auto* channel = new GRPSUBDEFORMER;
    channel->SetID(id++);
    channel->SetDeformer(deformer.get());
    channel->SetShape(new GRPSUBDEFORMER::SHAPE);
    channel->GetShape()->vertices.Add(new GRPVERTEX);
    channel->SetAnimatedProperty(nullptr, GRPPROPERTY::MORPH_WEIGHT, 0, weight, 0);
    deformer->AddSubDeformer(channel);
  }
  return deformer;
}

std::vector<float> Weights(const GRPDEFORMER& deformer) {
  float out[GRPDEFORMER::MAX_CHANNELS];
  deformer.GetChannelWeights(out);
  return std::vector<float>(out, out + GRPDEFORMER::MAX_CHANNELS);
}

TEST(MorphDeformerTest, WeightsFillThreeGroupsOfFourAsFractions) {
  const struct {
    std::vector<double> weights;
    std::vector<float> sent;
  } cases[] = {
      {{100, 50, 0, 25, 10}, {1, .5f, 0, .25f, .1f, 0, 0, 0, 0, 0, 0, 0}},
      {{}, std::vector<float>(12, 0.0f)},
      // Fourteen channels: the last two have no uniform to go to.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
       {.01f, .02f, .03f, .04f, .05f, .06f, .07f, .08f, .09f, .1f, .11f, .12f}},
  };
  for (const auto& c : cases) {
    auto deformer = MakeDeformer(c.weights);
    const std::vector<float> sent = Weights(*deformer);
    for (size_t i = 0; i < sent.size(); i++) EXPECT_FLOAT_EQ(sent[i], c.sent[i]) << c.weights.size() << " @" << i;
  }
}

TEST(MorphDeformerTest, AnyAnimatedPropertyIsTheWeight) {
  GRPSUBDEFORMER channel;
  EXPECT_EQ(channel.GetType(), GRPSUBDEFORMER::KIND);
  for (int type : {GRPPROPERTY::VISIBILITY, GRPPROPERTY::USER_VALUE, GRPPROPERTY::MORPH_WEIGHT}) {
    EXPECT_TRUE(channel.SetAnimatedProperty(nullptr, type, 7, 40.0 + type, 0));
    EXPECT_FLOAT_EQ(channel.GetWeight(), 40.0f + type) << type;
  }
}

}  // namespace
