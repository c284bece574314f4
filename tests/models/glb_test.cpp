// The GLB reader: the format check, the container split (chunk types and
// lengths that do not fit), buffers from the binary chunk and textures of
// embedded images.
#include "MODELGLB.h"
#include "PngWriter.h"
#include "gltf_fixture.h"

using QUORL::MODEL;
using QUORL::MODELGLB;

namespace {

// GLB words are stored with the lowest byte first, so this one reads 4A 53 4F 4E in the file, the
// letters JSON. The next is BIN followed by a zero byte.
constexpr uint32_t JsonType = 0x4E4F534A;
constexpr uint32_t BinType = 0x004E4942;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The attributes are already JSON text. A negative material leaves the entry out instead of
// writing an invalid index.
std::string CubeMesh(const GltfCube& cube, int material = -1) {
  return "{\"name\": \"shape\", \"primitives\": [{\"attributes\": " + cube.attributes +
         ", \"indices\": " + std::to_string(cube.indices) +
         (material >= 0 ? ", \"material\": " + std::to_string(material) : std::string()) + "}]}";
}

// A cube model with one node.
GltfWriter CubeModel(int material = -1) {
  // The node refers to mesh 0, so the cube must be the first mesh pushed. A material number given
  // here has to be matched by a material that the caller adds before building the file.
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back(CubeMesh(cube, material));
  writer.nodes.push_back(R"({"name": "cube", "mesh": 0})");
  return writer;
}

}  // namespace

// The fixture keeps its readers alive in the inherited list, so references returned by ReadGlb
// stay usable when a test reads another file.
class GlbTest : public GltfTest {
 protected:
  // Writes root/<folder>/<name> and reads the bytes with a GLB reader.
  MODELGLB& ReadGlb(const std::vector<uint8_t>& bytes, const std::string& name = "model.glb",
                    const std::string& folder = "m") {
    GltfWriter::WriteBytes(root + "/" + folder + "/" + name, bytes);
    auto reader = std::make_unique<MODELGLB>();
    // The reference is taken before the pointer moves into the list. It stays valid because the
    // reader lives on the heap and a growing list moves just the pointers.
    MODELGLB& glb = *reader;
    readers.push_back(std::move(reader));
    // Name and path must be set before parsing: the name appears in the failure message and in the
    // names of embedded textures.
    glb.SetFileName(name);
    glb.SetModelPath(folder + "/" + name);
    glb.CreateObject(0);
    // The result is overwritten by the next ReadGlb, so tests check it before reading again.
    parsed = glb.ParseBinary(bytes.data(), bytes.size());
    return glb;
  }
  bool parsed = false;
};

TEST_F(GlbTest, FormatCheck) {
  MODELGLB reader;
  std::string error;
  EXPECT_TRUE(reader.CheckFormat("glTF\x02", 5, error));
  EXPECT_TRUE(error.empty());
  // One row breaks the second letter and one the last, so the whole mark must be compared. The
  // final row has the right letters but a size of 0, which shows that the size is checked and not
  // the text's terminator.
  const struct {
    const char* data;
    uint64_t size;
  } refused[] = {{"{\"asset\": {}}", 13}, {"gxTF", 4}, {"glTx", 4}, {"glT", 3}, {nullptr, 0}, {"glTF", 0}};
  for (const auto& c : refused) {
    // Clearing the text keeps the message of an earlier row from satisfying the check. A null
    // pointer cannot be streamed as text, hence the substitute.
    error.clear();
    EXPECT_FALSE(reader.CheckFormat(c.data, c.size, error)) << (c.data ? c.data : "null");
    EXPECT_EQ(error, "The file does not seem to be a GLTF binary (glb).");
  }

  // Through the cache: a text glTF named ".glb" and a file of two bytes.
  for (const std::string& content : {std::string("{\"asset\": {}}"), std::string("gl")}) {
    GltfWriter::WriteBytes(root + "/m/text.glb", Bytes(content));
    LogCapture log;
    EXPECT_EQ(MODEL::Load("m/text.glb", 0, 0), nullptr);
    EXPECT_TRUE(Logged(log, "The file does not seem to be a GLTF binary (glb)."));
  }
  LogCapture log;
  // A missing file fails earlier than a wrong one and has its own message with the full path.
  EXPECT_EQ(MODEL::Load("m/none.glb", 0, 0), nullptr);
  EXPECT_TRUE(Logged(log, "Unable to open file: " + root + "/m/none.glb"));
}

