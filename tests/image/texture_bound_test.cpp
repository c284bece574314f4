// Every picture decoded while the program's budget is open goes whole into a
// texture, so each path that reads one (a material of either layer, a glTF
// model's image file, a GLB's embedded image, a sprite sheet, an older FBX
// model's material pictures, an MTL map, a page's picture or base64
// content, a texture given as base64) refuses one whose texture, mipmaps
// counted, could never be uploaded within a frame's share, before its
// decode; a picture just within that line is decoded.
//
// The pictures are 1-bit grey PNGs of a few kilobytes: 4096 x 4609 makes a
// texture of a row more than FRAME_BYTES with its mipmaps, 4096 x 4608
// exactly FRAME_BYTES.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BASE64.h"
#include "ENTITY.h"
#include "GRPFILE3D.h"
#include "GRPIMAGE.h"
#include "GRPMATERIAL.h"
#include "GRPMODELFBX.h"
#include "GRPOBJECT.h"
#include "GRPTEXTURE.h"
#include "GRPWIDGET.h"
#include "GltfWriter.h"
#include "IMAGE.h"
#include "LOADBUDGET.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "NODE.h"
#include "OBJECT.h"
#include "PngWriter.h"
#include "RESOURCEFOLDERS.h"
#include "SHADER.h"
#include "SPRITE.h"
#include "STB.h"
#include "TEXTURE.h"
#include "TempDirectory.h"
#include "inflate_streams.h"

namespace {

namespace BUDGET = QUORL::LOADBUDGET;

constexpr uint32_t Width = 4096;

// A width x height 1-bit grey PNG, every pixel black.
pngfixture::Bytes BlackBitmap(uint32_t width, uint32_t height) {
  const std::vector<uint8_t> rows(size_t(height) * (1 + (width + 7) / 8), 0);
  uLongf size = compressBound(uLong(rows.size()));
  pngfixture::Bytes deflated(size);
  EXPECT_EQ(compress2(deflated.data(), &size, rows.data(), uLong(rows.size()), 9), Z_OK);
  deflated.resize(size);
  pngfixture::Bytes png = pngfixture::Signature();
  pngfixture::Append(png, pngfixture::IHDR(width, height, 0, 1));
  pngfixture::Append(png, pngfixture::IDAT(deflated));
  pngfixture::Append(png, pngfixture::IEND());
  return png;
}

// The pictures of one size: "big" past the line, "fits" just within it.
struct PICTURE {
  std::string name;
  pngfixture::Bytes png;
};

class TextureBound : public ::testing::Test {
 public:
  void SetUp() override {
    root = MakeTempFolder("quorltexturebound");
    ASSERT_FALSE(root.empty());
    graphics = root + "/graphics";
    RESOURCEFOLDERS::Instance()->SetBase(root);
    for (const PICTURE& picture : Pictures())
      for (const char* folder : {"", "m", "obj"}) Write(folder, picture);
  }
  void TearDown() override {
    Forget();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
    RESOURCEFOLDERS::Destroy();
    std::filesystem::remove_all(root);
  }

  static const std::vector<PICTURE>& Pictures() {
    static const std::vector<PICTURE> pictures = {{"big", BlackBitmap(Width, 4609)},
                                                  {"fits", BlackBitmap(Width, 4608)}};
    return pictures;
  }

  void Write(const std::string& folder, const PICTURE& picture) const {
    const std::string dir = folder.empty() ? graphics : graphics + "/" + folder;
    std::filesystem::create_directories(dir);
    GltfWriter::WriteBytes(dir + "/" + picture.name + ".png", picture.png);
  }
  void WriteText(const std::string& relative, const std::string& text) const {
    std::ofstream(graphics + "/" + relative, std::ios::binary) << text;
  }

  // Empties every library and cache a path may have filled, so that each
  // row starts from nothing and the large pictures go as soon as possible.
  static void Forget() {
    QUORL::MODEL::ClearCache();
    QUORL::SPRITE::SHEET::DestroyRegistry();
    QUORL::MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::ENTITY::DeleteAll();
    QUORL::NODE::DeleteAll();
    if (GRPMATERIALLIBRARY* library = GRPMATERIALLIBRARY::FindInstance()) {
      // The library only lists the images the FBX reader made.
      for (auto& [name, image] : library->GetImages()) delete image;
      library->GetImages().clear();
    }
    GRPMATERIALLIBRARY::DestroyInstance();
  }

