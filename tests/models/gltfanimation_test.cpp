// glTF animations: clips in file order, channel kinds and targets, key
// conversion (ticks, negated quaternion w, weights spread over curves),
// clip ranges and the files that name what does not exist.
#include <cstring>
#include <set>

#include "gltf_fixture.h"

using QUORL::ANIMATION;
using QUORL::MODELGLTF;

namespace {

// Checks what becomes of glTF animations once they are read: clips, channels, curves and keys in
// ticks. The helpers put key data into a GltfWriter and return JSON pieces, which Animation joins
// into one clip; the numbers in the channels are positions in that clip's sampler list. A test
// then reads the result through MODEL::Load or the fixture's Read and compares the animation set
// with the values put in. Some tests also evaluate a clip at a given time to see the keys reach
// the morphs. Samplers have to be made before the writer is written, since they add to its data.
constexpr int64_t TicksPerSecond = 46186158000;

// A sampler over the key times and values; its text for "samplers".
std::string Sampler(GltfWriter& writer, const std::vector<float>& times, const std::vector<float>& values,
                    const std::string& type, const char* interpolation = "LINEAR") {
  // Times and values become two accessors, and the text refers to them by index. Nothing checks
  // that their counts agree, which lets a test give several values per key, as weights and cubic
  // splines need.
  const int input = writer.Floats(times, "SCALAR");
  const int output = writer.Floats(values, type);
  return "{\"input\": " + std::to_string(input) + ", \"output\": " + std::to_string(output) +
         ", \"interpolation\": \"" + interpolation + "\"}";
}

// Neither index is checked here, so a test can name a sampler or node that does not exist.
std::string Channel(int sampler, int node, const std::string& path) {
  return "{\"sampler\": " + std::to_string(sampler) + ", \"target\": {\"node\": " + std::to_string(node) +
         ", \"path\": \"" + path + "\"}}";
}

// The target has no node; the pointer text alone says what is animated.
std::string PointerChannel(int sampler, const std::string& pointer) {
  return "{\"sampler\": " + std::to_string(sampler) +
         ", \"target\": {\"path\": \"pointer\", \"extensions\": {\"KHR_animation_pointer\": {\"pointer\": \"" +
         pointer + "\"}}}}";
}

// Order matters: the position in samplers is the number that channels use, and the channels are
// expected back in the order given. Empty lists give "[]", a clip without content.
std::string Animation(const std::string& name, const std::vector<std::string>& channels,
                      const std::vector<std::string>& samplers) {
  std::string text = "{\"name\": \"" + name + "\", \"channels\": [";
  for (size_t i = 0; i < channels.size(); i++) text += (i ? "," : "") + channels[i];
  text += "], \"samplers\": [";
  for (size_t i = 0; i < samplers.size(); i++) text += (i ? "," : "") + samplers[i];
  return text + "]}";
}

// Skips the first 8 characters of the name and reads the digits after them. A shorter name, or one
// without a number there, throws and so fails the test.
int ChannelNumber(const ANIMATION::CHANNEL* channel) { return std::stoi(channel->name.substr(8)); }

}  // namespace

