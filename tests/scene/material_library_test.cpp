// The material library over a temporary "graphics" folder (no '.' in its
// path): texture names and sprite descriptions, the placeholder, materials,
// cube maps from six files and loading from two threads at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GRPCONFIG.h"
#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPTEXTURE.h"
#include "LOADBUDGET.h"
#include "LogCapture.h"
#include "PngWriter.h"
#include "RESOURCEFOLDERS.h"
#include "TempDirectory.h"

namespace {

class MaterialLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("quorlmatlib");
    ASSERT_FALSE(root.empty());
    std::filesystem::create_directories(root + "/graphics");
    RESOURCEFOLDERS::Instance()->SetBase(root);
    library = GRPMATERIALLIBRARY::GetInstance();
  }
  void TearDown() override {
    GRPMATERIALLIBRARY::DestroyInstance();
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(root);
  }

  // A w x h PNG of one colour in the graphics folder.
  std::string WritePicture(const std::string& name, uint32_t w, uint32_t h, std::vector<uint8_t> rgba) {
    const pngfixture::Bytes bytes = pngfixture::StillPNG(pngfixture::Solid(w, h, std::move(rgba)));
    const std::string path = root + "/graphics/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  // A DDS cube map: 2 x 2 faces of 32-bit BGRA, face f filled with f + 1;
  // `compressed` marks the faces compressed, which leaves the image with no
  // pixel buffers at all.
  void WriteCube(const std::string& name, bool compressed) {
    std::vector<uint8_t> bytes(128, 0);
    auto put = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; i++) bytes[at + i] = uint8_t(v >> (8 * i));
    };
    std::memcpy(bytes.data(), "DDS ", 4);
    put(4, 124);
    put(4 + 8, 2);                         // height
    put(4 + 12, 2);                        // width
    put(4 + 76, compressed ? 0x4 : 0x40);  // four-character code or RGB
    put(4 + 84, 32);
    put(4 + 108, 0x200);  // cube map
    for (int face = 0; face < 6; face++) bytes.insert(bytes.end(), 16, uint8_t(face + 1));
    std::ofstream(root + "/graphics/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  std::string root;
  GRPMATERIALLIBRARY* library = nullptr;
};

}  // namespace

TEST_F(MaterialLibrary, SameNameGivesTheSameTextureWithoutTheFile) {
  const std::string path = WritePicture("a.png", 4, 2, {10, 20, 30, 255});
  GRPTEXTURE* first = library->LoadTexture("hero", "a.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 4.0f);
  EXPECT_EQ(first->GetHeight(), 2.0f);
  EXPECT_EQ(first->GetName(), "hero");
  EXPECT_EQ(first->GetNameText(), "hero");
  EXPECT_EQ(first->GetFrameData(0)[0], 10);

  std::filesystem::remove(path);
  LogCapture log;
  EXPECT_EQ(library->LoadTexture("hero", "whatever.png"), first);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(library->FindTexture("hero"), first);
  EXPECT_EQ(library->FindTexture("Hero"), nullptr);
}

TEST_F(MaterialLibrary, SpriteDescriptions) {
  WritePicture("a.png", 8, 4, {1, 2, 3, 255});
  GRPTEXTURE* sheet = library->LoadTexture("sprite(a.png,4,2)", "ignored.png");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetSpriteFrames().size(), 8u);
  EXPECT_EQ(sheet->GetWidth(), 8.0f);
  EXPECT_EQ(library->FindTexture("sprite(a.png,4,2)"), sheet);

  GRPTEXTURE* plain = library->LoadTexture("sprite(a.png)", "");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->GetSpriteFrames().empty());
  EXPECT_EQ(plain->GetWidth(), 8.0f);

  // Offsets reach the sprite records.
  GRPTEXTURE* offset = library->LoadTexture("sprite(a.png,1,1,2,0,5,6)", "");
  ASSERT_NE(offset, nullptr);
  ASSERT_EQ(offset->GetSpriteFrames().size(), 1u);
  EXPECT_FLOAT_EQ(offset->GetSpriteFrames()[0].matrix.TransformPoint(0, 0, 0).x, 2.0f);

  // A field that is not a number counts 0: no frames, no throw.
  LogCapture log;
  GRPTEXTURE* odd = library->LoadTexture("sprite(a.png,x,2)", "");
  ASSERT_NE(odd, nullptr);
  EXPECT_TRUE(odd->GetSpriteFrames().empty());
  EXPECT_EQ(odd->GetWidth(), 8.0f);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(MaterialLibrary, MalformedSpriteGivesNullAndALine) {
  // The prefix puts a "(" first, so a ")" can only be missing, never early.
  for (const char* name : {"sprite(a.png,2,2", "sprite(a.png,2,2(3"}) {
    LogCapture log;
    EXPECT_EQ(library->LoadTexture(name, "a.png"), nullptr) << name;
    ASSERT_EQ(log.lines.size(), 1u) << name;
    EXPECT_EQ(log.lines[0].level, 4);
    EXPECT_EQ(log.lines[0].source, "GRPMATERIALLIBRARY::LoadTexture");
    EXPECT_EQ(log.lines[0].text, std::string("Invalid texture string format ") + name);
    EXPECT_EQ(library->FindTexture(name), nullptr);
  }
}

