// Names read from model files stay below the graphics root: a ".quorl"
// description's model, material file, material pictures, animation files
// and shader sources, an FBX texture's file name and a glTF buffer's and
// image's uri. Every way out (a ".." step, an absolute name, a link out of
// the root, found as spelled or ignoring case, a zero byte) is refused with
// one line naming the file and the name, and the outside file is never read.
// glTF uris are percent-decoded first, as tinygltf decodes them.
#include <tiny_gltf.h>

#include <filesystem>
#include <fstream>

#include "PngWriter.h"
#include "fbx_scenes.h"
#include "gltf_fixture.h"

using QUORL::ENTITY;
using QUORL::MATERIAL;
using QUORL::MODEL;
using QUORL::OBJECT;

namespace fs = std::filesystem;

namespace {

struct OUTWARD {
  std::string name;
  std::string fault;  // how the refusal line names it
};

// A glTF cube (node "cube", mesh "shape") with a material whose base colour
// is image 0, of the uri given (none without).
GltfWriter TexturedCube(const std::string& imageUri = "") {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back("{\"name\": \"shape\", \"primitives\": [{\"attributes\": " + cube.attributes +
                          ", \"indices\": " + std::to_string(cube.indices) + ", \"material\": 0}]}");
  writer.nodes.push_back(R"({"name": "cube", "mesh": 0})");
  if (!imageUri.empty()) {
    writer.materials.push_back(R"({"name": "skin", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}})");
    writer.textures.push_back(R"({"source": 0})");
    writer.images.push_back("{\"uri\": \"" + imageUri + "\"}");
  }
  return writer;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

std::vector<uint8_t> Picture() { return pngfixture::StillPNG(pngfixture::Solid(2, 2, {10, 20, 30, 255})); }

}  // namespace

class ConfinedNames : public GltfTest {
 protected:
  // root/graphics is the graphics root; root/outside holds a model, its
  // buffer, a picture and a material file that nothing may reach. Links
  // inside the root lead there: m/out (a folder) and m/link.* (files).
  void SetUp() override {
    GltfTest::SetUp();
    graphics = root + "/graphics";
    outside = root + "/outside";
    MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
    TexturedCube().Write(outside, "model");
    TexturedCube().Write(graphics + "/m", "cube");
    WriteBytes(outside + "/picture.png", Picture());
    WriteBytes(outside + "/stone.quorlmaterial", {'{', '}'});
    fs::create_directory_symlink(outside, graphics + "/m/out");
    for (const char* file : {"model.gltf", "model.bin", "picture.png", "stone.quorlmaterial"})
      fs::create_symlink(outside + "/" + file, graphics + "/m/link-" + file);
    fs::create_symlink(graphics + "/m/cube.gltf", graphics + "/m/inside.gltf");
  }

  // The names of the outside `file` as written in a file whose names are
  // relative to `folder` ("" the graphics root, "m/" the model folder).
  std::vector<OUTWARD> Outward(const std::string& file, const std::string& folder = "") const {
    const std::string up = folder.empty() ? "../" : "../../";
    const std::string link = "a link leading out of " + graphics + "/";
    return {
        {up + "outside/" + file, "a \"..\" step"},
        {"m/../" + up + "outside/" + file, "a \"..\" step"},
        {outside + "/" + file, "an absolute name"},
        {"C:" + file, "an absolute name"},
        {(folder.empty() ? "m/" : "") + std::string("out/") + file, link},
        {(folder.empty() ? "m/" : "") + std::string("link-") + file, link},
        {(folder.empty() ? "m/" : "") + std::string("LINK-") + file, link},  // found ignoring case
    };
  }

  // Writes the text at graphics/<name>; its path.
  std::string WriteFile(const std::string& name, const std::string& text) const {
    const std::string path = graphics + "/" + name;
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
  }

  OBJECT* Keep(OBJECT* object) {
    if (object) loaded.emplace_back(object);
    return object;
  }

  // One refusal line from source for the name read from file.
  static void ExpectRefused(const LogCapture& log, const char* source, const std::string& file, const OUTWARD& c) {
    const std::string start = file + ": \"" + c.name + "\" refused: " + c.fault;
    int found = 0;
    for (const std::string& text : log.TextsFrom(source)) found += text.rfind(start, 0) == 0;
    EXPECT_EQ(found, 1) << start;
  }