// Loads two clips through the model cache, then a second model through a reader of its own, to
// compare names, key values, ticks and the numbering of channels.
TEST_F(GltfTest, ClipsInFileOrderAndKeyConversion) {
  GltfWriter writer;
  writer.nodes.push_back(R"({"name": "spinner"})");
  writer.nodes.push_back(R"({"name": "mover", "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]})");
  const std::string rotation =
      Sampler(writer, {0.0f, 0.5f, 1.0f}, {0, 0.7071068f, 0, 0.7071068f, 0, 0, 0, 1, 0, 0, 0, 0}, "VEC4");
  const std::string move = Sampler(writer, {1.0f / 30.0f, 2.0f}, {1, 2, 3, 4, 5, 6}, "VEC3", "STEP");
  writer.animations.push_back(Animation("spin", {Channel(0, 0, "rotation")}, {rotation}));
  // Three channels on one sampler, the last with a path that is not known. It still has to appear
  // as a channel, so that the numbering stays in step with the file.
  writer.animations.push_back(
      Animation("move", {Channel(0, 1, "translation"), Channel(0, 1, "scale"), Channel(0, 0, "visibility")}, {move}));
  writer.Write(root + "/m", "model");
  QUORL::OBJECT* object = QUORL::MODEL::Load("m/model.gltf", 0, 0);
  ASSERT_NE(object, nullptr);
  ANIMATION* set = object->GetPlayer().GetAnimation();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->name, "model.gltf");
  EXPECT_EQ(ANIMATION::Find("model.gltf"), set);
  ASSERT_EQ(set->clips.size(), 2u);
  EXPECT_EQ(set->clips.at(0)->name, "spin");
  EXPECT_EQ(set->clips.at(1)->name, "move");
  // Clip 0 plays right after loading, without a call to start it.
  EXPECT_EQ(object->GetPlayer().GetStates().at(0).code, ANIMATION::STATE_PLAYING);

  const ANIMATION::CLIP* spin = set->clips.at(0);
  ASSERT_EQ(spin->channels.size(), 1u);
  const ANIMATION::CHANNEL* turn = spin->channels[0];
  EXPECT_EQ(turn->property, ANIMATION::PROPERTY_QUATERNION);
  EXPECT_EQ(turn->targetName, "spinner");
  EXPECT_EQ(turn->targetKind, "node");
  EXPECT_EQ(turn->boundIndex, 0);
  // Curve 4 holds the vector as a whole. Weight channels use the index of the morph target as key
  // instead.
  ASSERT_EQ(turn->curves.count(4), 1u);
  const ANIMATION::CURVE* keys = turn->curves.at(4);
  EXPECT_EQ(keys->name, turn->name + " rotation 0");
  ASSERT_EQ(keys->keys.size(), 3u);
  EXPECT_EQ(keys->keys[0].interpolation, ANIMATION::INTERPOLATION_QUATERNION);
  // The expected value is the float widened to double. A plain 0.7071068 would differ, because
  // widening keeps the float's rounding error.
  EXPECT_DOUBLE_EQ(keys->keys[0].values[1], double(0.7071068f));
  EXPECT_DOUBLE_EQ(keys->keys[0].values[3], -double(0.7071068f));
  // Negating gives -0.0, which compares equal to 0.0, so the check holds.
  EXPECT_EQ(keys->keys[2].values[3], 0.0);  // a w of 0 is negated like any other
  // 0.5 and 1 are exact as floats, so the ticks are exactly 23093079000 and 46186158000.
  EXPECT_EQ(keys->keys[1].time * 2, keys->keys[2].time);
  EXPECT_EQ(keys->keys[2].time, TicksPerSecond);
  EXPECT_EQ(spin->start, 0);
  EXPECT_EQ(spin->end, TicksPerSecond);

  // The step sampler reads as linear vectors; 1/30 s from its float.
  const ANIMATION::CLIP* moveClip = set->clips.at(1);
  ASSERT_EQ(moveClip->channels.size(), 3u);
  const ANIMATION::CURVE* path = moveClip->channels[0]->curves.at(4);
  EXPECT_EQ(path->keys[0].interpolation, ANIMATION::INTERPOLATION_VECTOR);
  // The float nearest to 1/30 is slightly too large: it gives 1539538680 ticks, where exact
  // division gives 1539538600. The next check makes sure that the two are not confused.
  EXPECT_EQ(path->keys[0].time, int64_t(double(1.0f / 30.0f) * 46186158000.0));
  EXPECT_NE(path->keys[0].time, int64_t(46186158000.0 / 30.0));
  EXPECT_EQ(path->keys[1].values[2], 6.0);
  // A VEC3 fills three of the four values, and the last stays 0.
  EXPECT_EQ(path->keys[1].values[3], 0.0);
  EXPECT_EQ(moveClip->channels[0]->property, ANIMATION::PROPERTY_TRANSLATION);
  EXPECT_EQ(moveClip->channels[1]->property, ANIMATION::PROPERTY_SCALE);
  EXPECT_EQ(moveClip->channels[2]->property, 0);  // an unknown path animates nothing
  EXPECT_EQ(moveClip->channels[0]->targetName, "mover");
  // Channel names count on across clips and models.
  EXPECT_EQ(ChannelNumber(moveClip->channels[0]), ChannelNumber(turn) + 1);
  EXPECT_EQ(ChannelNumber(moveClip->channels[2]), ChannelNumber(turn) + 3);

  GltfWriter second;
  second.nodes.push_back(R"({"name": "other"})");
  const std::string s = Sampler(second, {0, 1}, {0, 0, 0, 1, 1, 1}, "VEC3");
  second.animations.push_back(Animation("again", {Channel(0, 0, "translation")}, {s}));
  MODELGLTF& reader = Read(second, "second");
  // Numbers n for the turn and n + 1 to n + 3 for the second clip, so the next model begins at n +
  // 4.
  EXPECT_EQ(ChannelNumber(reader.GetAnimation()->clips.at(0)->channels[0]), ChannelNumber(turn) + 4);
  EXPECT_EQ(reader.GetAnimation()->name, "second.gltf");
  delete object;  // the cached prototype owns the set
}