TEST_F(MaterialLibrary, MissingFileGivesARegisteredMagentaSquare) {
  LogCapture log;
  GRPTEXTURE* texture = library->LoadTexture("lost", "nothere.png");
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].level, 4);
  EXPECT_EQ(log.lines[0].source, "GRPMATERIALLIBRARY::LoadTexture");
  EXPECT_EQ(log.lines[0].text, "GRPMATERIALLIBRARY::Create : Unable to open file " + root + "/graphics/nothere.png");
  EXPECT_EQ(texture->GetWidth(), 32.0f);
  EXPECT_EQ(texture->GetHeight(), 32.0f);
  EXPECT_EQ(texture->GetBitsPerPixel(), 32);
  const uint8_t* pixels = texture->GetFrameData(0);
  ASSERT_NE(pixels, nullptr);
  const uint8_t magenta[4] = {255, 0, 255, 255};
  for (int i = 0; i < 32 * 32 * 4; i++) ASSERT_EQ(pixels[i], magenta[i % 4]) << i;
  EXPECT_EQ(library->FindTexture("lost"), texture);
  EXPECT_EQ(library->LoadTexture("lost", "nothere.png"), texture);
  EXPECT_EQ(log.lines.size(), 1u);  // not tried again
}

TEST_F(MaterialLibrary, MaterialsByName) {
  GRPMATERIAL* first = library->CreateMaterial("wood");
  GRPMATERIAL* second = library->CreateMaterial("wood");
  ASSERT_NE(second, first);
  EXPECT_EQ(library->FindMaterial("wood"), first);
  EXPECT_EQ(library->GetMaterials().size(), 1u);
  delete second;  // not the library's

  LogCapture log;
  EXPECT_EQ(library->FindMaterial("stone"), nullptr);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(library->Select("wood"), first);
  EXPECT_EQ(library->Select("stone"), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].level, 3);
  EXPECT_EQ(log.lines[0].source, "GRPMATERIALLIBRARY::Select");
  EXPECT_EQ(log.lines[0].text, "Material Not found : stone");

  EXPECT_TRUE(library->RemoveMaterial("wood"));
  EXPECT_FALSE(library->RemoveMaterial("wood"));
  delete first;
}

TEST_F(MaterialLibrary, CreateMaterialFromFileAnswers) {
  WritePicture("b.png", 2, 2, {0, 0, 255, 255});
  EXPECT_EQ(library->CreateMaterialFromFile("b.png", "blue"), 1);
  GRPMATERIAL* blue = library->FindMaterial("blue");
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->GetTexture(0), library->FindTexture("blue"));

  // An existing material: the file is not even looked at.
  EXPECT_EQ(library->CreateMaterialFromFile("nothere.png", "blue"), 2);
  // A registered texture whose name text is the file.
  library->CreateTexture("b.png");
  EXPECT_EQ(library->CreateMaterialFromFile("b.png", "again"), 2);
  EXPECT_EQ(library->FindMaterial("again")->GetTexture(0), library->FindTexture("b.png"));
  // No texture can be made.
  LogCapture log;
  EXPECT_EQ(library->CreateMaterialFromFile("other.png", "sprite(b.png,1,1"), 0);
  EXPECT_EQ(library->FindMaterial("sprite(b.png,1,1"), nullptr);
}

TEST_F(MaterialLibrary, ReplacedTexturesStayAliveForTheirMaterials) {
  LogCapture log;
  GRPTEXTURE* old = library->CreateTexture("slot");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].text, "Creating texture slot slot");
  GRPMATERIAL* material = library->CreateMaterialForTexture(old);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetName(), "slot");

  GRPTEXTURE* replacement = new GRPTEXTURE();
  replacement->SetName("slot");
  EXPECT_TRUE(library->AddTexture(replacement));
  EXPECT_EQ(library->FindTexture("slot"), replacement);
  // The material still points at the first texture, which must be alive
  // (AddressSanitizer) and must go with the library (LeakSanitizer).
  EXPECT_EQ(material->GetTexture(0)->GetNameText(), "slot");
  EXPECT_EQ(library->CreateMaterialForTexture(nullptr), nullptr);
}