TEST_F(GlbTest, ModelsOfBothVersionWordsLoadThroughTheCache) {
  for (uint32_t version : {1u, 2u}) {
    GltfWriter writer = CubeModel();
    // The name differs by version, so the second round cannot be answered with the model cached in
    // the first.
    const std::string name = "m/v" + std::to_string(version) + ".glb";
    GltfWriter::WriteBytes(root + "/" + name, writer.Glb(version));
    QUORL::OBJECT* object = MODEL::Load(name.c_str(), 0, 0);
    ASSERT_NE(object, nullptr) << version;
    ASSERT_EQ(object->GetEntities().size(), 1u) << version;
    EXPECT_EQ(object->GetEntities()[0]->GetMesh()->GetVertexCount(), 24u) << version;
    // The object's name drops the folder but keeps the extension.
    EXPECT_EQ(object->name, "v" + std::to_string(version) + ".glb");
    delete object;  // the cached prototype keeps the mesh
  }
}

TEST_F(GlbTest, EveryBufferTakesTheFirstBytesOfTheBinaryChunk) {
  GltfWriter writer = CubeModel();
  const size_t length = writer.bin.size();
  // The second buffer names a file that the test does not create. It must still be filled, with
  // the chunk's first 16 bytes.
  writer.bufferOverride =
      "{\"byteLength\": " + std::to_string(length) + "}, {\"uri\": \"other.bin\", \"byteLength\": 16}";
  MODELGLB& reader = ReadGlb(writer.Glb());
  EXPECT_TRUE(parsed);
  const auto& buffers = reader.GetDocument().buffers;
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(buffers[0].data.begin(), buffers[0].data.end()), writer.bin);
  // The size is settled first, since the comparison below runs over the buffer's own length and
  // would accept an empty one.
  ASSERT_EQ(buffers[1].data.size(), 16u);
  EXPECT_TRUE(std::equal(buffers[1].data.begin(), buffers[1].data.end(), writer.bin.begin()));
  EXPECT_EQ(reader.GetMeshes().at(0)->GetVertexCount(), 24u);
}