TEST_F(GltfTest, MorphWeightChannels) {
  GltfWriter writer;
  const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const int position = writer.Floats(positions, "VEC3");
  const int delta = writer.Floats(positions, "VEC3");
  const std::string attributes = "{\"POSITION\": " + std::to_string(position) + "}";
  writer.meshes.push_back("{\"primitives\": [{\"attributes\": " + attributes + ", \"targets\": [{\"POSITION\": " +
                          std::to_string(delta) + "}, {\"POSITION\": " + std::to_string(delta) + "}]}]}");
  writer.meshes.push_back("{\"primitives\": [{\"attributes\": " + attributes + "}]}");
  // The plain node comes first on purpose: the face then gets entity 1, and a binding that fell
  // back to 0 would be noticed.
  writer.nodes.push_back(R"({"name": "plain", "mesh": 1})");
  writer.nodes.push_back(R"({"name": "face", "mesh": 0})");
  // 2 targets x 3 keys: outputs interleaved by key.
  const std::string weights = Sampler(writer, {0, 1, 2}, {10, 11, 12, 13, 14, 15}, "SCALAR");
  writer.animations.push_back(Animation("blink", {Channel(0, 1, "weights"), Channel(0, 0, "weights")}, {weights}));
  MODELGLTF& reader = Read(writer);
  const ANIMATION::CLIP* clip = reader.GetAnimation()->clips.at(0);
  ASSERT_EQ(clip->channels.size(), 2u);
  const ANIMATION::CHANNEL* morph = clip->channels[0];
  EXPECT_EQ(morph->property, ANIMATION::PROPERTY_WEIGHTS);
  EXPECT_EQ(morph->targetKind, "morpher");
  // The entity of "face" is the object's second; binding by name keeps it.
  ASSERT_EQ(reader.GetTarget()->GetEntities().size(), 2u);
  EXPECT_EQ(morph->boundIndex, 1);
  // One curve per target. Target t at key k takes output 2 * k + t, so target 1 gets 11, 13 and
  // 15.
  ASSERT_EQ(morph->curves.size(), 2u);
  const ANIMATION::CURVE* second = morph->curves.at(1);
  ASSERT_EQ(second->keys.size(), 3u);
  EXPECT_EQ(second->keys[0].values[0], 11.0);
  EXPECT_EQ(second->keys[1].values[0], 13.0);
  EXPECT_EQ(second->keys[2].values[0], 15.0);
  EXPECT_EQ(second->keys[2].interpolation, ANIMATION::INTERPOLATION_LINEAR);
  EXPECT_EQ(second->components, 1);
  // The trailing 0 is not the target, as this is the curve of target 1.
  EXPECT_EQ(second->name, morph->name + " weights 0");
  // Two curves belong to the morph channel. Although both channels read sampler 0, they do not
  // share curves here.
  EXPECT_EQ(clip->curves.size(), 4u);

  // Without morph targets: a node channel of kind 5.
  const ANIMATION::CHANNEL* plain = clip->channels[1];
  EXPECT_EQ(plain->property, ANIMATION::PROPERTY_WEIGHTS);
  EXPECT_EQ(plain->targetKind, "node");
  EXPECT_EQ(plain->targetName, "plain");

  // Played at 1 s the morph takes the second key's weights.
  reader.GetTarget()->GetPlayer().SwitchTo(0);
  int64_t t = TicksPerSecond;
  reader.GetAnimation()->clips.at(0)->Evaluate(t, reader.GetTarget());
  EXPECT_FLOAT_EQ(reader.GetMorphs().at(0)->weights[0], 12.0f);
  EXPECT_FLOAT_EQ(reader.GetMorphs().at(0)->weights[1], 13.0f);
}