  // Nothing from outside the root was read: no cached model, texture or
  // picture names it.
  void ExpectNothingReadFromOutside() const {
    EXPECT_EQ(MODEL::FindInCache(outside + "/model.gltf"), nullptr);
    EXPECT_EQ(QUORL::IMAGECACHE::GetInstance()->Find(outside + "/picture.png"), nullptr);
  }

  void TearDown() override {
    loaded.clear();
    GltfTest::TearDown();
  }

  std::string graphics, outside;
  std::vector<std::unique_ptr<OBJECT>> loaded;
};

TEST_F(ConfinedNames, DescriptionsNameNothingOutsideTheRoot) {
  LogCapture log;
  int n = 0;
  for (const OUTWARD& c : Outward("model.gltf")) {
    SCOPED_TRACE(c.name);
    const std::string name = "model" + std::to_string(n++) + ".quorl";
    const std::string path = WriteFile(name, "{\"model\": \"" + c.name + "\"}");
    EXPECT_EQ(Keep(MODEL::Load(name.c_str(), 0, 0)), nullptr);
    ExpectRefused(log, "QUORL::MODEL::LoadFromJSON", path, c);
  }
  for (const OUTWARD& c : Outward("picture.png")) {
    SCOPED_TRACE(c.name);
    const std::string name = "picture" + std::to_string(n++) + ".quorl";
    const std::string path = WriteFile(
        name, "{\"mesh\": \"box\", \"material\": {\"name\": \"" + name + "\", \"albedo\": \"" + c.name + "\"}}");
    OBJECT* object = Keep(MODEL::Load(name.c_str(), 0, 0));
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetEntities()[0]->GetMaterial(), nullptr);
    EXPECT_EQ(object->GetEntities()[0]->GetMaterial()->GetTexture(0), nullptr);
    EXPECT_EQ(MATERIAL::LIBRARY::Instance()->FindTexture(c.name), nullptr);
    ExpectRefused(log, "QUORL::MATERIAL::LIBRARY::CreateFromJSON", path, c);
  }
  for (const OUTWARD& c : Outward("stone.quorlmaterial")) {
    SCOPED_TRACE(c.name);
    const std::string name = "material" + std::to_string(n++) + ".quorl";
    const std::string path = WriteFile(name, "{\"mesh\": \"box\", \"material\": \"" + c.name + "\"}");
    ASSERT_NE(Keep(MODEL::Load(name.c_str(), 0, 0)), nullptr);
    ExpectRefused(log, "QUORL::MODEL::LoadFromJSON", path, c);
  }
  // An animation file and a shader source: the same rule.
  const OUTWARD climbing = Outward("walk.fbx")[0];
  const std::string animated = WriteFile(
      "animated.quorl", "{\"model\": \"m/cube.gltf\", \"animations\": [{\"file\": \"" + climbing.name + "\"}]}");
  ASSERT_NE(Keep(MODEL::Load("animated.quorl", 0, 0)), nullptr);
  ExpectRefused(log, "QUORL::MODEL::LoadFromJSON", animated, climbing);
  const OUTWARD shaderSource = Outward("lit.vs")[2];
  const std::string shaded =
      WriteFile("shaded.quorl", "{\"mesh\": \"box\", \"shader\": {\"name\": \"lit\", \"vertex\": \"" +
                                    shaderSource.name + "\", \"fragment\": \"lit.fs\"}}");
  ASSERT_NE(Keep(MODEL::Load("shaded.quorl", 0, 0)), nullptr);
  ExpectRefused(log, "QUORL::MODEL::LoadFromJSON", shaded, shaderSource);
  QUORL::SHADER::ClearAll();
  ExpectNothingReadFromOutside();

  // Names inside the root, through a link that stays inside too, load.
  WriteFile("inside.quorl", R"j({"model": "m/inside.gltf", "material": {"name": "in", "albedo": "rgba(1,0,0,1)"}})j");
  OBJECT* inside = Keep(MODEL::Load("inside.quorl", 0, 0));
  ASSERT_NE(inside, nullptr);
  EXPECT_NE(inside->GetEntities()[0]->GetMaterial()->GetTexture(0), nullptr);
}

