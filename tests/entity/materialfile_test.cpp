// Material JSON objects, material files, texture folders and layered files
// through the material library; then mutated objects and descriptions
// under the sanitizers.
#include <gtest/gtest.h>

#include <random>

#include "LogCapture.h"
#include "texture_fixture.h"

using QUORL::IMAGECACHE;
using QUORL::MATERIAL;
using QUORL::TEXTURE;

namespace {

// Drives one shared MATERIAL::LIBRARY with texts, files and folders, then checks the returned
// material's slots, numbers and log lines. The library finds materials by name, so a second text
// with the same name updates the first material, and the table tests reuse one name for that
// reason. Slots are checked by comparing pointers with what FindTexture returns for the same
// description. The root member is constructed before the library pointer is fetched, and picture
// names in the texts are relative to it. The mutation test destroys the library midway and has to
// refresh the member pointer.
class EntityMaterialFile : public ::testing::Test {
 protected:
  TextureRootFixture root;
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
};

TEST_F(EntityMaterialFile, AnObjectNamesTexturesAndNumbers) {
  root.WriteSolidPNG("gloam/GreenWood.png", 4, 2, 3);
  // "dissolve" is a quoted number on purpose: it is still read as 0.25 and lands in factors[4].
  const std::string text = R"j({"name":"wood","albedo":"gloam/GreenWood.png","cutoff":0.3,"dissolve":"0.25"})j";
  MATERIAL* wood = library->CreateFromJSON(text);
  EXPECT_EQ(wood->GetName(), "wood");
  EXPECT_EQ(library->Find("wood"), wood);
  ASSERT_TRUE(wood->HasTexture(0));
  EXPECT_EQ(wood->GetTexture(0), library->FindTexture("gloam/GreenWood.png"));
  EXPECT_EQ(wood->GetTexture(0)->GetImage()->GetWidth(), 4);
  EXPECT_FLOAT_EQ(wood->cutoff, 0.3f);
  EXPECT_FLOAT_EQ(wood->factors[4], 0.25f);
  EXPECT_FALSE(wood->blending);
  // Reading the same text twice finds the material by its name and returns the same object, not a
  // second one.
  EXPECT_EQ(library->CreateFromJSON(text), wood);

  // Read again with other keys: updated in place, the rest kept.
  library->CreateFromJSON(R"j({"name":"wood","normal":"rgba(0.5,0.5,1,1)","ambientocclusion":"x.png"})j");
  EXPECT_TRUE(wood->HasTexture(0));
  EXPECT_TRUE(wood->HasTexture(1));
  // No x.png was written, yet slot 7 is filled: a slot records the named texture whether or not
  // its picture exists.
  EXPECT_TRUE(wood->HasTexture(7));
  EXPECT_FLOAT_EQ(wood->cutoff, 0.3f);
}

// Each slot has its own blue value, slot 3 having 0.3 for example, so two swapped slots cannot
// pass. "diffuse" stands before "albedo" in the text, so a reader that let the last key win would
// put white in slot 0.
TEST_F(EntityMaterialFile, EveryTextureKeyFillsItsSlotAndDiffuseBeatsAlbedo) {
  MATERIAL* all = library->CreateFromJSON(
      R"j({"name":"all","diffuse":"rgba(0,0,0,1)","albedo":"rgba(1,1,1,1)","normal":"rgba(0,0,0.1,1)",)j"
      R"j("metallic":"rgba(0,0,0.2,1)","roughness":"rgba(0,0,0.3,1)","displacement":"rgba(0,0,0.4,1)",)j"
      R"j("emissive":"rgba(0,0,0.5,1)","opacity":"rgba(0,0,0.6,1)","ambientocclusion":"rgba(0,0,0.7,1)",)j"
      R"j("Albedo":"rgba(1,0,0,1)","specular":"rgba(1,0,0,1)"})j");
  const std::map<int32_t, std::string> expected = {
      {0, "rgba(0,0,0,1)"},   {1, "rgba(0,0,0.1,1)"}, {2, "rgba(0,0,0.2,1)"}, {3, "rgba(0,0,0.3,1)"},
      {4, "rgba(0,0,0.4,1)"}, {5, "rgba(0,0,0.5,1)"}, {6, "rgba(0,0,0.6,1)"}, {7, "rgba(0,0,0.7,1)"}};
  // The count catches the capitalised "Albedo" and the unknown "specular": either one creating a
  // slot of its own would make nine.
  ASSERT_EQ(all->GetTextures().size(), expected.size());
  for (const auto& [slot, description] : expected)
    EXPECT_EQ(all->GetTexture(slot), library->FindTexture(description)) << slot;
}

// This is not the usual truth test: the number 0 and null both switch blending on, and only the
// four spellings in the first rows switch it off.
TEST_F(EntityMaterialFile, BlendingIsOnUnlessEmptyNoOrFalse) {
  const std::pair<const char*, bool> cases[] = {{"\"no\"", false},    {"false", false}, {"\"\"", false},
                                                {"\"false\"", false}, {"true", true},   {"\"yes\"", true},
                                                {"0", true},          {"null", true}};
  for (const auto& [value, on] : cases) {
    MATERIAL* material = library->CreateFromJSON(std::string("{\"name\":\"b\",\"blending\":") + value + "}");
    EXPECT_EQ(material->blending, on) << value;
  }
}

// A text that starts with anything else is stored as 0 and does not leave the old value. The ".5"
// row shows it against the default cutoff of 0.5, and "half" against the 0.4 from the row before.
TEST_F(EntityMaterialFile, NumbersStartWithADigitOrMinus) {
  const std::pair<const char*, float> cases[] = {{".5", 0},         {"+1", 0},       {"-0.25", -0.25f}, {"0.75", 0.75f},
                                                 {"\"0.4\"", 0.4f}, {"\"half\"", 0}, {"2e-1", 0.2f}};
  for (const auto& [value, number] : cases) {
    MATERIAL* material = library->CreateFromJSON(std::string("{\"name\":\"n\",\"cutoff\":") + value + "}");
    EXPECT_FLOAT_EQ(material->cutoff, number) << value;
  }
}

// Without a usable name the whole text becomes the name, so reading the same nameless text again
// finds the same material. An empty "name" counts as none.
TEST_F(EntityMaterialFile, NamelessAndBrokenTextsNameTheMaterialWithTheText) {
  const std::string nameless = R"j({"cutoff":0.1})j";
  MATERIAL* first = library->CreateFromJSON(nameless);
  EXPECT_EQ(first->GetName(), nameless);
  EXPECT_EQ(library->CreateFromJSON(nameless), first);
  EXPECT_EQ(library->CreateFromJSON(R"j({"name":"","cutoff":0.1})j")->GetName(), R"j({"name":"","cutoff":0.1})j");

  // Not JSON at all: the reader's error node has none of the keys.
  const std::string garbage = "]]] not json {";
  MATERIAL* odd = library->CreateFromJSON(garbage);
  EXPECT_EQ(odd->GetName(), garbage);
  EXPECT_FLOAT_EQ(odd->cutoff, 0.5f);
  EXPECT_TRUE(odd->GetTextures().empty());

  LogCapture log;
  MATERIAL* missing = library->LoadFile("nothing/here.quorlmaterial");
  EXPECT_EQ(missing->GetName(), "");
  // An unreadable file gives an empty text, and so an empty name. Every such file therefore shares
  // one material with default values, and LoadFile does not return null.
  EXPECT_EQ(library->LoadFile("other.quorlmaterial"), missing);
  EXPECT_FLOAT_EQ(missing->cutoff, 0.5f);
  int openingErrors = 0;
  // rfind with position 0 tests for a prefix, and the comparison adds 1 for each line that starts
  // with it.
  for (const LogLine& line : log.lines) openingErrors += line.text.rfind("Error opening file: ", 0) == 0;
  EXPECT_EQ(openingErrors, 2);
}

TEST_F(EntityMaterialFile, LoadFileReadsUnderTheTextureRoot) {
  root.WriteText("mats/stone.quorlmaterial", R"j({"name":"stone","blending":true,"cutoff":0.9})j");
  MATERIAL* stone = library->LoadFile("mats/stone.quorlmaterial");
  EXPECT_EQ(stone->GetName(), "stone");
  EXPECT_TRUE(stone->blending);
  EXPECT_FLOAT_EQ(stone->cutoff, 0.9f);
}

TEST_F(EntityMaterialFile, FoldersFillSlotsBySuffixOrTakeTheSevenFixedNames) {
  root.WriteSolidPNG("wood/wood_albedo.png", 2, 2, 3);
  root.WriteSolidPNG("wood/wood_normal.png", 2, 2, 3);
  // The suffix "_notes" belongs to no slot, so this picture is ignored and the folder yields two
  // textures, not three.
  root.WriteSolidPNG("wood/readme_notes.png", 2, 2, 3);
  MATERIAL* wood = library->CreateFromFolder("wood");
  EXPECT_EQ(wood->GetName(), "wood");
  ASSERT_EQ(wood->GetTextures().size(), 2u);
  EXPECT_EQ(wood->GetTexture(0)->GetName(), "wood/wood_albedo.png");
  EXPECT_EQ(wood->GetTexture(1)->GetName(), "wood/wood_normal.png");
  EXPECT_EQ(wood->GetTexture(0)->GetImage()->GetWidth(), 2);

  // No picture here has a known suffix, so the fixed names are taken although none of those files
  // exist. Slot 6 has no fixed name, and slot 7 comes from "ao".
  root.WriteSolidPNG("bare/something.png", 2, 2, 3);
  MATERIAL* bare = library->CreateFromFolder("bare");
  const std::map<int32_t, std::string> fixed = {
      {0, "bare/albedo.png"}, {1, "bare/normal.png"},       {2, "bare/metallic.png"}, {3, "bare/roughness.png"},
      {7, "bare/ao.png"},     {4, "bare/displacement.png"}, {5, "bare/emissive.png"}};
  ASSERT_EQ(bare->GetTextures().size(), fixed.size());
  for (const auto& [slot, description] : fixed)
    EXPECT_EQ(bare->GetTexture(slot), library->FindTexture(description)) << slot;
  // A folder that does not exist behaves like one without a match and still gets the seven names.
  EXPECT_EQ(library->CreateFromFolder("absent")->GetTextures().size(), 7u);
}

TEST_F(EntityMaterialFile, LayeredFilesNameSevenSlots) {
  root.WriteText("layered.json", R"j({"name":"layers","layers":{"albedo":"rgba(1,0,0,1)","ao":"rgba(0,1,0,1)"}})j");
  // CreateLayered is given the full path, unlike LoadFile, which adds the texture root itself.
  MATERIAL* layered = library->CreateLayered(root.folder + "/layered.json");
  ASSERT_NE(layered, nullptr);
  EXPECT_EQ(layered->GetName(), "layers");
  // Only two layers are named; the other five slots get a texture made from an empty description,
  // which has no image.
  EXPECT_EQ(layered->GetTextures().size(), 7u);
  EXPECT_EQ(layered->GetTexture(7), library->FindTexture("rgba(0,1,0,1)"));
  EXPECT_EQ(layered->GetTexture(1)->GetImage(), nullptr);  // the empty description
  LogCapture log;
  // A missing layered file returns null, where LoadFile returns a default material.
  EXPECT_EQ(library->CreateLayered(root.folder + "/absent.json"), nullptr);
}

// A material file's pictures and a layered file's layers are names read
// from a file: one climbing out of the texture root or naming an absolute
// path leaves its slot without the picture, with a line naming the file.
TEST_F(EntityMaterialFile, PicturesOutsideTheRootAreRefusedWithALine) {
  root.WriteSolidPNG("inside.png", 2, 2, 3);
  root.WriteText(
      "mats/outward.quorlmaterial",
      R"j({"name":"outward","albedo":"../../elsewhere.png","normal":"/etc/hosts","emissive":"inside.png"})j");
  root.WriteText("outward.json", R"j({"name":"outlayers","layers":{"albedo":"sprite(../x.png,2,2)"}})j");
  LogCapture log;
  MATERIAL* outward = library->LoadFile("mats/outward.quorlmaterial");
  // In a material file a refused picture leaves the slot without a texture. In the layered file
  // below the texture object exists and only its image is null.
  EXPECT_EQ(outward->GetTexture(0), nullptr);
  EXPECT_EQ(outward->GetTexture(1), nullptr);
  // Slot 5 shows that refusing two entries does not stop the remaining keys from being read.
  ASSERT_NE(outward->GetTexture(5), nullptr);
  EXPECT_EQ(outward->GetTexture(5)->GetImage()->GetWidth(), 2);
  MATERIAL* layered = library->CreateLayered(root.folder + "/outward.json");
  ASSERT_NE(layered, nullptr);
  EXPECT_EQ(layered->GetTexture(0)->GetImage(), nullptr);
  const std::string file = TEXTURE::GetRoot() + "mats/outward.quorlmaterial";
  EXPECT_EQ(log.TextsFrom("QUORL::MATERIAL::LIBRARY::CreateFromJSON"),
            (std::vector<std::string>{file + ": \"../../elsewhere.png\" refused: a \"..\" step",
                                      file + ": \"/etc/hosts\" refused: an absolute name"}));
  // The message quotes the picture name taken out of the sprite description, not the whole
  // description.
  EXPECT_EQ(log.TextsFrom("QUORL::MATERIAL::LIBRARY::CreateLayered"),
            std::vector<std::string>{root.folder + "/outward.json: \"../x.png\" refused: a \"..\" step"});
}

// Mutated material objects and texture descriptions: whatever the bytes,
// nothing crashes, leaks or reads outside its memory. The library and the
// cache are emptied now and then, as solid-colour images are large.
TEST_F(EntityMaterialFile, MutatedObjectsAndDescriptionsAreSafe) {
  root.WriteSolidPNG("a.png", 4, 4, 4);
  root.WriteSolidPNG("g/b.png", 3, 5, 1);
  // Colours make 1 MB images each: their texts come up one time in 32.
  const std::vector<std::string> objects = {
      R"j({"name":"m","albedo":"a.png","normal":"sprite(g/b.png,2,3,1,1,0,1)","cutoff":0.25,"blending":"no"})j",
      R"j({"diffuse":"g/b.png","dissolve":-1,"opacity":"sprite(a.png,4,4,1,1,1,1)","emissive":"sprite(a.png)"})j",
      R"j({"name":"n","metallic":"rgba(0.1,0.2,0.3,0.4)","ambientocclusion":"rgba(1,1)"})j"};
  const std::vector<std::string> descriptions = {"sprite(a.png,2,2,1,1,1,1)", "g/b.png",
                                                 "sprite(g/b.png,-3,99999999999,-7,2147483647,8,-9)",
                                                 "rgba(0.5,0.25,1,0)"};
  // One draw in 32 takes the last text, and the others share the rest by draw / 32. With three
  // texts, 64 gives the last one and 33 gives 33 / 32 % 2 = 1, the second. A list needs at least
  // two texts, or the modulo divides by zero.
  auto pick = [](const std::vector<std::string>& texts, uint32_t draw) {
    return draw % 32 == 0 ? texts.back() : texts[(draw / 32) % (texts.size() - 1)];
  };
  const std::string alphabet = "{}[]\":,.()-+0123456789 abnprgsite\\/";
  // The fixed seed makes every run try the same mutations, so a failure can be repeated.
  std::mt19937 random(20261214);
  auto mutate = [&](std::string text) {
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; e++) {
      // Earlier edits may have emptied the text. Then the position is 0 and only insertion does
      // anything, as the guards below skip replacing and erasing.
      const size_t at = text.empty() ? 0 : random() % text.size();
      // Three draws in four take a character from the alphabet; the fourth takes any byte value,
      // zero and non-ASCII included.
      const char c = random() % 4 ? alphabet[random() % alphabet.size()] : char(random() % 256);
      switch (random() % 3) {
        case 0:
          if (!text.empty()) text[at] = c;
          break;
        case 1: text.insert(text.begin() + std::ptrdiff_t(at), c); break;
        default:
          // erase stops at the end of the text, so asking for three characters at the last
          // position removes one.
          if (!text.empty()) text.erase(at, 1 + random() % 3);
          break;
      }
    }
    return text;
  };
  LogCapture quiet;
  for (int i = 0; i < 5000; i++) {
    MATERIAL* material = library->CreateFromJSON(mutate(pick(objects, random())));
    ASSERT_NE(material, nullptr);
    for (const auto& [slot, texture] : material->GetTextures()) ASSERT_NE(texture, nullptr) << slot;
    TEXTURE texture;
    texture.Create(mutate(pick(descriptions, random())));
    GRPMATRIX cell;
    texture.SetFrame(float(random() % 50));
    texture.GetCell(cell);
    // True at rounds 199, 399 and so on up to 4999. Destroying the library invalidates the member
    // pointer, so it is fetched again, and the new library must be given the texture root before
    // the next round reads a picture.
    if (i % 200 == 199) {
      MATERIAL::LIBRARY::Destroy();
      IMAGECACHE::DestroyInstance();
      library = MATERIAL::LIBRARY::Instance();
      library->SetRoot(root.folder);
    }
  }
}

}  // namespace