TEST_F(GltfTest, MorphWeightsDriveEveryPrimitiveOfTheMesh) {
  GltfWriter writer;
  const int position = writer.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int delta = writer.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
  // Two primitives with two targets each, and one without any between them.
  const std::string morphed = "{\"attributes\": {\"POSITION\": " + std::to_string(position) +
                              "}, \"targets\": [{\"POSITION\": " + std::to_string(delta) + "}, {\"POSITION\": " +
                              std::to_string(delta) + "}]}";
  const std::string plain = "{\"attributes\": {\"POSITION\": " + std::to_string(position) + "}}";
  writer.meshes.push_back("{\"primitives\": [" + morphed + ", " + plain + ", " + morphed + "]}");
  writer.nodes.push_back(R"({"name": "face", "mesh": 0})");
  const std::string weights = Sampler(writer, {0, 1, 2}, {10, 11, 12, 13, 14, 15}, "SCALAR");
  writer.animations.push_back(Animation("blink", {Channel(0, 0, "weights")}, {weights}));
  MODELGLTF& reader = Read(writer);
  const auto& entities = reader.GetTarget()->GetEntities();
  ASSERT_EQ(entities.size(), 3u);
  ASSERT_NE(entities[0]->GetMorph(), nullptr);
  EXPECT_EQ(entities[1]->GetMorph(), nullptr);
  ASSERT_NE(entities[2]->GetMorph(), nullptr);
  // The two primitives have separate morphs, so setting the weights of one would leave the other
  // at rest.
  ASSERT_NE(entities[0]->GetMorph(), entities[2]->GetMorph());

  const ANIMATION::CLIP* clip = reader.GetAnimation()->clips.at(0);
  ASSERT_EQ(clip->channels.size(), 2u);
  // Compared as sets, because the order of the two channels does not matter. Two channels bound to
  // the same entity would still fail, as {0, 0} shrinks to {0}.
  EXPECT_EQ(std::set<int32_t>({clip->channels[0]->boundIndex, clip->channels[1]->boundIndex}),
            std::set<int32_t>({0, 2}));
  // The maps hold pointers, so equality means the very same curves and not just equal keys.
  EXPECT_EQ(clip->channels[1]->curves, clip->channels[0]->curves);
  EXPECT_EQ(clip->curves.size(), 2u);  // shared, owned once

  reader.GetTarget()->GetPlayer().SwitchTo(0);
  int64_t t = TicksPerSecond;
  reader.GetAnimation()->clips.at(0)->Evaluate(t, reader.GetTarget());
  for (int e : {0, 2}) {
    EXPECT_FLOAT_EQ(entities[e]->GetMorph()->weights[0], 12.0f) << e;
    EXPECT_FLOAT_EQ(entities[e]->GetMorph()->weights[1], 13.0f) << e;
  }
}

