// ".quorl" model descriptions: what makes the object ("model" over "mesh"),
// then name, material, shader, animation entries, entities, hit box, state,
// root transform and node transforms, and the files that make nothing.
#include <algorithm>
#include <fstream>

#include "STOPREQUEST.h"
#include "fbx_scenes.h"
#include "gltf_fixture.h"

using QUORL::ANIMATION;
using QUORL::ENTITY;
using QUORL::MODEL;
using QUORL::OBJECT;

namespace {

constexpr int64_t TicksPerSecond = 46186158000;

// A glTF model of a textured cube (node "cube", mesh "shape") and, when
// asked, a node named "root" and `clips` animations of 0 to 1 s.
GltfWriter Model(int clips, bool rootNode = false) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back("{\"name\": \"shape\", \"primitives\": [{\"attributes\": " + cube.attributes +
                          ", \"indices\": " + std::to_string(cube.indices) + "}]}");
  writer.nodes.push_back(R"({"name": "cube", "mesh": 0})");
  if (rootNode) writer.nodes.push_back(R"({"name": "root"})");
  if (clips) {
    const int input = writer.Floats({0.0f, 1.0f}, "SCALAR");
    const int output = writer.Floats({0, 0, 0, 1, 1, 1}, "VEC3");
    for (int c = 0; c < clips; c++)
      writer.animations.push_back("{\"name\": \"clip" + std::to_string(c) +
                                  "\", \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": "
                                  "\"translation\"}}], \"samplers\": [{\"input\": " +
                                  std::to_string(input) + ", \"output\": " + std::to_string(output) + "}]}");
  }
  return writer;
}

}  // namespace

class QuorlTest : public GltfTest {
 protected:
  void TearDown() override {
    // The clones; the prototypes (and their animation sets) go with the cache.
    for (OBJECT* object : loaded) delete object;
    GltfTest::TearDown();
  }

  void WriteModel(const GltfWriter& writer, const std::string& name) {
    writer.Write(root + "/m", name);
    models.push_back(root + "/m/" + name + ".gltf");
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
    std::ofstream(root + "/" + name, std::ios::binary) << text;
  }
  // The description through the model cache: a clone the test keeps.
  // Each under a name of its own: a description loaded again would replace
  // (not delete) its earlier prototype.
  OBJECT* Load(const std::string& text, std::string name = "") {
    if (name.empty()) name = "d" + std::to_string(loads++) + ".quorl";
    WriteFile(name, text);
    OBJECT* object = MODEL::Load(name.c_str(), 0, 0);
    if (object) loaded.push_back(object);
    return object;
  }

  std::vector<OBJECT*> loaded;
  std::vector<std::string> models;
  int loads = 0;
};

TEST_F(QuorlTest, ModelOverMeshAndProceduralMeshes) {
  WriteModel(Model(1), "cube");
  OBJECT* object = Load(R"({"model": "m/cube.gltf", "mesh": "box", "name": "dressed"})");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetEntities().size(), 1u);
  EXPECT_EQ(object->GetEntities()[0]->name, "cube");
  EXPECT_EQ(object->GetEntities()[0]->GetMesh()->GetVertexCount(), 24u);
  EXPECT_EQ(object->name, "dressed");
  EXPECT_EQ(object->GetPlayer().GetAnimation()->GetClip(0)->secondName, "m/cube.gltf");

  const struct {
    const char* mesh;
    bool hasMesh;
  } meshes[] = {{"box", true}, {"sphere", true}, {"cylinder", true}, {"plane", true}, {"torus", false}};
  for (const auto& c : meshes) {
    OBJECT* made = Load(std::string("{\"mesh\": \"") + c.mesh + "\"}");
    ASSERT_NE(made, nullptr) << c.mesh;
    ASSERT_EQ(made->GetEntities().size(), 1u) << c.mesh;
    EXPECT_EQ(made->GetEntities()[0]->GetMesh() != nullptr, c.hasMesh) << c.mesh;
  }
  OBJECT* box = loaded[1];
  EXPECT_EQ(box->GetEntities()[0]->GetMesh(), QUORL::MESH::Box(false));  // the shared unit box

  // Neither, a key whose value is "false", a model that does not load, and
  // text that is not JSON: no object.
  for (const char* text : {R"({"name": "x"})", R"({"mesh": "false"})", R"({"model": "m/none.gltf"})", "[1, 2", ""}) {
    LogCapture quiet;
    EXPECT_EQ(Load(text), nullptr) << text;
  }
}