  std::string root;
  std::string graphics;
};

int WidthOf(const QUORL::TEXTURE* texture) {
  const QUORL::IMAGE* image = texture ? texture->GetImage() : nullptr;
  return image ? image->GetWidth() : 0;
}

int WidthOf(GRPTEXTURE* texture) { return texture ? int(texture->GetWidth()) : 0; }

int ContentWidth(GRPWIDGET& widget) {
  auto found = widget.GetPartMaterials().find(GRPWIDGETPART::CONTENT);
  return found == widget.GetPartMaterials().end() || !found->second ? 0 : WidthOf(found->second->GetTexture(0));
}

// An older FBX document whose one Video object (id 60) holds the lines.
std::string FbxWithVideo(const std::string& lines) {
  return "; FBX 7.4.0 project file\n"
         "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
         "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n\t}\n}\n"
         "Documents:  {\n\tCount: 1\n}\n"
         "References:  {\n}\n"
         "Definitions:  {\n\tVersion: 100\n}\n"
         "Objects:  {\n\tVideo: 60, \"Video::Skin\", \"Clip\" {\n" +
         lines + "\t}\n}\nConnections:  {\n}\n";
}

int FbxVideoWidth(const std::string& lines) {
  GRPMODELFBX reader;
  EXPECT_TRUE(reader.ReadDocument(FbxWithVideo(lines)));
  const std::unique_ptr<GRPOBJECT> owned(reader.GetObject());
  GRPIMAGE* image = reader.ParseVideo(reader.GetObjectRecord(60));  // the library lists it
  return image ? image->GetWidth() : 0;
}

// A glTF cube whose material's base colour is texture 0 of image.
GltfWriter ModelWithImage(const std::string& image) {
  GltfWriter writer;
  const GltfCube cube = AddCube(writer);
  writer.meshes.push_back("{\"primitives\": [{\"attributes\": " + cube.attributes +
                          ", \"indices\": " + std::to_string(cube.indices) + ", \"material\": 0}]}");
  writer.nodes.push_back(R"({"name": "cube", "mesh": 0})");
  writer.images.push_back(image);
  writer.textures.push_back(R"({"source": 0})");
  writer.materials.push_back(R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}})");
  return writer;
}

struct PATH {
  const char* name;
  // Reads the picture of that name by this path; the width decoded, 0 (or
  // a placeholder's) when nothing was.
  std::function<int(const TextureBound&, const PICTURE&)> read;
};

