// What a model may decode to: the budget's charges and refusal, the
// ".quorl" description whose JSON tree would pass it (refused with a line
// naming the file, nothing cached) beside figures that still load, and
// texts the JSON reader refuses by its own bound.
#include <fstream>

#include "MODELBUDGET.h"
#include "gltf_fixture.h"

namespace MODELBUDGET = QUORL::MODELBUDGET;

namespace {

// Charges within the budget are taken; the first past it is refused with one
// line naming the innermost file, and every later charge of the load fails
// without another. Nested scopes share the outermost budget; without a
// scope nothing is counted.
TEST(ModelBudget, ChargesUpToTheBudgetAndRefusesPastItOnce) {
  LogCapture log;
  EXPECT_TRUE(MODELBUDGET::Charge(uint64_t(1) << 40, "anything", "test"));
  EXPECT_EQ(MODELBUDGET::Left(), MODELBUDGET::MODEL_DECODED_BYTES);
  {
    const std::string outer = "figures/a.quorl", inner = "books/a.fbx";
    const MODELBUDGET::SCOPE budget(outer, 1000);
    EXPECT_TRUE(MODELBUDGET::Charge(600, "its JSON tree", "test"));
    {
      const MODELBUDGET::SCOPE nested(inner, 1u << 30);  // the outer budget holds
      EXPECT_TRUE(MODELBUDGET::Charge(300, "its FBX records", "test"));
      EXPECT_EQ(MODELBUDGET::Left(), 100u);
      EXPECT_FALSE(MODELBUDGET::Charge(101, "its FBX arrays", "test"));
      EXPECT_TRUE(MODELBUDGET::Refused());
    }
    EXPECT_FALSE(MODELBUDGET::Charge(1, "its vertices", "test"));
    EXPECT_EQ(MODELBUDGET::Left(), 0u);
  }
  EXPECT_FALSE(MODELBUDGET::Refused());
  EXPECT_TRUE(MODELBUDGET::Charge(5000, "anything", "test"));
  const std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text,
            "books/a.fbx refused: its FBX arrays would take it past the 1000 bytes a model may decode to (900 used)");
}

// A JSON text parsed for a model holds to what is left of its budget, and
// to a budget of its own when none is open.
TEST(ModelBudget, JsonTreesAreChargedAndHeldToWhatIsLeft) {
  const std::string text = "{\"model\": \"m/cube.gltf\", \"pad\": [" + std::string(20000, '0') + "]}";
  {
    const MODELBUDGET::SCOPE budget("figures/b.quorl", 1u << 20);
    const std::json::node root = MODELBUDGET::ParseJSON(text.data(), text.size(), "figures/b.quorl", "test");
    EXPECT_EQ(root.name, "root");
    EXPECT_LT(MODELBUDGET::Left(), (1u << 20) - text.size());
  }
  LogCapture log;
  {
    const MODELBUDGET::SCOPE budget("figures/c.quorl", 4096);
    EXPECT_EQ(MODELBUDGET::ParseJSON(text.data(), text.size(), "ignored", "test").name, "invalid json");
    EXPECT_TRUE(MODELBUDGET::Refused());
  }
  const std::vector<LogLine> lines = log.From("test");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text,
            "figures/c.quorl refused: its JSON tree would take it past the 4096 bytes a model may decode to (0 used)");
}

}  // namespace

class ModelBudgetFigure : public GltfTest {
 protected:
  void SetUp() override {
    GltfTest::SetUp();
    GltfWriter writer;
    const GltfCube cube = AddCube(writer);
    writer.meshes.push_back("{\"name\": \"shape\", \"primitives\": [{\"attributes\": " + cube.attributes +
                            ", \"indices\": " + std::to_string(cube.indices) + "}]}");
    writer.nodes.push_back(R"({"name": "cube", "mesh": 0})");
    writer.Write(root + "/m", "cube");
  }
  void TearDown() override {
    for (QUORL::OBJECT* object : loaded) delete object;
    GltfTest::TearDown();
  }