TEST_F(QuorlTest, MissingFileLine) {
  LogCapture log;
  EXPECT_EQ(MODEL::Load("gone.quorl", 0, 0), nullptr);
  const std::vector<LogLine> lines = log.From("QUORL::MODEL::LoadFromJSON");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Unable to open file " + root + "/gone.quorl");
  EXPECT_EQ(lines[0].level, 3);
}

TEST_F(QuorlTest, AnimationEntries) {
  // One model file per description: a prototype loaded again would replace
  // (not delete) the earlier one.
  for (const char* name : {"clips", "clips2", "clips3", "clips4"}) WriteModel(Model(6), name);
  {  // Three entries without "id": clips 0, 1 and 2, clip 0 playing.
    OBJECT* object = Load(R"({"model": "m/clips.gltf", "animations": [
        {"status": "playing", "speed": 2, "loop": "no"},
        {"status": "paused", "loop": "yes"},
        {"status": "spinning", "frame": 1}]})");
    ASSERT_NE(object, nullptr);
    ANIMATION* set = object->GetPlayer().GetAnimation();
    EXPECT_EQ(set->GetClip(0)->status, 2);
    EXPECT_EQ(set->GetClip(0)->speed, 2.0f);
    EXPECT_FALSE(set->GetClip(0)->loop);
    EXPECT_EQ(set->GetClip(1)->status, 1);
    EXPECT_TRUE(set->GetClip(1)->loop);
    EXPECT_EQ(set->GetClip(2)->status, 0);
    EXPECT_EQ(set->GetClip(3)->status, 0);  // not named: untouched
    EXPECT_EQ(object->GetPlayer().GetStates().at(0).code, ANIMATION::STATE_PLAYING);
    // "frame": 1 is the end (the player's fraction is single precision).
    EXPECT_NEAR(double(object->GetPlayer().GetStates().at(2).time), double(TicksPerSecond), 1e4);
  }
  {  // The first entry's id is the default clip; min and max scale the end.
    OBJECT* object = Load(R"({"model": "m/clips2.gltf", "animations": [
        {"id": 5, "status": "playing"}, {"min": 0.5, "max": 0.5}, {"id": 4, "max": 2}, {"id": 9},
        {"id": 2, "min": -1e30, "max": 1e30}, {"id": 3, "min": "-nan", "max": "-inf"}]})",
                          "e.quorl");
    ASSERT_NE(object, nullptr);
    ANIMATION* set = object->GetPlayer().GetAnimation();
    // The switch drops every other state.
    ASSERT_EQ(object->GetPlayer().GetStates().size(), 1u);
    EXPECT_EQ(object->GetPlayer().GetStates().at(5).code, ANIMATION::STATE_PLAYING);
    EXPECT_EQ(set->GetClip(1)->start, TicksPerSecond / 2);
    EXPECT_EQ(set->GetClip(1)->end, TicksPerSecond / 2);
    EXPECT_EQ(set->GetClip(4)->start, 0);
    EXPECT_EQ(set->GetClip(4)->end, 2 * TicksPerSecond);
    EXPECT_EQ(set->GetClip(9), nullptr);
    // Fractions far outside [0, 1] stop at +-4e18 ticks; NaN is 0.
    EXPECT_EQ(set->GetClip(2)->start, int64_t(-4e18));
    EXPECT_EQ(set->GetClip(2)->end, int64_t(4e18));
    EXPECT_EQ(set->GetClip(3)->start, 0);
    EXPECT_EQ(set->GetClip(3)->end, int64_t(-4e18));
  }
  {  // "state": "stopped" comes after the switch and wins.
    OBJECT* object = Load(R"({"model": "m/clips3.gltf", "animations": [{"id": 1}], "state": "stopped"})", "f.quorl");
    ASSERT_NE(object, nullptr);
    for (const auto& [clip, state] : object->GetPlayer().GetStates()) EXPECT_EQ(state.code, ANIMATION::STATE_RESET);
  }
  {  // An animation file that cannot be added leaves the object as it was.
    LogCapture quiet;
    OBJECT* object =
        Load(R"({"model": "m/clips4.gltf", "animations": [{"file": "m/none.fbx", "name": "x"}]})", "g.quorl");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetPlayer().GetAnimation()->GetClip(0)->name, "clip0");
  }
}

