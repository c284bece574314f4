// QUORL::MATERIAL and its library without a GL context: slots, names,
// animation, finding and making materials and textures, Get, ownership and
// use from two threads.
#include <gtest/gtest.h>

#include <thread>

#include "ANIMATION.h"
#include "APPLICATION.h"
#include "LogCapture.h"
#include "texture_fixture.h"

using QUORL::ANIMATION;
using QUORL::IMAGE;
using QUORL::MATERIAL;
using QUORL::TEXTURE;

namespace {

// Checks a MATERIAL on its own and then the rules its library keeps: one object per name or
// description, no entry made by a mere search, and a failed load that is remembered. The root is
// declared before the library pointer and so exists first; tests write files into it and ask for
// them by the same relative name. Later tests turn to locking, with two threads asking for the
// same things and a log listener that uses the library in the middle of a decode. The last one
// tears the application down, after which the library has to be fetched again.
class EntityMaterial : public ::testing::Test {
 protected:
  TextureRootFixture root;
  MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
};

TEST_F(EntityMaterial, SlotNamesKeepTheirSpelling) {
  // The position is the slot number, and the words are compared exactly as they stand,
  // "occlussion" and "depht" included. Material files name slots with such words too: "normal" is
  // slot 1 here and in the lamp file below.
  const char* names[] = {"albedo",
                         "normal",
                         "metallic",
                         "roughness",
                         "displacement",
                         "emissive",
                         "opacity",
                         "ambient occlussion",
                         "light map",
                         "environment map",
                         "irradiance",
                         "prefilter",
                         "brdf",
                         "emissive factor",
                         "specular",
                         "specular color",
                         "specular factor",
                         "reflexion",
                         "reflectivity",
                         "buffer/morph",
                         "depht",
                         "select"};
  for (int slot = 0; slot < 22; slot++) EXPECT_EQ(MATERIAL::GetMapSlotName(slot), names[slot]) << slot;
  // 21 is the last slot, so 22 and -1 are the nearest numbers outside on either side; both give a
  // name instead of reading past the table.
  EXPECT_EQ(MATERIAL::GetMapSlotName(22), "unknown");
  EXPECT_EQ(MATERIAL::GetMapSlotName(-1), "unknown");
}

TEST_F(EntityMaterial, DefaultsAndAnimationOfTheBaseColour) {
  MATERIAL material;
  EXPECT_FLOAT_EQ(material.cutoff, 0.5f);
  EXPECT_FLOAT_EQ(material.factors[4], 1.0f);
  EXPECT_FLOAT_EQ(material.smallFactor, 0.05f);
  EXPECT_FALSE(material.blending);
  EXPECT_FALSE(material.doubleSided);

  ANIMATION::CHANNEL channel;
  channel.value[0] = 0.2f;
  channel.value[1] = 0.4f;
  channel.value[2] = 0.6f;
  channel.value[3] = 0.8f;
  // Not the colour property, so the channel's values are ignored and red stays 0.
  channel.property = 1;
  material.Animate(&channel);
  EXPECT_FLOAT_EQ(material.baseColour.r, 0);
  channel.property = ANIMATION::PROPERTY_MATERIALCOLOR;
  material.Animate(&channel);
  // A null channel is accepted and changes nothing: the colour checked below is still the one from
  // the call before.
  material.Animate(nullptr);
  EXPECT_FLOAT_EQ(material.baseColour.r, 0.2f);
  EXPECT_FLOAT_EQ(material.baseColour.g, 0.4f);
  EXPECT_FLOAT_EQ(material.baseColour.b, 0.6f);
  // Alpha reads 1 and not the channel's 0.8: the animation passes on red, green and blue only.
  EXPECT_FLOAT_EQ(material.baseColour.a, 1.0f);
}

TEST_F(EntityMaterial, SlotsFillByCountAndFramesReachEveryTexture) {
  MATERIAL material;
  // These live on the stack, so the material may refer to them but must not delete them.
  TEXTURE a, b;
  material.AddTexture(&a);
  material.SetTexture(5, &b);
  // The number of held slots is the next index, not the first gap or the one after the highest.
  // With 0 and 5 held that is 2, not 1 or 6.
  material.AddTexture("rgba(1,1,1,1)");  // two slots held: slot 2
  EXPECT_TRUE(material.HasTexture(2));
  EXPECT_EQ(material.GetTexture(2)->GetName(), "rgba(1,1,1,1)");
  EXPECT_EQ(material.GetTexture(0), &a);
  EXPECT_EQ(material.GetTexture(3), nullptr);
  material.SetTexture(0, nullptr);  // an empty slot is skipped, not dereferenced
  material.SetFrame(3.5f);
  EXPECT_FLOAT_EQ(b.GetFrame(), 3.5f);
  EXPECT_FLOAT_EQ(material.GetTexture(2)->GetFrame(), 3.5f);
}

TEST_F(EntityMaterial, CreateFindsOrMakesAndFindLeavesNoEntry) {
  EXPECT_EQ(library->Find("wood"), nullptr);
  EXPECT_EQ(library->FindTexture("wood.png"), nullptr);
  EXPECT_EQ(library->FindImage("wood.png"), nullptr);
  // The three searches above found nothing and must not have left empty entries behind, which
  // would show in these counts.
  EXPECT_EQ(library->GetMaterialCount(), 0u);
  EXPECT_EQ(library->GetTextureCount(), 0u);
  MATERIAL* wood = library->Create("wood");
  EXPECT_EQ(wood->GetName(), "wood");
  // Asking again for a known name gives the same object, so a caller may use Create without
  // searching first.
  EXPECT_EQ(library->Create("wood"), wood);
  EXPECT_EQ(library->Find("wood"), wood);

  // A material registered over another: both stay the library's (the
  // sanitizer's leak check sees the first one deleted at Destroy).
  MATERIAL* replacement = new MATERIAL;
  replacement->SetName("wood");
  library->Register(replacement);
  EXPECT_EQ(library->Find("wood"), replacement);
}

TEST_F(EntityMaterial, TexturesAreSharedByDescriptionAndFailuresAreNotRetried) {
  root.WriteSolidPNG("cards/back.png", 4, 4, 4);
  TEXTURE* back = library->GetTexture("cards/back.png");
  ASSERT_NE(back->GetImage(), nullptr);
  EXPECT_EQ(library->GetTexture("cards/back.png"), back);
  EXPECT_EQ(library->FindTexture("cards/back.png"), back);

  LogCapture log;
  // The closing bracket is missing, so the description cannot be read. The caller still gets a
  // texture, without an image, and it is entered under this text: the second request finds it and
  // logs nothing more.
  TEXTURE* broken = library->GetTexture("sprite(cards/back.png,2");
  EXPECT_EQ(broken->GetImage(), nullptr);
  EXPECT_EQ(library->GetTexture("sprite(cards/back.png,2"), broken);
  EXPECT_EQ(log.From("QUORL::TEXTURE::Create").size(), 1u);

  // Makes an entry by name alone and tries no load, so the image is null until someone attaches
  // one.
  TEXTURE* added = library->GetOrAddTexture("font atlas");
  EXPECT_EQ(added->GetName(), "font atlas");
  EXPECT_EQ(added->GetImage(), nullptr);
  EXPECT_EQ(library->GetOrAddTexture("font atlas"), added);

  const std::vector<std::string> none;
  // Even with no data the texture is entered under its name. The file request below finds that
  // entry first and never gets to its own list.
  TEXTURE* embedded = library->GetTextureFromBase64("model/skin.png", none);
  EXPECT_EQ(library->GetTextureFromFile("model/skin.png", {"ignored"}), embedded);
}

TEST_F(EntityMaterial, GetGivesANewMaterialItsNameAsTheAlbedoOnce) {
  root.WriteSolidPNG("gloam/backcard.png", 4, 4, 3);
  MATERIAL* back = library->Get("gloam/backcard.png");
  ASSERT_EQ(back->GetTextures().size(), 1u);
  ASSERT_NE(back->GetTexture(0), nullptr);
  EXPECT_EQ(back->GetTexture(0)->GetName(), "gloam/backcard.png");
  EXPECT_EQ(back->GetTexture(0)->GetImage()->GetWidth(), 4);
  EXPECT_EQ(library->Get("gloam/backcard.png"), back);
  EXPECT_EQ(back->GetTextures().size(), 1u);  // not into slot 1 as well

  // A material file under the texture root is read, and keeps only what it says.
  root.WriteText("lamp", R"j({"name":"lamp","normal":"gloam/backcard.png"})j");
  // A file of this name exists, so its contents decide: "normal" fills slot 1, and slot 0 stays
  // empty because the name is not taken as the albedo as well.
  MATERIAL* lamp = library->Get("lamp");
  EXPECT_EQ(lamp->GetName(), "lamp");
  EXPECT_FALSE(lamp->HasTexture(0));
  EXPECT_TRUE(lamp->HasTexture(1));
}

TEST_F(EntityMaterial, CreateFromTexturesAndFilesFillTheirSlots) {
  root.WriteSolidPNG("a.png", 2, 2, 3);
  root.WriteSolidPNG("b.png", 2, 2, 1);
  // The number in each pair is the slot, so the material may have gaps: here only 3 and 7 are
  // filled.
  MATERIAL* pair = library->CreateFromTextures("pair", {{3, "a.png"}, {7, "rgba(0,0,1,1)"}});
  EXPECT_EQ(pair->GetTexture(3), library->FindTexture("a.png"));
  // A colour description becomes a real picture, 512 pixels wide, so code that asks for its size
  // needs no special case.
  EXPECT_EQ(pair->GetTexture(7)->GetImage()->GetWidth(), 512);

  // Here the place in the list is the slot: a.png goes to 0 and b.png to 1.
  MATERIAL* files = library->CreateFromFiles("files", {"a.png", "b.png"});
  ASSERT_EQ(files->GetTextures().size(), 2u);
  EXPECT_EQ(files->GetTexture(1)->GetImage()->GetChannels(), 1);
  // Entered under the image's path, apart from the description's texture.
  EXPECT_EQ(library->FindTexture(root.folder + "/b.png"), files->GetTexture(1));

  root.WriteSolidPNG("sky/face.png", 2, 2, 3);
  // The same file six times still makes six faces; repeats are not folded into one buffer.
  MATERIAL* cube = library->CreateCubeMapMaterial(
      "sky", {"sky/face.png", "sky/face.png", "sky/face.png", "sky/face.png", "sky/face.png", "sky/face.png"});
  TEXTURE* faces = cube->GetTexture(0);
  ASSERT_NE(faces, nullptr);
  EXPECT_EQ(faces->GetFrameCount(), 1);
  EXPECT_EQ(faces->GetImage()->GetBufferCount(), 6);
  EXPECT_EQ(faces->GetTarget(), 0x8513u);  // GL_TEXTURE_CUBE_MAP
}

TEST_F(EntityMaterial, GetImageCachesAndAnswersNullForNoImage) {
  root.WriteSolidPNG("env.png", 2, 2, 3);
  IMAGE* image = library->GetImage("env.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetName(), "env.png");
  EXPECT_EQ(library->GetImage("env.png"), image);
  // The answer is null rather than an empty image, so callers have to check it.
  EXPECT_EQ(library->GetImage("noextension"), nullptr);
}

TEST_F(EntityMaterial, TwoThreadsMakingTheSameThingsGetTheSameObjects) {
  root.WriteSolidPNG("shared.png", 4, 4, 4);
  // Each thread appends only to the vector at its own index, so the test needs no lock. They are
  // compared after the join.
  std::vector<MATERIAL*> seen[2];
  std::vector<TEXTURE*> textures[2];
  auto work = [&](int who) {
    for (int i = 0; i < 200; i++) {
      const std::string name = "m" + std::to_string(i % 20);
      seen[who].push_back(library->Create(name));
      textures[who].push_back(library->GetTexture(i % 2 ? "shared.png" : "rgba(0,1,0,1)"));
      // Both threads may find this material new at the same moment. Making it and giving it its
      // albedo must count as one step, or the picture would be added twice.
      library->Get("shared.png");
    }
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(textures[0], textures[1]);
  // i % 20 gives the 20 names m0 to m19, and Get adds "shared.png" as the 21st.
  EXPECT_EQ(library->GetMaterialCount(), 21u);
  // A second albedo from the other thread would have gone into slot 1 and made this 2.
  EXPECT_EQ(library->Find("shared.png")->GetTextures().size(), 1u);
}

// While a picture decodes, another thread (the main thread drawing the
// intro) uses the library. The probe runs inside the decode, on the decoding
// thread, where the reader logs a picture it cannot read: it has another
// thread use the library and waits for it, which could never end if the
// decode held the library's lock.
class UseLibraryWhileDecoding : public LogCapture {
 public:
  void Print(int level, const char* source, const char* text) override {
    // The line is recorded first, so the probe can still be asked for its log like any other
    // capture.
    LogCapture::Print(level, source, text);
    // Only the PNG reader's line starts a probe. Lines from elsewhere, such as the helper thread's
    // own searches, must not start another.
    if (std::string(source) != "QUORL::IMAGEPNG::Load") return;
    std::thread other([] {
      MATERIAL::LIBRARY* library = MATERIAL::LIBRARY::Instance();
      library->Find("intro");
      library->FindTexture("intro.png");
    });
    other.join();
    // Counted after the join, so the number tells how many probes came back.
    ++probes;
  }
  int probes = 0;
};

TEST_F(EntityMaterial, PicturesDecodeWithoutTheLibrarysLock) {
  // Six separate files, because a picture that failed once is remembered and would not be decoded
  // again for the next call.
  for (int i = 1; i <= 6; i++) root.WriteText("broken" + std::to_string(i) + ".png", "no picture");
  // The sixth picture is reached through a material file, so reading its slots is covered as well.
  root.WriteText("broken.json", "{\"albedo\": \"broken6.png\"}");
  UseLibraryWhileDecoding probe;
  library->GetTexture("broken1.png");
  library->Get("broken2.png");
  library->CreateFromTextures("slots", {{0, "broken3.png"}});
  library->CreateFromFiles("files", {"broken4.png"});
  library->GetImage("broken5.png");
  library->Get("broken.json");
  // One decode for each of the six ways in. A lock held during a decode would show as a test that
  // hangs; a count below 6 means that a call never reached the reader.
  EXPECT_EQ(probe.probes, 6);
}

TEST_F(EntityMaterial, ApplicationTeardownEmptiesTheLibraryBeforeTheImages) {
  root.WriteSolidPNG("kept.png", 2, 2, 4);
  library->Create("kept")->AddTexture("kept.png");
  // Two descriptions of one file, so several textures depend on the image cache when the teardown
  // comes. Textures refer to images and therefore have to go first.
  library->GetTexture("sprite(kept.png,2,2)");
  library->GetTexture("sprite(kept.png,2,2,1)");  // the cache lets go of the first sheet
  QUORL::APPLICATION::DestroyAll();
  // The pointer from before the teardown is not used again; Instance gives the library that is
  // valid now.
  library = MATERIAL::LIBRARY::Instance();
  EXPECT_EQ(library->Find("kept"), nullptr);
  EXPECT_EQ(library->GetTextureCount(), 0u);
  EXPECT_EQ(QUORL::IMAGECACHE::GetInstance()->GetCount(), 0u);
}

}  // namespace