TEST_F(MaterialLibrary, LoadMakesAMaterialFromLayers) {
  WritePicture("c.png", 1, 1, {1, 1, 1, 255});
  WritePicture("d.png", 1, 1, {2, 2, 2, 255});
  GRPMATERIAL* material = library->Load("layered", {{0, "c.png"}, {2, "d.png"}});
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTexture(2), library->FindTexture("d.png"));
  EXPECT_EQ(library->Load("layered", {}), material);

  LogCapture log;
  EXPECT_EQ(library->Load("broken", {{0, "sprite(x"}}), nullptr);
  EXPECT_EQ(library->FindMaterial("broken"), nullptr);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[1].source, "GRPMATERIALLIBRARY::Load");
  EXPECT_EQ(log.lines[1].text, "Unable to load sprite(x");
}

TEST_F(MaterialLibrary, MaterialsMadeWithTextures) {
  WritePicture("e.png", 3, 1, {5, 5, 5, 255});
  GRPMATERIAL* with = library->CreateMaterialWithTexture("e.png", "enemy");
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(library->FindMaterial("enemy"), with);
  EXPECT_EQ(with->GetTexture(0), library->FindTexture("enemy"));
  EXPECT_EQ(with->GetTexture(0)->GetWidth(), 3.0f);
  LogCapture log;
  EXPECT_EQ(library->CreateMaterialWithTexture("e.png", "sprite(e.png"), nullptr);

  // A material loading a layer by name goes through the library too.
  GRPMATERIAL* own = library->CreateMaterial("own");
  own->AddTexture(GRPSTRING(std::string("e.png")));
  EXPECT_EQ(own->GetTexture(0), library->FindTexture("e.png"));
  own->AddTexture(GRPSTRING(std::string("sprite(e.png")));
  EXPECT_TRUE(own->HasTexture(1));  // stored, null included
  EXPECT_EQ(own->GetTexture(1), nullptr);
}

TEST_F(MaterialLibrary, CubeMapFromSixGraphicsFiles) {
  std::vector<std::string> names;
  for (int face = 0; face < 6; face++) {
    names.push_back("face" + std::to_string(face) + ".png");
    WritePicture(names.back(), 2, 2, {uint8_t(face * 10), 0, 0, 255});
  }
  GRPTEXTURE cube;
  ASSERT_TRUE(cube.CreateCubeMap(names, 4));
  EXPECT_TRUE(cube.IsCubeMap());
  EXPECT_EQ(cube.GetFrameCount(), 6);
  EXPECT_EQ(cube.GetKind(), 4);
  for (int face = 0; face < 6; face++) EXPECT_EQ(cube.GetFrameData(face)[0], face * 10) << face;

  names[3] = "missing.png";
  LogCapture log;
  GRPTEXTURE broken;
  EXPECT_FALSE(broken.CreateCubeMap(names, 0));
  EXPECT_EQ(broken.GetFrameData(2)[0], 20);  // the faces made so far stay

  names[3] = "face3.png";
  EXPECT_EQ(library->CreateCubeMapTexture(names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str(),
                                          names[4].c_str(), names[5].c_str(), "box"),
            1);
  GRPTEXTURE* box = library->FindTexture("box");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsCubeMap());
  EXPECT_EQ(box->GetFrameData(5)[0], 50);

  EXPECT_EQ(library->CreateCubeMapMaterial(names, "sky"), 1);
  ASSERT_NE(library->FindMaterial("sky"), nullptr);
  EXPECT_NE(library->FindMaterial("sky")->GetTexture(0), nullptr);
}

TEST_F(MaterialLibrary, CubeMapImagesMakeCubeTextures) {
  WriteCube("sky.dds", false);
  GRPTEXTURE* sky = library->LoadTexture("sky", "sky.dds");
  ASSERT_NE(sky, nullptr);
  EXPECT_TRUE(sky->IsCubeMap());
  EXPECT_EQ(sky->GetFrameCount(), 6);
  for (int face = 0; face < 6; face++) EXPECT_EQ(sky->GetFrameData(face)[0], face + 1) << face;

  // No buffers in the image: six zero faces, nothing read from it.
  WriteCube("packed.dds", true);
  GRPTEXTURE* packed = library->LoadTexture("packed", "packed.dds");
  ASSERT_NE(packed, nullptr);
  EXPECT_TRUE(packed->IsCubeMap());
  ASSERT_EQ(packed->GetFrameByteSize(), 16);
  for (int face = 0; face < 6; face++) EXPECT_EQ(packed->GetFrameData(face)[15], 0) << face;
}