TEST_F(QuorlTest, TransformsNodesEntitiesAndHitBox) {
  WriteModel(Model(0), "plain");
  WriteModel(Model(0, true), "rooted");
  WriteModel(Model(0), "flipped");
  {
    OBJECT* object = Load(R"({"model": "m/plain.gltf", "hitbox": 2,
        "entities": [{"name": "cube", "visibility": "false"}, {"name": "ghost", "visibility": true}],
        "transform": {"translation": [1, 2], "rotation": [0, 90, 0], "scale": 2},
        "node": [{"name": "root", "position": [4, 5, 6]}, {"name": "cube", "scale": [1, 2, 3]}]})");
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->GetEntities()[0]->visible);
    QUORL::NODE* root = object->GetRootNode();
    // "node" "root" reaches the root (no node has the name) after "transform".
    EXPECT_EQ(root->GetPosition().x, 4.0f);
    EXPECT_EQ(root->GetPosition().z, 6.0f);
    EXPECT_EQ(root->GetScale().x, 2.0f);
    EXPECT_EQ(root->GetScale().z, 2.0f);
    EXPECT_EQ(root->GetRotation().y, 90.0f);
    QUORL::NODE* cube = object->FindNode("cube");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetScale().y, 2.0f);
    EXPECT_EQ(cube->GetScale().z, 3.0f);
  }
  {  // A node named "root" takes the entry; arrays shorter than 3 give 0.
    OBJECT* object = Load(R"({"model": "m/rooted.gltf", "transform": {"translation": [7, 8]},
        "node": [{"name": "root", "position": [4, 5, 6]}]})",
                          "r.quorl");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->FindNode("root")->GetPosition().x, 4.0f);
    EXPECT_EQ(object->GetRootNode()->GetPosition().x, 7.0f);
    EXPECT_EQ(object->GetRootNode()->GetPosition().z, 0.0f);
  }
  {  // "uv" flips the model's own mesh (shared with its prototype).
    OBJECT* object = Load(R"({"model": "m/flipped.gltf", "transform": {"uv": "-xy"}})", "uv.quorl");
    ASSERT_NE(object, nullptr);
    const QUORL::VERTEX& v = object->GetEntities()[0]->GetMesh()->GetVertices()[1];
    GltfWriter reference;
    const GltfCube cube = AddCube(reference);
    EXPECT_FLOAT_EQ(v.texCoord[0], 1.0f - cube.uvs[2]);
    EXPECT_FLOAT_EQ(v.texCoord[1], 1.0f - cube.uvs[3]);
  }
}

TEST_F(QuorlTest, MaterialAndShaderForEveryEntity) {
  GltfWriter two = Model(0);
  two.nodes.push_back(R"({"name": "twin", "mesh": 0})");
  WriteModel(two, "two");
  WriteModel(two, "two2");
  WriteFile("wood.json", R"({"name": "wood", "cutoff": 0.25})");
  WriteFile("s/a.vs", "void main() { gl_Position = vec4(0.0); }");
  WriteFile("s/a.fs", "void main() { gl_FragColor = vec4(1.0); }");
  QUORL::SHADER::SetGraphicsRoot(root + "/");
  {
    OBJECT* object = Load(R"({"model": "m/two.gltf", "material": "wood.json", "shader": "Texture"})");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetEntities().size(), 2u);
    for (ENTITY* entity : object->GetEntities()) {
      ASSERT_NE(entity->GetMaterial(), nullptr);
      EXPECT_EQ(entity->GetMaterial()->GetName(), "wood");
      EXPECT_EQ(entity->GetShader(), QUORL::SHADER::Get("Texture"));
    }
  }
  {  // Inline material; a shader read from files, compiled only when used.
    OBJECT* object = Load(R"({"model": "m/two2.gltf", "material": {"name": "inline", "cutoff": 0.5},
        "shader": {"name": "custom", "vertex": "s/a.vs", "fragment": "s/a.fs"}})",
                          "i.quorl");
    ASSERT_NE(object, nullptr);
    QUORL::SHADER* custom = QUORL::SHADER::Get("custom");
    for (ENTITY* entity : object->GetEntities()) {
      EXPECT_EQ(entity->GetMaterial()->GetName(), "inline");
      EXPECT_EQ(entity->GetShader(), custom);
    }
    EXPECT_EQ(custom->sources[QUORL::SHADER::STAGE_VERTEX], "void main() { gl_Position = vec4(0.0); }");
    EXPECT_EQ(custom->program, -1);
    EXPECT_FALSE(custom->loaded);
  }
  {  // A shader object without a vertex file names a registered program.
    OBJECT* object = Load(R"({"mesh": "torus", "shader": {"name": "custom", "vertex": ""}})", "j.quorl");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetEntities()[0]->GetShader(), QUORL::SHADER::Get("custom"));
  }
  QUORL::SHADER::ClearAll();
}