TEST_F(ConfinedNames, FbxTextureFileNamesStayInsideTheRoot) {
  using namespace fbxscenes;
  LogCapture log;
  std::vector<OUTWARD> cases = Outward("picture.png");
  // Written on Windows: backslashes become separators before the rule.
  cases.push_back({"..\\outside\\picture.png", "a \"..\" step"});
  int n = 0;
  for (const OUTWARD& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "textured" + std::to_string(++n) + ".fbx";
    const std::string objects =
        Object("Model", 10, "Model::Box", "Mesh") + Object("Geometry", 70, "Geometry::", "Mesh", Triangle()) +
        Object("Material", 40, "Material::cover" + std::to_string(n), "") +
        Object("Texture", 41, "Texture::skin", "", "\t\tRelativeFilename: \"" + c.name + "\"\n") +
        Object("Video", 42, "Video::skin", "Clip", "\t\tRelativeFilename: \"" + c.name + "\"\n");
    WriteFile(name, FbxFile(objects, OO(10, 0) + OO(70, 10) + OO(40, 10) + OO(42, 41) + OP(41, 40, "DiffuseColor")));
    ASSERT_NE(Keep(MODEL::Load(name.c_str(), 0, 0)), nullptr);
    MATERIAL* material = MATERIAL::LIBRARY::Instance()->Find("Material::cover" + std::to_string(n));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTexture(0), nullptr);
    OUTWARD shown = c;
    if (shown.name.find('\\') != std::string::npos) shown.name = "../outside/picture.png";
    ExpectRefused(log, "QUORL::MODELFBX::BuildTextures", name, shown);
  }
  ExpectNothingReadFromOutside();
}

TEST_F(ConfinedNames, GltfBufferAndImageUrisStayInsideTheRoot) {
  LogCapture log;
  std::vector<OUTWARD> buffers = Outward("model.bin", "m/");
  // Decoded before the rule: escaped dots climb all the same, and an
  // escaped zero byte ends no name early.
  buffers.push_back({"%2e%2e/%2E%2E/outside/model.bin", "a \"..\" step"});
  buffers.push_back({"model.bin%00.png", "a zero byte or backslash in the name"});
  int n = 0;
  for (const OUTWARD& c : buffers) {
    SCOPED_TRACE(c.name);
    const std::string name = "buffer" + std::to_string(n++);
    const std::string path = WriteFile("m/" + name + ".gltf", TexturedCube().Json(c.name));
    OBJECT* object = Keep(MODEL::Load(("m/" + name + ".gltf").c_str(), 0, 0));
    ASSERT_NE(object, nullptr);
    // Every accessor lies outside the empty buffer: no mesh.
    for (ENTITY* entity : object->GetEntities())
      EXPECT_TRUE(entity->GetMesh() == nullptr || entity->GetMesh()->GetVertexCount() == 0);
    OUTWARD shown = c;
    if (c.name[0] == '%') shown.name = "../../outside/model.bin";
    if (c.name.find("%00") != std::string::npos) shown.name = "model.bin";  // the line ends at the zero byte
    ExpectRefused(log, "QUORL::MODELGLTF::LoadFromBuffer", path, shown);
  }
  for (const OUTWARD& c : Outward("picture.png", "m/")) {
    SCOPED_TRACE(c.name);
    const std::string name = "image" + std::to_string(n++);
    TexturedCube(c.name).Write(graphics + "/m", name);
    OBJECT* object = Keep(MODEL::Load(("m/" + name + ".gltf").c_str(), 0, 0));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetEntities().size(), 1u);
    ASSERT_NE(object->GetEntities()[0]->GetMaterial(), nullptr);
    EXPECT_EQ(object->GetEntities()[0]->GetMaterial()->GetTexture(0), nullptr);
    ExpectRefused(log, "QUORL::MODELGLTF::BuildTexture", graphics + "/m/" + name + ".gltf", c);
  }
  ExpectNothingReadFromOutside();
}