  // A figure shaped like the shipped ones (a model, a name, an inline
  // material, a shader, a scale) with `pad` zeros in an array of its own:
  // one tree node of 32 bytes for every two bytes of text.
  QUORL::OBJECT* LoadFigure(const std::string& name, size_t pad) {
    std::ofstream out(root + "/" + name, std::ios::binary);
    out << R"({"model": "m/cube.gltf", "name": "warrior_book", "material": {"name": "cover"}, )"
        << R"("shader": "texture", "transform": {"scale": [0.01, 0.01, 0.01]}, "pad": [0)";
    const std::string zeros = [] {
      std::string block;
      for (int i = 0; i < 65536; i++) block += ",0";
      return block;
    }();
    for (size_t written = 0; written < pad; written += 65536) out << zeros;
    out << "]}";
    out.close();
    QUORL::OBJECT* object = QUORL::MODEL::Load(name.c_str(), 0, 0);
    if (object) loaded.push_back(object);
    return object;
  }

  std::vector<QUORL::OBJECT*> loaded;
};

TEST_F(ModelBudgetFigure, AFigureWhoseTreePassesTheBudgetIsRefusedAndOthersStillLoad) {
  // A small pad, and none, as shipped: the figure loads.
  QUORL::OBJECT* shipped = LoadFigure("shipped.quorl", 0);
  ASSERT_NE(shipped, nullptr);
  EXPECT_EQ(shipped->name, "warrior_book");
  ASSERT_NE(LoadFigure("padded.quorl", 65536), nullptr);

  // 17 million zeros: a tree just over 512 MiB from a 34 MB file, well within
  // the file limit. Refused before the tree is made.
  LogCapture log;
  const size_t over = MODELBUDGET::MODEL_DECODED_BYTES / 32 + (size_t(1) << 20);
  EXPECT_EQ(LoadFigure("over.quorl", over), nullptr);
  const std::string path = QUORL::TEXTURE::GetRoot() + "over.quorl";
  EXPECT_EQ(QUORL::MODEL::FindInCache(path), nullptr);
  const std::vector<LogLine> lines = log.From("QUORL::MODEL::LoadFromJSON");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, path + " refused: its JSON tree would take it past the " +
                               std::to_string(MODELBUDGET::MODEL_DECODED_BYTES) +
                               " bytes a model may decode to (0 used)");
  // The next load has a budget of its own.
  EXPECT_NE(LoadFigure("after.quorl", 0), nullptr);
}

// A text the JSON reader refuses by its own bound (objects left open with
// distinct keys double the tree at every level) is no empty document: the
// load makes nothing and caches nothing, with one error line naming the
// file under the reader's source, whatever kind of file it is.
TEST_F(ModelBudgetFigure, ATextTheReaderRefusesMakesNothing) {
  std::string unclosed = "{";
  for (int i = 0; i < 60; ++i) unclosed += "\"k" + std::to_string(i) + "\": {";
  using MADE = bool (*)(const std::string& name);
  const MADE model = [](const std::string& name) {
    return std::unique_ptr<QUORL::OBJECT>(QUORL::MODEL::Load(name.c_str(), 0, 0)) != nullptr;
  };
  const MADE material = [](const std::string& name) {
    return QUORL::MATERIAL::LIBRARY::Instance()->LoadFile(name) != nullptr;
  };
  struct CASE {
    const char* name;
    const char* source;
    MADE made;
  };
  const CASE cases[] = {
      {"open.gltf", "QUORL::MODELGLTF::Parse", model},
      {"open.quorl", "QUORL::MODEL::LoadFromJSON", model},
      {"open.material", "QUORL::MATERIAL::LIBRARY::CreateFromJSON", material},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root + "/" + c.name, std::ios::binary) << unclosed;
    const std::string path = QUORL::TEXTURE::GetRoot() + c.name;
    LogCapture log;
    EXPECT_FALSE(c.made(c.name));
    EXPECT_EQ(QUORL::MODEL::FindInCache(path), nullptr);
    const std::vector<LogLine> lines = log.From(c.source);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].text.rfind(path + " refused: the JSON reader refused its text of ", 0), 0u) << lines[0].text;
  }
  // The next load has a budget of its own.
  EXPECT_NE(LoadFigure("after.quorl", 0), nullptr);
}