// Every path by which a picture becomes a texture.
const std::vector<PATH>& Paths() {
  static const std::vector<PATH> paths = {
      {"material of the older layer",
       [](const TextureBound&, const PICTURE& p) {
         return WidthOf(GRPMATERIALLIBRARY::GetInstance()->LoadTexture(p.name.c_str(), (p.name + ".png").c_str()));
       }},
      {"material of the entity layer",
       [](const TextureBound&, const PICTURE& p) {
         return WidthOf(QUORL::MATERIAL::LIBRARY::Instance()->GetTexture(p.name + ".png"));
       }},
      {"glTF image file",
       [](const TextureBound& t, const PICTURE& p) {
         ModelWithImage("{\"uri\": \"" + p.name + ".png\"}").Write(t.graphics + "/m", p.name);
         delete QUORL::MODEL::Load(("m/" + p.name + ".gltf").c_str(), 0, 0);
         return WidthOf(QUORL::MATERIAL::LIBRARY::Instance()->FindTexture("m/" + p.name + ".png"));
       }},
      {"GLB embedded image",
       [](const TextureBound& t, const PICTURE& p) {
         GltfWriter writer = ModelWithImage("");
         writer.images[0] = "{\"bufferView\": " + std::to_string(writer.View(p.png.data(), p.png.size())) +
                            ", \"mimeType\": \"image/png\"}";
         GltfWriter::WriteBytes(t.graphics + "/m/" + p.name + ".glb", writer.Glb());
         delete QUORL::MODEL::Load(("m/" + p.name + ".glb").c_str(), 0, 0);
         return WidthOf(QUORL::MATERIAL::LIBRARY::Instance()->FindTexture(p.name + ".glb_texture_0"));
       }},
      {"sprite sheet",
       [](const TextureBound&, const PICTURE& p) {
         const QUORL::SPRITE::SHEET* sheet = QUORL::SPRITE::SHEET::Create(p.name + ".png", 2, 2, 0);
         return sheet ? WidthOf(sheet->GetTexture()) : 0;
       }},
      {"older FBX material's picture file",
       [](const TextureBound&, const PICTURE& p) {
         return FbxVideoWidth("\t\tFilename: \"C:/art/" + p.name + ".png\"\n");
       }},
      {"older FBX material's embedded picture",
       [](const TextureBound&, const PICTURE& p) {
         return FbxVideoWidth("\t\tFilename: \"" + p.name + "-inline.png\"\n\t\tContent: , \"" +
                              Base64Encode(p.png.data(), p.png.size()) + "\"\n");
       }},
      {"MTL map",
       [](const TextureBound& t, const PICTURE& p) {
         t.WriteText("obj/" + p.name + ".mtl", "newmtl skin_" + p.name + "\nmap_Kd " + p.name + ".png\n");
         t.WriteText("obj/" + p.name + ".obj",
                     "mtllib " + p.name + ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl skin_" + p.name + "\nf 1 2 3\n");
         GRPFILE3D loader;
         const std::unique_ptr<GRPOBJECT> object(loader.Load("obj/" + p.name + ".obj"));
         GRPMATERIAL* material = GRPMATERIALLIBRARY::GetInstance()->FindMaterial(("skin_" + p.name).c_str());
         return material && material->GetLayerCount() > 0 ? WidthOf(material->GetTexture(0)) : 0;
       }},
      {"page's picture file",
       [](const TextureBound&, const PICTURE& p) {
         GRPWIDGET widget;
         widget.SetBackgroundImage(p.name + ".png");
         return ContentWidth(widget);
       }},
      {"page's base64 content",
       [](const TextureBound&, const PICTURE& p) {
         GRPWIDGET widget;
         widget.SetBackgroundImage(Base64Encode(p.png.data(), p.png.size()));
         return ContentWidth(widget);
       }},
      {"texture given as base64",
       [](const TextureBound&, const PICTURE& p) {
         return WidthOf(QUORL::MATERIAL::LIBRARY::Instance()->GetTextureFromBase64(
             p.name + "-coded.png", Base64Encode(p.png.data(), p.png.size())));
       }},
  };
  return paths;
}

std::vector<std::string> Refusals(const LogCapture& log) {
  std::vector<std::string> found;
  for (const LogLine& line : log.lines)
    if (line.text.find("refused before its decode") != std::string::npos) found.push_back(line.text);
  return found;
}

}  // namespace

TEST_F(TextureBound, EveryPathRefusesAPictureItCouldNeverUploadBeforeItsDecode) {
  for (const PATH& path : Paths()) {
    for (const PICTURE& picture : Pictures()) {
      SCOPED_TRACE(std::string(path.name) + ", " + picture.name);
      QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
      LogCapture log;
      const BUDGET::SCOPE budget(BUDGET::GAME_LOAD_BYTES);
      const int width = path.read(*this, picture);
      const std::vector<std::string> refused = Refusals(log);
      if (picture.name == "big") {
        EXPECT_NE(width, int(Width)) << "not decoded";
        EXPECT_EQ(refused.size(), 1u);
        if (!refused.empty()) {
          EXPECT_NE(refused[0].find("A 4096 x 4609 picture refused before its decode: its texture of 100685141 bytes "
                                    "could never be uploaded within the 100663296"),
                    std::string::npos)
              << refused[0];
        }
        EXPECT_EQ(BUDGET::Charged(), 0u) << "nothing decoded, nothing held";
      } else {
        EXPECT_EQ(width, int(Width)) << "decoded";
        EXPECT_EQ(refused, std::vector<std::string>());
      }
      Forget();
    }
  }
}