TEST_F(GltfTest, MaterialPointersAndRanges) {
  GltfWriter writer;
  writer.nodes.push_back(R"({"name": "n"})");
  for (const char* name : {"m0", "m1", "glow"}) writer.materials.push_back(std::string("{\"name\": \"") + name + "\"}");
  // This sampler runs from 0.2 to 1 s and the other from 0.1 to 2 s, so the clip's range shows
  // whether all channels are counted.
  const std::string early = Sampler(writer, {0.2f, 1.0f}, {1, 0, 0, 1, 0, 1, 0, 1}, "VEC4");
  const std::string late = Sampler(writer, {0.1f, 2.0f}, {0, 0, 0, 1, 1, 1}, "VEC3");
  writer.animations.push_back(Animation(
      "glow",
      {PointerChannel(1, "/materials/2/emissiveFactor/x/y"),
       PointerChannel(0, "/materials/1/pbrMetallicRoughness/baseColorFactor"), PointerChannel(0, "/materials/2/x"),
       PointerChannel(0, "/materials/9/pbrMetallicRoughness/baseColorFactor"), PointerChannel(0, "/nodes/0/x/y"),
       PointerChannel(0, "/materials/-1/a/b")},
      {early, late}));
  writer.animations.push_back(Animation("empty", {}, {}));
  // Out-of-range sampler and node: a channel that animates nothing.
  writer.animations.push_back(Animation("bad", {Channel(7, 40, "translation")}, {early}));
  // Has to exist before Read, since the messages checked below are written while reading.
  LogCapture log;
  MODELGLTF& reader = Read(writer);
  ANIMATION* set = reader.GetAnimation();
  ASSERT_EQ(set->clips.size(), 3u);
  const ANIMATION::CLIP* clip = set->clips.at(0);
  ASSERT_EQ(clip->channels.size(), 6u);
  EXPECT_EQ(clip->channels[0]->property, ANIMATION::PROPERTY_MATERIALCOLOR);
  EXPECT_EQ(clip->channels[0]->targetKind, "material");
  EXPECT_EQ(clip->channels[0]->targetName, "glow");
  EXPECT_EQ(clip->channels[1]->property, ANIMATION::PROPERTY_MATERIALCOLOR);
  EXPECT_EQ(clip->channels[1]->targetName, "m1");
  // Refused pointers, in order: too few parts, material 9 of 3, a node instead of a material, a
  // negative index. They stay in the clip as node channels without a property, so the channel
  // count still matches the file.
  for (int i = 2; i < 6; i++) {
    EXPECT_EQ(clip->channels[i]->property, 0) << i;
    EXPECT_EQ(clip->channels[i]->targetKind, "node") << i;
  }
  // The earliest first key and the latest last key of the clip, both from the second sampler here.
  // 0.1 has no exact float, hence the conversion from 0.1f.
  EXPECT_EQ(clip->start, MODELGLTF::SecondsToTicks(0.1f));
  EXPECT_EQ(clip->end, 2 * TicksPerSecond);

  EXPECT_EQ(set->clips.at(1)->start, 0);
  EXPECT_EQ(set->clips.at(1)->end, 0);
  const ANIMATION::CLIP* bad = set->clips.at(2);
  ASSERT_EQ(bad->channels.size(), 1u);
  // The curve is there though the sampler is not, so code that looks up curve 4 finds an empty
  // one.
  EXPECT_TRUE(bad->channels[0]->curves.at(4)->keys.empty());
  EXPECT_EQ(bad->channels[0]->targetName, "");
  // The clip does list a sampler with keys from 0.2 to 1 s, but no channel uses it. The range
  // follows the keys of the channels and not the sampler list.
  EXPECT_EQ(bad->start, 0);
  EXPECT_EQ(bad->end, 0);
  EXPECT_TRUE(Logged(log, "has no sampler 7"));
  EXPECT_TRUE(Logged(log, "has no node 40"));

  // The emissive channel drives the library's material "glow".
  int64_t t = 2 * TicksPerSecond;
  set->clips.at(0)->Evaluate(t, reader.GetTarget());
}

TEST_F(GltfTest, WideAndCubicOutputsStayInsideTheKey) {
  GltfWriter writer;
  writer.nodes.push_back(R"({"name": "n"})");
  // MAT4 output: 16 components per element, only the first four kept.
  std::vector<float> matrices(32);
  // Values equal their index, so a wrong stride shows up at once: the second matrix starts at 16.
  for (int i = 0; i < 32; i++) matrices[i] = float(i);
  const std::string wide = Sampler(writer, {0, 1}, matrices, "MAT4");
  // Cubic spline: three elements per key; the keys take the first third.
  const std::string cubic =
      Sampler(writer, {0, 1}, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6}, "VEC3", "CUBICSPLINE");
  writer.animations.push_back(Animation("a", {Channel(0, 0, "translation"), Channel(1, 0, "scale")}, {wide, cubic}));
  MODELGLTF& reader = Read(writer);
  const QUORL::GLTF::ANIMATIONSAMPLER& sampler = reader.GetDocument().animations[0].samplers[0];
  // The full width of 16 is kept as the step from key to key, while the stored key is cut to four
  // values. Key 1 is therefore 16 to 19 and not 4 to 7.
  EXPECT_EQ(sampler.outputComponents, 16);
  ASSERT_EQ(sampler.keyValues.size(), 2u);
  EXPECT_EQ(sampler.keyValues[1].size(), 4u);
  const ANIMATION::CLIP* clip = reader.GetAnimation()->clips.at(0);
  const ANIMATION::CURVE* first = clip->channels[0]->curves.at(4);
  EXPECT_EQ(first->keys[1].values[0], 16.0);
  EXPECT_EQ(first->keys[1].values[3], 19.0);
  const ANIMATION::CURVE* second = clip->channels[1]->curves.at(4);
  // Six elements but two times, so two keys. Element k becomes key k, which makes key 1 {2, 2, 2}.
  ASSERT_EQ(second->keys.size(), 2u);
  EXPECT_EQ(second->keys[1].values[0], 2.0);
}