TEST_F(GlbTest, EmbeddedImagesBecomeNamedTextures) {
  // The mesh already refers to material 0, which is pushed further down, before the file is built.
  GltfWriter writer = CubeModel(0);
  const pngfixture::Bytes png = pngfixture::StillPNG(pngfixture::Solid(4, 4, {200, 100, 50, 255}));
  // The image bytes join the binary data, and the returned view number links the image entry to
  // them.
  const int view = writer.View(png.data(), png.size());
  writer.images.push_back("{\"bufferView\": " + std::to_string(view) + ", \"mimeType\": \"image/png\"}");
  writer.images.push_back(R"({"uri": "beside.png"})");
  writer.textures.push_back(R"({"source": 0})");
  writer.textures.push_back(R"({"source": 1})");
  writer.materials.push_back(
      R"({"name": "duckskin", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0},
          "metallicRoughnessTexture": {"index": 0}}, "normalTexture": {"index": 1}})");
  const pngfixture::Bytes beside = pngfixture::StillPNG(pngfixture::Solid(2, 2, {1, 2, 3, 255}));
  GltfWriter::WriteBytes(root + "/m/beside.png", beside);
  MODELGLB& reader = ReadGlb(writer.Glb(), "duck.glb");
  ASSERT_TRUE(parsed);
  QUORL::MATERIAL::LIBRARY* library = QUORL::MATERIAL::LIBRARY::Instance();
  // The texture is found under the file name, "_texture_" and a number. The library is shared, so
  // two files of the same name meet in the same entry.
  QUORL::TEXTURE* texture = library->FindTexture("duck.glb_texture_0");
  ASSERT_NE(texture, nullptr);
  QUORL::MATERIAL* material = reader.GetMaterials().at(0);
  EXPECT_EQ(material->GetTexture(0), texture);
  EXPECT_EQ(material->GetTexture(2), texture);  // metallic and roughness share it
  EXPECT_EQ(material->GetTexture(3), texture);
  QUORL::IMAGE* image = texture->GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 4);
  EXPECT_EQ(image->GetHeight(), 4);
  ASSERT_NE(image->GetFrame(0), nullptr);
  // The first pixel's red and blue differ, 200 and 50, so a swapped channel order would show.
  EXPECT_EQ(image->GetFrame(0)[0], 200);
  EXPECT_EQ(image->GetFrame(0)[2], 50);
  EXPECT_FALSE(texture->IsUploaded());
  // An image with a uri is read next to the model, as in a text glTF.
  ASSERT_NE(material->GetTexture(1), nullptr);
  EXPECT_NE(material->GetTexture(1), texture);

  // Another duck.glb elsewhere finds the texture and replaces its image.
  GltfWriter other = CubeModel(0);
  const pngfixture::Bytes green = pngfixture::StillPNG(pngfixture::Solid(4, 4, {0, 255, 0, 255}));
  const int greenView = other.View(green.data(), green.size());
  // This image has no mimeType and must be decoded all the same.
  other.images.push_back("{\"bufferView\": " + std::to_string(greenView) + "}");
  other.textures.push_back(R"({"source": 0})");
  other.materials.push_back(R"({"name": "duckskin2", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}})");
  ReadGlb(other.Glb(), "duck.glb", "elsewhere");
  EXPECT_EQ(library->FindTexture("duck.glb_texture_0"), texture);
  // The texture object survives and its image changes. The old image pointer serves here as an
  // address to compare and must not be read any more.
  ASSERT_NE(texture->GetImage(), image);
  EXPECT_EQ(texture->GetImage()->GetFrame(0)[1], 255);
}

TEST_F(GlbTest, ChunksThatAreNotJsonThenBinAreRefused) {
  GltfWriter writer = CubeModel();
  // The same valid JSON and binary data go into the rows, so the order and the types of the chunks
  // are what gets refused.
  const std::vector<uint8_t> json = Bytes(writer.Json(""));
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"JSON only", GltfWriter::Container({{JsonType, json}})},
      {"BIN first", GltfWriter::Container({{BinType, writer.bin}, {JsonType, json}})},
      {"second chunk not BIN", GltfWriter::Container({{JsonType, json}, {JsonType, writer.bin}})},
      {"header only", GltfWriter::Container({})},
  };
  for (const auto& c : cases) {
    // A capture per row makes the count of exactly one message meaningful.
    LogCapture log;
    MODELGLB& reader = ReadGlb(c.bytes);
    EXPECT_FALSE(parsed) << c.what;
    const std::vector<LogLine> lines = log.From("QUORL::MODELGLB::ParseBinary");
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0].text, "The file model.glb failed mark check!");
    EXPECT_EQ(lines[0].level, 1);
    // The refusal comes before anything is built: the document has no nodes, and the target exists
    // but has no entities.
    EXPECT_TRUE(reader.GetDocument().nodes.empty()) << c.what;
    EXPECT_TRUE(reader.GetTarget()->GetEntities().empty()) << c.what;
  }
}