// A PNG whose image data copy from Deflate distance code 30 (no distance)
// becomes no texture on any path: each refuses it and says why.
TEST_F(TextureBound, EveryPathRefusesAPngCopyingFromNoDistance) {
  const PICTURE far{"far", [] {
                      pngfixture::Bytes png = pngfixture::Signature();
                      pngfixture::Append(png, pngfixture::IHDR(64, 1, 0, 8));
                      pngfixture::Append(png, pngfixture::IDAT(inflate_test::NoDistanceRow(true)));
                      pngfixture::Append(png, pngfixture::IEND());
                      return png;
                    }()};
  for (const char* folder : {"", "m", "obj"}) Write(folder, far);
  for (const PATH& path : Paths()) {
    SCOPED_TRACE(path.name);
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
    LogCapture log;
    EXPECT_NE(path.read(*this, far), 64);
    size_t explained = 0;
    for (const LogLine& line : log.lines)
      explained += line.text.find("its image data use Deflate distance code 30 or 31") != std::string::npos;
    EXPECT_GE(explained, 1u);
    Forget();
  }
}

// A picture with a side past the largest a texture may have (GL's
// GL_MAX_TEXTURE_SIZE, 16384 before a context says) could never be
// uploaded, whatever its bytes: every path refuses it from its header, with
// a line naming the file and both sides. 16385 x 1 is 2 KB of PNG and 64 KB
// of texture; with a context that takes 4096, the 4096 x 4608 picture that
// fits the frame is refused for its height.
TEST_F(TextureBound, EveryPathRefusesAPictureWithASidePastTheLargestTextureSide) {
  struct CASE {
    PICTURE picture;
    int width;
    uint64_t largestSide;  // 0: none set, the default
    const char* refusal;   // null: decoded
  };
  const CASE cases[] = {
      {{"wide", BlackBitmap(16385, 1)}, 16385, 0,
       "wide.png: A 16385 x 1 picture refused before its decode: its texture's side of 16385 pixels is past the "
       "largest texture side of 16384"},
      {{"tall", BlackBitmap(8, 16385)}, 8, 0,
       "tall.png: A 8 x 16385 picture refused before its decode: its texture's side of 16385 pixels is past the "
       "largest texture side of 16384"},
      {{"widest", BlackBitmap(16384, 1)}, 16384, 0, nullptr},
      {{"fits", BlackBitmap(Width, 4608)}, int(Width), 4096,
       "fits.png: A 4096 x 4608 picture refused before its decode: its texture's side of 4608 pixels is past the "
       "largest texture side of 4096"},
  };
  ASSERT_EQ(BUDGET::LargestTextureSide(), BUDGET::DEFAULT_TEXTURE_SIDE);
  for (const CASE& row : cases)
    for (const char* folder : {"", "m", "obj"}) Write(folder, row.picture);
  for (const PATH& path : Paths()) {
    for (const CASE& row : cases) {
      SCOPED_TRACE(std::string(path.name) + ", " + row.picture.name);
      QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
      BUDGET::SetLargestTextureSide(row.largestSide);
      LogCapture log;
      const int width = [&] {
        const BUDGET::SCOPE budget(BUDGET::GAME_LOAD_BYTES);
        const int decoded = path.read(*this, row.picture);
        if (row.refusal) {
          EXPECT_EQ(BUDGET::Charged(), 0u) << "nothing decoded, nothing held";
        }
        return decoded;
      }();
      BUDGET::SetLargestTextureSide(0);
      const std::vector<std::string> refused = Refusals(log);
      if (row.refusal) {
        EXPECT_NE(width, row.width) << "not decoded";
        ASSERT_EQ(refused.size(), 1u);
        // The file is named as the path reads it (an embedded picture by
        // the name its model gives it): the reason is the same.
        const std::string reason = std::strchr(row.refusal, ' ') + 1;
        EXPECT_NE(refused[0].find(reason), std::string::npos) << refused[0];
      } else {
        EXPECT_EQ(width, row.width) << "decoded";
        EXPECT_EQ(refused, std::vector<std::string>());
      }
      Forget();
    }
  }
  // Outside the budget (tools and tests) nothing is bound for a texture.
  int w = 0, h = 0, n = 0;
  uint8_t* pixels = QUORL::STB::LoadFromMemory(cases[0].picture.png.data(), int32_t(cases[0].picture.png.size()), &w,
                                               &h, &n, 0);
  EXPECT_NE(pixels, nullptr);
  EXPECT_EQ(w, 16385);
  QUORL::STB::Free(pixels);
}

