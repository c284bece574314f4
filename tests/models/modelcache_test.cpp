// QUORL::MODEL's cache: resolved names, clones of cached prototypes, the
// extension dispatch while no reader is built in, and ClearCache.
#include <gtest/gtest.h>

#include <string>

#include "IMAGE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "TEXTURE.h"

using QUORL::MATERIAL;
using QUORL::MODEL;
using QUORL::OBJECT;

namespace {

class ModelCache : public ::testing::Test {
 protected:
  void SetUp() override { MATERIAL::LIBRARY::Instance()->SetRoot("/tmp/quorlmodels"); }
  void TearDown() override {
    MODEL::ClearCache();
    MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
  }
  static bool Logged(const LogCapture& log, const std::string& text) {
    for (const LogLine& line : log.lines)
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ModelCache, NamesResolveBelowTheTextureRootUnlessAbsolute) {
  EXPECT_EQ(MODEL::ResolvePath("gloam/card.fbx"), "/tmp/quorlmodels/gloam/card.fbx");
  EXPECT_EQ(MODEL::ResolvePath("/abs/card.fbx"), "/abs/card.fbx");
}

TEST_F(ModelCache, GetHandsOutDistinctClonesOfTheCachedPrototype) {
  OBJECT* prototype = OBJECT::CreateBox(nullptr);
  prototype->name = "card";
  prototype->sourcePath = MODEL::ResolvePath("gloam/card.fbx");
  ASSERT_TRUE(MODEL::AddToCache(prototype));
  EXPECT_EQ(MODEL::FindInCache(prototype->sourcePath), prototype);

  OBJECT* first = MODEL::Get("gloam/card.fbx");
  OBJECT* second = MODEL::Get("gloam/card.fbx");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first, prototype);
  EXPECT_EQ(first->name, "card");
  EXPECT_TRUE(first->sourcePath.empty());
  EXPECT_EQ(first->GetEntities().size(), 1u);
  delete first;
  delete second;
  // Another case is another key.
  LogCapture quiet;
  EXPECT_EQ(MODEL::Get("gloam/CARD.FBX"), nullptr);
}

TEST_F(ModelCache, FilesWithoutAReaderLoadNothing) {
  const struct {
    const char* name;
    const char* log;
  } cases[] = {{"gloam/thing.obj", "Unknown format /tmp/quorlmodels/gloam/thing.obj"},
               {"gloam/noextension", "Unknown format /tmp/quorlmodels/gloam/noextension"},
               {"gloam.d/noextension", "Unknown format"},
               {"gloam/card.FBX", "No reader for /tmp/quorlmodels/gloam/card.FBX"},
               {"gloam/a.gltf", "No reader for"},
               {"gloam/a.glb", "No reader for"},
               {"gloam/a.quorl", "No reader for"}};
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(MODEL::Load(c.name, 0, 0), nullptr) << c.name;
    EXPECT_EQ(MODEL::Get(c.name), nullptr) << c.name;
    EXPECT_TRUE(Logged(log, c.log)) << c.name;
    EXPECT_EQ(MODEL::FindInCache(MODEL::ResolvePath(c.name)), nullptr) << c.name;
  }
}

TEST_F(ModelCache, ClearCacheDeletesEachPrototypeOnceAndEmptiesTheCache) {
  OBJECT* prototype = OBJECT::CreateBox(nullptr);
  ASSERT_TRUE(MODEL::AddToCache(prototype, "one"));
  ASSERT_TRUE(MODEL::AddToCache(prototype, "two"));  // the same prototype twice
  ASSERT_TRUE(MODEL::AddToCache(nullptr, "three"));  // ignored
  EXPECT_EQ(MODEL::FindInCache("three"), nullptr);
  EXPECT_TRUE(MODEL::ClearCache());  // the sanitizers catch a second delete
  EXPECT_EQ(MODEL::FindInCache("one"), nullptr);
  EXPECT_EQ(MODEL::FindInCache("two"), nullptr);
}

}  // namespace