// Buffer and image files whose names hold spaces and letters beyond ASCII,
// written in the uris as RFC 3986 has them (escaped bytes, some characters
// as they are): the engine opens the files tinygltf opens.
TEST_F(ConfinedNames, PercentEncodedUrisOpenTheFilesTinygltfOpens) {
  struct NAMED {
    std::string uri;   // as written in the file
    std::string file;  // the file it names
  };
  const NAMED buffer = {"Unicode%20\xE2\x9D\xA4\xE2\x99\xBB Bin%C3%A4ry.bin",
                        "Unicode \xE2\x9D\xA4\xE2\x99\xBB Bin\xC3\xA4ry.bin"};
  const NAMED image = {"sub%20folder/T%C3%A9xture%2520%e6%9c%a8.png", "sub folder/T\xC3\xA9xture%20\xE6\x9C\xA8.png"};
  GltfWriter writer = TexturedCube(image.uri);
  WriteFile("m/encoded.gltf", writer.Json(buffer.uri));
  WriteBytes(graphics + "/m/" + buffer.file, writer.bin);
  WriteBytes(graphics + "/m/" + image.file, Picture());

  LogCapture log;
  OBJECT* object = Keep(MODEL::Load("m/encoded.gltf", 0, 0));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetEntities().size(), 1u);
  ENTITY* entity = object->GetEntities()[0];
  ASSERT_NE(entity->GetMesh(), nullptr);
  ASSERT_NE(entity->GetMaterial(), nullptr);
  QUORL::TEXTURE* texture = entity->GetMaterial()->GetTexture(0);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(texture->GetImage(), nullptr);
  EXPECT_EQ(texture->GetImage()->GetWidth(), 2);
  EXPECT_TRUE(log.TextsFrom("QUORL::MODELGLTF::LoadFromBuffer").empty());

  tinygltf::TinyGLTF loader;
  std::vector<std::string> images;
  loader.SetImageLoader(
      [](tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes, int size,
         void* seen) {
        static_cast<std::vector<std::string>*>(seen)->emplace_back(reinterpret_cast<const char*>(bytes), size);
        image->width = image->height = 2;
        return true;
      },
      &images);
  tinygltf::Model model;
  std::string error, warning;
  ASSERT_TRUE(loader.LoadASCIIFromFile(&model, &error, &warning, graphics + "/m/encoded.gltf")) << error;
  ASSERT_EQ(model.buffers.size(), 1u);
  EXPECT_EQ(model.buffers[0].data, writer.bin);
  const std::vector<uint8_t> picture = Picture();
  EXPECT_EQ(images, std::vector<std::string>{std::string(picture.begin(), picture.end())});
  // Both read the same vertices from the same buffer.
  EXPECT_EQ(size_t(entity->GetMesh()->GetVertexCount()),
            model.accessors[size_t(model.meshes[0].primitives[0].attributes.at("POSITION"))].count);
}