TEST_F(QuorlTest, TheGameFiguresLoad) {
  // The game's own descriptions: each its own book model, dressed with its
  // cover, never flipped.
  const std::string graphics = std::string(QUORL_TEST_DATA_DIR) + "/../../resources/graphics/";
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
  const std::string folder = graphics + "gloamwick/figures";
  int figures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".quorl") continue;
    const std::string name = "gloamwick/figures/" + entry.path().filename().string();
    OBJECT* object = MODEL::Load(name.c_str(), 0, 0);
    ASSERT_NE(object, nullptr) << name;
    loaded.push_back(object);
    ASSERT_EQ(object->GetEntities().size(), 1u) << name;
    ENTITY* entity = object->GetEntities()[0];
    ASSERT_NE(entity->GetMesh(), nullptr) << name;
    EXPECT_NE(entity->GetMesh(), QUORL::MESH::Box(false)) << name;
    ASSERT_NE(entity->GetMaterial(), nullptr) << name;
    EXPECT_NE(entity->GetMaterial()->GetTexture(0), nullptr) << name;
    EXPECT_EQ(entity->GetShader(), QUORL::SHADER::Get("texture")) << name;
    EXPECT_GT(object->GetRootNode()->GetScale().y, 0.0f) << name;
    figures++;
  }
  EXPECT_EQ(figures, 15);
  QUORL::SHADER::ClearAll();
}