// A cube map read from six files holds six layers of a face's size, without
// mipmaps: a face of 2048 x 2049 makes a cube map a row of faces past
// FRAME_BYTES and is refused before its decode, in either layer; faces of
// 2048 x 2048 make exactly FRAME_BYTES and are decoded.
TEST_F(TextureBound, CubeMapFacesAreRefusedForTheirWholeCubeMap) {
  const PICTURE faces[] = {{"tallface", BlackBitmap(2048, 2049)}, {"face", BlackBitmap(2048, 2048)}};
  for (const PICTURE& face : faces) Write("", face);
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
  const BUDGET::SCOPE budget(BUDGET::GAME_LOAD_BYTES);
  for (const PICTURE& face : faces) {
    SCOPED_TRACE(face.name);
    const bool fits = face.name == "face";
    const std::vector<std::string> files(6, face.name + ".png");
    LogCapture log;
    GRPTEXTURE older;
    EXPECT_EQ(older.CreateCubeMap(files, 0), fits);
    QUORL::TEXTURE entity;
    entity.CreateFromFiles(files, 1);
    EXPECT_EQ(entity.GetImage()->GetBufferCount(), fits ? 6 : 0);
    int refused = 0;
    for (const LogLine& line : log.lines) {
      if (line.text.find("refused") == std::string::npos) continue;
      EXPECT_NE(line.text.find("A 2048 x 2049 picture refused before its decode: its texture of 100712448 bytes"),
                std::string::npos)
          << line.text;
      ++refused;
    }
    EXPECT_EQ(refused, fits ? 0 : 1 + 6) << "the older layer stops at its first face";
  }
}

// A texture made from a list of files keeps a copy of every file's frames
// and lets the decoded pictures go: the copies hold the charge the decodes
// made, so the budget counts what the sequence keeps (a 64 x 1000 grey PNG
// loads as 64,000 bytes of grey; an animated PNG, all its canvases),
// whichever keeps it, and has it back when the sequence goes.
TEST_F(TextureBound, AFileSequenceKeepsTheChargeForEveryFrameItHolds) {
  const PICTURE frame{"frame", BlackBitmap(64, 1000)};
  Write("", frame);
  const uint64_t frameBytes = 64 * 1000;
  QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
  const BUDGET::SCOPE budget(BUDGET::GAME_LOAD_BYTES);

  struct CASE {
    const char* name;
    int32_t kind;  // 0 a sequence, 1 a cube map
    size_t files;
  };
  for (const CASE& row : {CASE{"sequence", 0, 3}, CASE{"cube map", 1, 6}}) {
    SCOPED_TRACE(row.name);
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
    QUORL::TEXTURE texture;
    texture.SetName(row.name);
    ASSERT_TRUE(texture.CreateFromFiles(std::vector<std::string>(row.files, "frame.png"), row.kind));
    ASSERT_EQ(size_t(texture.GetImage()->GetBufferCount()), row.files);
    EXPECT_EQ(BUDGET::Charged(), row.files * frameBytes);
    Forget();  // the material library owns the sequence's image
    EXPECT_EQ(BUDGET::Charged(), 0u);
  }

  // An animated PNG's canvases come charged to its first: each copy in the
  // sequence carries its own, three frames a file.
  std::vector<pngfixture::Frame> canvases(3);
  for (uint8_t i = 0; i < 3; ++i) canvases[i].picture = pngfixture::Solid(64, 100, {i, 2, 3, 255});
  Write("", PICTURE{"animation", pngfixture::AnimatedPNG(64, 100, canvases)});
  {
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(graphics);
    QUORL::TEXTURE texture;
    texture.SetName("animations");
    ASSERT_TRUE(texture.CreateFromFiles(std::vector<std::string>(3, "animation.png"), 0));
    ASSERT_EQ(texture.GetImage()->GetBufferCount(), 9);
    EXPECT_EQ(texture.GetImage()->GetFrame(4)[0], 1);
    EXPECT_EQ(BUDGET::Charged(), 9u * 64 * 100 * 4);
    Forget();
    EXPECT_EQ(BUDGET::Charged(), 0u);
  }

  QUORL::IMAGE* sequence = QUORL::IMAGECACHE::GetInstance()->LoadSequence(
      {graphics + "/frame.png", graphics + "/frame.png", graphics + "/absent.png"});
  EXPECT_EQ(sequence->GetBufferCount(), 2);
  EXPECT_EQ(BUDGET::Charged(), 2 * frameBytes);
  delete sequence;
  EXPECT_EQ(BUDGET::Charged(), 0u);
}