// A uri is a JSON string: its escapes ("\/", "\u3053", a surrogate pair)
// are decoded first, then its percent-encoding, and the rule is applied to
// the name that gives. Buffers and images written so are the files
// tinygltf opens, in a glTF and (an image) next to a GLB; what decodes to
// a way out, a zero byte or a backslash stays refused.
TEST_F(ConfinedNames, JsonEscapedUrisAreDecodedBeforeTheRule) {
  LogCapture log;
  int n = 0;
  // The refusals first: materials are shared by name, and a refused
  // picture leaves the material without the texture an earlier model gave.
  struct REFUSED {
    std::string uri;    // as written, the file's name standing for FILE
    std::string shown;  // the decoded name, as the refusal line shows it
    std::string fault;
  };
  const REFUSED refused[] = {
      {R"(\u002e\u002e/\u002E\u002E/outside/FILE)", "../../outside/FILE", "a \"..\" step"},
      {R"(\u00252e\u00252e/\u00252E\u00252E/outside/FILE)", "../../outside/FILE", "a \"..\" step"},
      {R"(\/outside\/FILE)", "/outside/FILE", "an absolute name"},
      {R"(FILE\u0000.png)", "FILE", "a zero byte or backslash in the name"},  // the line ends at the zero byte
      {R"(..\\..\\outside\\FILE)", R"(..\..\outside\FILE)", "a zero byte or backslash in the name"},
      {R"(..\u005C..%5Coutside\u005cFILE)", R"(..\..\outside\FILE)", "a zero byte or backslash in the name"},
  };
  const auto ForFile = [](std::string text, const std::string& file) {
    return text.replace(text.find("FILE"), 4, file);
  };
  for (const REFUSED& r : refused) {
    SCOPED_TRACE(r.uri);
    const std::string name = "refused" + std::to_string(n++);
    const std::string path = WriteFile("m/" + name + ".gltf", TexturedCube().Json(ForFile(r.uri, "model.bin")));
    OBJECT* object = Keep(MODEL::Load(("m/" + name + ".gltf").c_str(), 0, 0));
    ASSERT_NE(object, nullptr);
    for (ENTITY* entity : object->GetEntities())
      EXPECT_TRUE(entity->GetMesh() == nullptr || entity->GetMesh()->GetVertexCount() == 0);
    ExpectRefused(log, "QUORL::MODELGLTF::LoadFromBuffer", path, {ForFile(r.shown, "model.bin"), r.fault});

    const std::string image = "image" + std::to_string(n++);
    TexturedCube(ForFile(r.uri, "picture.png")).Write(graphics + "/m", image);
    object = Keep(MODEL::Load(("m/" + image + ".gltf").c_str(), 0, 0));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetEntities().size(), 1u);
    ASSERT_NE(object->GetEntities()[0]->GetMaterial(), nullptr);
    EXPECT_EQ(object->GetEntities()[0]->GetMaterial()->GetTexture(0), nullptr);
    ExpectRefused(log, "QUORL::MODELGLTF::BuildTexture", graphics + "/m/" + image + ".gltf",
                  {ForFile(r.shown, "picture.png"), r.fault});
  }

  struct NAMED {
    std::string uri;   // as written in the file
    std::string file;  // the file it names
  };
  const struct {
    NAMED buffer, image;
  } named[] = {
      {{R"(childFolder\/buffer.bin)", "childFolder/buffer.bin"},
       {R"(\u3053\u3093\u306B\u3061\u306F.png)", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF.png"}},
      {{R"(sub\/T%C3%A9st\u0020bin.bin)", "sub/T\xC3\xA9st bin.bin"},
       {R"(pics\/\uD83D\uDE00%20smile.png)", "pics/\xF0\x9F\x98\x80 smile.png"}},
      {{R"(\u0025C3\u0025A9.bin)", "\xC3\xA9.bin"}, {R"(plain.png)", "plain.png"}},
  };
  const size_t lines = log.lines.size();
  for (const auto& c : named) {
    SCOPED_TRACE(c.buffer.uri + " " + c.image.uri);
    const std::string name = "escaped" + std::to_string(n++);
    GltfWriter writer = TexturedCube(c.image.uri);
    WriteFile("m/" + name + ".gltf", writer.Json(c.buffer.uri));
    WriteBytes(graphics + "/m/" + c.buffer.file, writer.bin);
    WriteBytes(graphics + "/m/" + c.image.file, Picture());
    GltfWriter::WriteBytes(graphics + "/m/" + name + ".glb", writer.Glb());

    tinygltf::TinyGLTF loader;
    loader.SetImageLoader([](tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                             const unsigned char*, int, void*) { return image->width = image->height = 2, true; },
                          nullptr);
    tinygltf::Model model;
    std::string error, warning;
    ASSERT_TRUE(loader.LoadASCIIFromFile(&model, &error, &warning, graphics + "/m/" + name + ".gltf")) << error;
    ASSERT_EQ(model.buffers.size(), 1u);
    EXPECT_EQ(model.buffers[0].data, writer.bin);
    const size_t vertices = model.accessors[size_t(model.meshes[0].primitives[0].attributes.at("POSITION"))].count;

    for (const std::string& file : {name + ".gltf", name + ".glb"}) {
      SCOPED_TRACE(file);
      OBJECT* object = Keep(MODEL::Load(("m/" + file).c_str(), 0, 0));
      ASSERT_NE(object, nullptr);
      ASSERT_EQ(object->GetEntities().size(), 1u);
      ENTITY* entity = object->GetEntities()[0];
      ASSERT_NE(entity->GetMesh(), nullptr);
      EXPECT_EQ(size_t(entity->GetMesh()->GetVertexCount()), vertices);
      ASSERT_NE(entity->GetMaterial(), nullptr);
      QUORL::TEXTURE* texture = entity->GetMaterial()->GetTexture(0);
      ASSERT_NE(texture, nullptr);
      ASSERT_NE(texture->GetImage(), nullptr);
      EXPECT_EQ(texture->GetImage()->GetWidth(), 2);
    }
  }
  for (size_t i = lines; i < log.lines.size(); ++i)
    EXPECT_EQ(log.lines[i].source.find("QUORL::MODELGL"), std::string::npos) << log.lines[i].text;
  ExpectNothingReadFromOutside();
}