// A description that names itself, a cycle of them, or a chain deeper than
// MODEL::MaxNesting files is refused with one line naming the chain; the
// load answers null and the next load starts afresh.
TEST_F(QuorlTest, SelfNamingCyclesAndDeepChainsAreRefusedWithTheChain) {
  WriteModel(Model(0), "cube");
  const std::string r = root + "/";
  // n0 -> n1 -> ... -> n<count-1> -> m/cube.gltf
  const auto chain = [this](const std::string& prefix, size_t count) {
    for (size_t i = 0; i < count; i++) {
      const std::string next = i + 1 < count ? prefix + std::to_string(i + 1) + ".quorl" : "m/cube.gltf";
      WriteFile(prefix + std::to_string(i) + ".quorl", "{\"model\": \"" + next + "\"}");
    }
  };
  WriteFile("self.quorl", R"({"model": "self.quorl", "name": "never"})");
  WriteFile("b.quorl", R"({"model": "c.quorl"})");
  WriteFile("c.quorl", R"({"model": "b.quorl"})");
  chain("fits", MODEL::MaxNesting - 1);  // with the cube: MaxNesting files
  chain("deep", MODEL::MaxNesting);
  std::string deepChain;
  for (size_t i = 0; i < MODEL::MaxNesting; i++) deepChain += r + "deep" + std::to_string(i) + ".quorl -> ";

  struct CASE {
    const char* name;
    std::string line;  // empty: loads
  };
  const CASE cases[] = {
      {"self.quorl",
       "Model " + r + "self.quorl refused: it is already being loaded (" + r + "self.quorl -> " + r + "self.quorl)"},
      {"b.quorl", "Model " + r + "b.quorl refused: it is already being loaded (" + r + "b.quorl -> " + r +
                      "c.quorl -> " + r + "b.quorl)"},
      {"fits0.quorl", ""},
      {"deep0.quorl", "Model " + r + "m/cube.gltf refused: models nest deeper than " +
                          std::to_string(MODEL::MaxNesting) + " files (" + deepChain + r + "m/cube.gltf)"},
      {"self.quorl",
       "Model " + r + "self.quorl refused: it is already being loaded (" + r + "self.quorl -> " + r + "self.quorl)"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    OBJECT* object = MODEL::Load(c.name, 0, 0);
    if (object) loaded.push_back(object);
    const std::vector<LogLine> lines = log.From("QUORL::MODEL::Load");
    if (c.line.empty()) {
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(object->GetEntities().size(), 1u);
      EXPECT_TRUE(lines.empty());
      continue;
    }
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(MODEL::FindInCache(r + c.name), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.line);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(log.lines.size(), 1u) << "one line in all";
  }
}

namespace {

// An animation file of one clip moving the node "cube" along x and y over
// 1 s. Its y curve has a key kind the reader does not take (TCB), about
// which it warns once each time it parses the file: the warnings count the
// parses.
std::string CountedAnimation() {
  using namespace fbxscenes;
  const auto curve = [](const char* flags) {
    return Array("KeyTime", 2, "0,46186158000") + Array("KeyValueFloat", 2, "0,10") + Array("KeyAttrFlags", 1, flags) +
           Array("KeyAttrDataFloat", 4, "0,0,0,0") + Array("KeyAttrRefCount", 1, "2");
  };
  const std::string objects = Object("Model", 300, "cube", "Null") +
                              Object("AnimationStack", 305, "AnimStack::Take", "") +
                              Object("AnimationLayer", 310, "AnimLayer::Base", "") +
                              Object("AnimationCurveNode", 320, "AnimCurveNode::T", "",
                                     Props(Prop("d|X", "0") + Prop("d|Y", "0") + Prop("d|Z", "0"))) +
                              Object("AnimationCurve", 330, "AnimCurve::", "", curve("264")) +
                              Object("AnimationCurve", 331, "AnimCurve::", "", curve("512"));
  const std::string connections = OO(300, 0) + OO(310, 305) + OO(320, 310) + OP(320, 300, "Lcl Translation") +
                                  OP(330, 320, "d|X") + OP(331, 320, "d|Y");
  return FbxFile(objects, connections);
}

// The entries' list of a description: `count` entries naming `file`.
std::string Entries(const std::string& file, size_t count) {
  std::string list;
  for (size_t i = 0; i < count; i++) list += std::string(i ? ", " : "") + "{\"file\": \"" + file + "\"}";
  return "[" + list + "]";
}

}  // namespace

// Many entries naming one animation file: the file is read and parsed once
// and every entry gets the same clip, bound to the object's nodes, its own
// settings apart. A file that cannot be read is tried (and logged) once.
TEST_F(QuorlTest, AnimationFilesAreReadOncePerDescription) {
  WriteModel(Model(1), "cube");
  WriteFile("m/walk.fbx", CountedAnimation());
  const auto parses = [](const LogCapture& log) { return log.From("QUORL::FBX::ANIMATION::CURVE::Create").size(); };
  {
    LogCapture log;
    OBJECT* object = Load(R"({"model": "m/cube.gltf", "animations": [
        {"file": "m/walk.fbx", "name": "a", "speed": 2}, {"file": "m/walk.fbx", "name": "b", "max": 0.5},
        {"id": 7, "file": "m/walk.fbx", "name": "c"}, {"file": "m/gone.fbx"}, {"file": "m/gone.fbx"},
        {"file": "m/walk.fbx", "name": "d"}]})");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(parses(log), 1u);
    EXPECT_EQ(log.From("QUORL::MODEL::AddFBX").size(), 1u) << "the missing file, once";
    ANIMATION* set = object->GetPlayer().GetAnimation();
    const ANIMATION::CLIP* first = set->GetClip(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->channels.size(), 1u);
    EXPECT_EQ(first->end, TicksPerSecond);
    const std::pair<int32_t, const char*> copies[] = {{1, "b"}, {7, "c"}, {5, "d"}};
    for (const auto& [id, name] : copies) {
      SCOPED_TRACE(id);
      const ANIMATION::CLIP* clip = set->GetClip(id);
      ASSERT_NE(clip, nullptr);
      EXPECT_EQ(clip->id, id);
      EXPECT_EQ(clip->name, name);
      EXPECT_EQ(clip->secondName, "m/walk.fbx");
      EXPECT_EQ(clip->start, first->start);
      EXPECT_EQ(clip->speed, 1.0f);
      ASSERT_EQ(clip->channels.size(), 1u);
      ASSERT_EQ(clip->curves.size(), first->curves.size());
      EXPECT_EQ(clip->channels[0]->boundIndex, first->channels[0]->boundIndex);
      EXPECT_NE(clip->channels[0]->boundIndex, -1);
      EXPECT_EQ(clip->channels[0]->secondName, "Lcl Translation");
      // Its own curves, not the first clip's.
      for (const auto& [axis, curve] : clip->channels[0]->curves)
        EXPECT_EQ(std::count(clip->curves.begin(), clip->curves.end(), curve), 1) << axis;
    }
    EXPECT_EQ(first->speed, 2.0f);
    EXPECT_EQ(set->GetClip(1)->end, TicksPerSecond / 2) << "the entry's own range";
    EXPECT_EQ(set->GetClip(5)->end, TicksPerSecond) << "the file's clip, not the one an entry changed";
  }
  {  // Another description reads the file again: once for its own list.
    LogCapture log;
    ASSERT_NE(Load(R"({"model": "m/cube.gltf", "animations": )" + Entries("m/walk.fbx", 20) + "}"), nullptr);
    EXPECT_EQ(parses(log), 1u);
  }
}