TEST_F(MaterialLibrary, TwoThreadsLoadingTheSameNamesShareTextures) {
  constexpr int Count = 12;
  for (int i = 0; i < Count; i++) WritePicture("t" + std::to_string(i) + ".png", 2, 2, {uint8_t(i), 0, 0, 255});
  std::vector<GRPTEXTURE*> seen[2];
  auto load = [&](int which) {
    for (int i = 0; i < Count; i++) {
      const std::string name = "t" + std::to_string(i) + ".png";
      seen[which].push_back(library->LoadTexture(name.c_str(), name.c_str()));
      library->CreateMaterialFromFile(name.c_str(), ("m" + std::to_string(i)).c_str());
    }
  };
  std::thread other(load, 1);
  load(0);
  other.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(library->GetTextures().size(), static_cast<size_t>(Count));
  EXPECT_EQ(library->GetMaterials().size(), static_cast<size_t>(Count));
}

TEST(MaterialLibraryInstance, DestroyTwiceFindsNothingTheSecondTime) {
  GRPMATERIALLIBRARY* first = GRPMATERIALLIBRARY::GetInstance();
  first->CreateMaterial("x");
  GRPMATERIALLIBRARY::DestroyInstance();
  GRPMATERIALLIBRARY::DestroyInstance();
  GRPMATERIALLIBRARY* second = GRPMATERIALLIBRARY::GetInstance();
  EXPECT_EQ(second->FindMaterial("x"), nullptr);
  GRPMATERIALLIBRARY::DestroyInstance();
}

// A picture bound for a texture whose upload, mipmaps counted, could never
// fit what a frame may decode and upload is refused from its header, before
// its decode, though the decode alone would fit the frame: 4096 x 6144 is
// 96 MiB decoded and 128 MiB with its mipmaps. The pictures' data are cut
// short, so whatever is decoded fails there, without the budget's line.
TEST_F(MaterialLibrary, APictureWhoseTextureCouldNeverBeUploadedIsRefusedBeforeItsDecode) {
  const auto header = [this](const std::string& name, uint32_t w, uint32_t h) {
    pngfixture::Bytes png = pngfixture::Signature();
    pngfixture::Append(png, pngfixture::IHDR(w, h));
    pngfixture::Append(png, pngfixture::IDAT(pngfixture::Deflated(pngfixture::Solid(1, 1, {0, 0, 0, 0}))));
    pngfixture::Append(png, pngfixture::IEND());
    std::ofstream(root + "/graphics/" + name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  };
  header("tall.png", 4096, 6144);
  header("square.png", 4096, 4096);
  constexpr uint64_t TallBytes = uint64_t(4096) * 6144 * 4;
  const std::string refusal = "tall.png: A 4096 x 6144 picture refused before its decode: its texture of 134217728 "
                              "bytes could never be uploaded within the 100663296 a frame may decode and upload";
  const auto refusals = [](const LogCapture& log) {
    int count = 0;
    for (const LogLine& line : log.lines) count += line.text.find("refused before its decode") != std::string::npos;
    return count;
  };

  LogCapture log;
  const QUORL::LOADBUDGET::SCOPE budget(QUORL::LOADBUDGET::GAME_LOAD_BYTES);
  QUORL::LOADBUDGET::FrameBegins();
  EXPECT_TRUE(QUORL::LOADBUDGET::FitsTheFrame(TallBytes)) << "its decode alone fits the frame";
  GRPTEXTURE* tall = library->LoadTexture("tall", "tall.png");
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(tall->GetWidth(), 32.0f) << "the placeholder stands in";
  const std::vector<LogLine> lines = log.From("QUORL::STB");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_NE(lines[0].text.find(refusal), std::string::npos) << lines[0].text;
  EXPECT_TRUE(QUORL::LOADBUDGET::FitsTheFrame(QUORL::LOADBUDGET::FRAME_BYTES)) << "nothing of the frame was taken";

  // A picture whose texture fits a frame goes on to its decode, and so does
  // the tall one when the texture detail halves its sides.
  QUORL::LOADBUDGET::FrameBegins();
  library->LoadTexture("square", "square.png");
  GRPCONFIG::TextureDetail = 3;
  QUORL::LOADBUDGET::FrameBegins();
  library->LoadTexture("tall at half", "tall.png");
  GRPCONFIG::TextureDetail = 5;
  EXPECT_EQ(refusals(log), 1);

  // Every picture of the factory is bound for a texture, whoever asks.
  QUORL::LOADBUDGET::FrameBegins();
  EXPECT_EQ(GRPIMAGEFACTORY::GetInstance()->CreateImage(root + "/graphics/tall.png"), nullptr);
  EXPECT_EQ(refusals(log), 2);
  EXPECT_EQ(QUORL::LOADBUDGET::Charged(), 0u) << "neither refused nor failed decodes hold anything";
}