TEST_F(GlbTest, LengthsPastTheFileAreRefusedWithoutOverRead) {
  GltfWriter writer = CubeModel();
  const std::vector<uint8_t> good = writer.Glb();
  // Overwrites four bytes with the lowest byte first, on a copy, so the good file can serve
  // several cases.
  auto patched = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    for (int b = 0; b < 4; b++) bytes[offset + b] = uint8_t(value >> (8 * b));
    return bytes;
  };
  // The header takes 12 bytes, so the JSON length is at 12, its type at 16 and its text at 20. The
  // second chunk's length follows at 20 plus this value. The cast keeps the shift by 24 out of the
  // sign bit of an int.
  const uint32_t jsonLength = good[12] | good[13] << 8 | good[14] << 16 | uint32_t(good[15]) << 24;

  {  // A JSON chunk longer than the file: the mark check fails.
    LogCapture log;
    // Added to the offset 20 in 32 bits, this length wraps round to 4, so a bounds check on such a
    // sum would let it through.
    ReadGlb(patched(12, 0xFFFFFFF0u));
    EXPECT_FALSE(parsed);
    EXPECT_TRUE(Logged(log, "failed mark check!"));
  }
  {  // A binary chunk said to be longer than the file is cut at its end.
    LogCapture log;
    MODELGLB& reader = ReadGlb(patched(20 + jsonLength, 0x7FFFFFFFu));
    EXPECT_TRUE(parsed);
    // The chunk is padded to a multiple of four: 10 bytes would get (4 - 2) % 4 = 2 more, and 12
    // would get none. The claimed length is reduced to exactly this.
    EXPECT_EQ(reader.GetBinaryLength(), writer.bin.size() + (4 - writer.bin.size() % 4) % 4);
    EXPECT_EQ(reader.GetMeshes().at(0)->GetVertexCount(), 24u);
  }
  {  // The file ends in the middle of the binary data.
    std::vector<uint8_t> cut = good;
    // The 40 bytes come off the binary data and leave the JSON whole. The buffer then asks for
    // more than remains, so it stays empty instead of being filled in part, while the parse itself
    // succeeds.
    cut.resize(cut.size() - 40);
    LogCapture log;
    MODELGLB& reader = ReadGlb(cut);
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(Logged(log, "Error cargando buffer: "));
    EXPECT_TRUE(reader.GetDocument().buffers[0].data.empty());
  }
  {  // A buffer longer than the binary chunk gets nothing.
    GltfWriter longer = CubeModel();
    // 64 bytes exceed the chunk by more than its padding of at most 3 could cover.
    longer.bufferOverride = "{\"byteLength\": " + std::to_string(longer.bin.size() + 64) + "}";
    LogCapture log;
    MODELGLB& reader = ReadGlb(longer.Glb());
    EXPECT_TRUE(Logged(log, "Error cargando buffer: "));
    EXPECT_TRUE(reader.GetDocument().buffers[0].data.empty());
  }
  {  // Image views past the binary chunk, and negative ones.
    GltfWriter images = CubeModel(0);
    // Starting at 8 with the full length passes the data's end by 8 bytes, again more than the
    // padding. The next view ends at -4 + 8 = 4, inside the chunk, so a check of the end alone
    // would miss its negative start.
    images.views.push_back("{\"buffer\": 0, \"byteOffset\": 8, \"byteLength\": " + std::to_string(images.bin.size()) +
                           "}");
    images.views.push_back(R"({"buffer": 0, "byteOffset": -4, "byteLength": 8})");
    // The two bad views were pushed last, so the first of them is at size - 2.
    const int past = int(images.views.size()) - 2;
    images.images.push_back("{\"bufferView\": " + std::to_string(past) + "}");
    images.images.push_back("{\"bufferView\": " + std::to_string(past + 1) + "}");
    images.images.push_back(R"({"bufferView": 99})");
    for (int i = 0; i < 3; i++) images.textures.push_back("{\"source\": " + std::to_string(i) + "}");
    images.materials.push_back(
        R"({"name": "m", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}},
            "normalTexture": {"index": 1}, "emissiveTexture": {"index": 2}})");
    LogCapture log;
    MODELGLB& reader = ReadGlb(images.Glb());
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(Logged(log, "passes the binary chunk's end"));
    EXPECT_TRUE(Logged(log, "No buffer view 99"));
    // A bad image costs the material just that texture: base colour, normal and emissive slots are
    // empty, but the material is still there.
    EXPECT_EQ(reader.GetMaterials().at(0)->GetTexture(0), nullptr);
    EXPECT_EQ(reader.GetMaterials().at(0)->GetTexture(1), nullptr);
    EXPECT_EQ(reader.GetMaterials().at(0)->GetTexture(5), nullptr);
  }
}