// A log that asks the program to end at the animation reader's warning.
class StopAtTheReadersWarning : public LogCapture {
 public:
  void Print(int level, const char* source, const char* text) override {
    LogCapture::Print(level, source, text);
    if (std::string(source) == "QUORL::FBX::ANIMATION::CURVE::Create") QUORL::STOPREQUEST::Request();
  }
};

// A list longer than a figure may hold refuses the description with a line
// naming it; so does a stop request, at the next entry.
TEST_F(QuorlTest, AnimationListsAreBoundedAndStopOnRequest) {
  WriteModel(Model(1), "cube");
  WriteFile("m/walk.fbx", CountedAnimation());
  const auto description = [](size_t entries) {
    return R"({"model": "m/cube.gltf", "animations": )" + Entries("m/walk.fbx", entries) + "}";
  };
  {
    LogCapture log;
    OBJECT* object = Load(description(MODEL::MaxAnimationEntries));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->GetPlayer().GetAnimation()->GetClip(int32_t(MODEL::MaxAnimationEntries) - 1), nullptr);
    EXPECT_TRUE(log.From("QUORL::MODEL::LoadFromJSON").empty());
  }
  const std::string over = std::to_string(MODEL::MaxAnimationEntries + 1);
  {
    LogCapture log;
    EXPECT_EQ(Load(description(MODEL::MaxAnimationEntries + 1), "long.quorl"), nullptr);
    EXPECT_EQ(MODEL::FindInCache(root + "/long.quorl"), nullptr);
    const std::vector<LogLine> lines = log.From("QUORL::MODEL::LoadFromJSON");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, root + "/long.quorl refused: " + over + " animation entries, more than the " +
                                 std::to_string(MODEL::MaxAnimationEntries) + " a figure may hold");
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(log.From("QUORL::FBX::ANIMATION::CURVE::Create").size(), 0u) << "nothing read";
  }
  {
    // The request comes while the first entry's file is parsed (at the
    // reader's warning): the list stops before its second entry.
    StopAtTheReadersWarning log;
    OBJECT* object = Load(description(3), "stopped.quorl");
    QUORL::STOPREQUEST::Clear();
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(MODEL::FindInCache(root + "/stopped.quorl"), nullptr);
    const std::vector<LogLine> lines = log.From("QUORL::MODEL::LoadFromJSON");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "the program is ending: " + root + "/stopped.quorl stops at its animation entry 1");
  }
}
