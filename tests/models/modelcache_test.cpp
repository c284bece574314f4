// QUORL::MODEL's cache: resolved names, clones of cached prototypes, the
// extension dispatch, the FBX loaders' refusals and ClearCache.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ENTITY.h"
#include "IMAGE.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "OBJECT.h"
#include "SHADER.h"
#include "TEXTURE.h"
#include "fbx_fixture.h"
#include "TempDirectory.h"

using QUORL::MATERIAL;
using QUORL::MODEL;
using QUORL::OBJECT;

namespace {

// Matches a substring in any captured line, whatever its source or level, so extra lines do not
// matter. Tests that pin the exact text, level or number of lines go through LogCapture::From
// instead.
bool Logged(const LogCapture& log, const std::string& text) {
  for (const LogLine& line : log.lines)
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

// The tests on this fixture write no files: prototypes are built in memory and put in the cache by
// hand. Names that are not cached have to fail at opening, so the folder set as root must not hold
// them.
class ModelCache : public ::testing::Test {
 protected:
  void SetUp() override { MATERIAL::LIBRARY::Instance()->SetRoot("/tmp/quorlmodels"); }
  // The cache, the material library and the image cache are reached through static calls and
  // outlive a test, so they are emptied here; otherwise a prototype added by one test would be
  // found by the next.
  void TearDown() override {
    MODEL::ClearCache();
    MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
  }
};

TEST_F(ModelCache, NamesResolveBelowTheTextureRootUnlessAbsolute) {
  EXPECT_EQ(MODEL::ResolvePath("gloam/card.fbx"), "/tmp/quorlmodels/gloam/card.fbx");
  EXPECT_EQ(MODEL::ResolvePath("/abs/card.fbx"), "/abs/card.fbx");
}

TEST_F(ModelCache, GetHandsOutDistinctClonesOfTheCachedPrototype) {
  OBJECT* prototype = OBJECT::CreateBox(nullptr);
  prototype->name = "card";
  // AddToCache without a key files the prototype under its sourcePath, so this must be the
  // resolved path that Get will look up. From then on the cache owns the prototype, and the test
  // deletes just the clones.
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
  // The path stays with the prototype as its cache key; a clone carries the name but no path.
  EXPECT_TRUE(first->sourcePath.empty());
  EXPECT_EQ(first->GetEntities().size(), 1u);
  delete first;
  delete second;
  // Another case is another key, and the missing file is looked for.
  LogCapture log;
  // The lookup misses because keys keep their case. The message about opening, rather than
  // "Unknown format", shows that the upper-case extension still reached the FBX loader.
  EXPECT_EQ(MODEL::Get("gloam/CARD.FBX"), nullptr);
  EXPECT_TRUE(Logged(log, "Unable to open file: /tmp/quorlmodels/gloam/CARD.FBX"));
}

TEST_F(ModelCache, GetPlacesTheCloneAndGetEntityClonesTheFirstEntity) {
  OBJECT* prototype = OBJECT::CreateBox(nullptr);
  prototype->sourcePath = MODEL::ResolvePath("gloam/box.fbx");
  ASSERT_TRUE(MODEL::AddToCache(prototype));
  OBJECT* placed = MODEL::Get("gloam/box.fbx", 1.0f, -2.0f, 3.5f);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->GetRootNode()->GetPosition().y, -2.0f);
  // The position goes to the clone's root node. Had it been set on the prototype, later clones of
  // the same file would start out displaced.
  EXPECT_EQ(prototype->GetRootNode()->GetPosition().y, 0.0f);
  delete placed;

  QUORL::ENTITY* entity = MODEL::GetEntity("gloam/box.fbx");
  ASSERT_NE(entity, nullptr);
  EXPECT_NE(entity, prototype->GetEntities()[0]);
  EXPECT_EQ(entity->GetMesh(), prototype->GetEntities()[0]->GetMesh()) << "meshes are shared";
  LogCapture quiet;
  EXPECT_EQ(MODEL::GetEntity("gloam/none.fbx"), nullptr);
}

TEST_F(ModelCache, FilesWithoutAReaderLoadNothing) {
  // The first three names fail at the extension dispatch, the last three have a reader and fail at
  // opening the file. In "gloam.d/noextension" the dot belongs to the folder, so the name still
  // counts as having no extension. The .quorl reader words its message without the colon.
  const struct {
    const char* name;
    const char* log;
  } cases[] = {{"gloam/thing.obj", "Unknown format /tmp/quorlmodels/gloam/thing.obj"},
               {"gloam/noextension", "Unknown format /tmp/quorlmodels/gloam/noextension"},
               {"gloam.d/noextension", "Unknown format"},
               {"gloam/a.gltf", "Unable to open file: /tmp/quorlmodels/gloam/a.gltf"},
               {"gloam/a.glb", "Unable to open file: /tmp/quorlmodels/gloam/a.glb"},
               {"gloam/a.quorl", "Unable to open file /tmp/quorlmodels/gloam/a.quorl"}};
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(MODEL::Load(c.name, 0, 0), nullptr) << c.name;
    EXPECT_EQ(MODEL::Get(c.name), nullptr) << c.name;
    EXPECT_TRUE(Logged(log, c.log)) << c.name;
    // A failed load must leave no entry, not even a null one, under the resolved path.
    EXPECT_EQ(MODEL::FindInCache(MODEL::ResolvePath(c.name)), nullptr) << c.name;
  }
}

TEST_F(ModelCache, ClearCacheDeletesEachPrototypeOnceAndEmptiesTheCache) {
  OBJECT* prototype = OBJECT::CreateBox(nullptr);
  // An explicit key takes the place of sourcePath, which is not set here.
  ASSERT_TRUE(MODEL::AddToCache(prototype, "one"));
  ASSERT_TRUE(MODEL::AddToCache(prototype, "two"));  // the same prototype twice
  // A null prototype still answers true, although no entry is made for it.
  ASSERT_TRUE(MODEL::AddToCache(nullptr, "three"));  // ignored
  EXPECT_EQ(MODEL::FindInCache("three"), nullptr);
  // Two keys, "one" and "two", hold the same pointer, so clearing has to delete by distinct
  // prototype and not by entry.
  EXPECT_TRUE(MODEL::ClearCache());  // the sanitizers catch a second delete
  EXPECT_EQ(MODEL::FindInCache("one"), nullptr);
  EXPECT_EQ(MODEL::FindInCache("two"), nullptr);
}

// Files on disk: a resource root of its own holding the generated card.
class ModelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("quorlmodels");
    card = FbxFiles::Text("card.fbx");
    // A fatal failure in SetUp skips the test body. With an empty card, the find and replace calls
    // on its text further down would throw.
    ASSERT_FALSE(card.empty());
    WriteText(root + "/gloam/justcard.fbx", card);
    MATERIAL::LIBRARY::Instance()->SetRoot(root);
  }
  void TearDown() override {
    MODEL::ClearCache();
    MATERIAL::LIBRARY::Destroy();
    QUORL::IMAGECACHE::DestroyInstance();
    QUORL::TEXTURE::SetRoot("");
    QUORL::SHADER::SetGraphicsRoot("");
    std::filesystem::remove_all(root);
  }
  // Builds the same string that MODEL uses as cache key for a relative name, so the result serves
  // both for file access and for FindInCache.
  std::string Path(const std::string& name) const { return root + "/" + name; }

  std::string root;
  std::string card;
};

TEST_F(ModelFiles, GetReadsAFileOnceAndHandsOutClones) {
  // The first Get misses the cache, reads the file, stores the result as prototype and returns a
  // clone of it. The name is the file name without its folder.
  OBJECT* first = MODEL::Get("gloam/justcard.fbx");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "justcard.fbx");
  EXPECT_TRUE(first->sourcePath.empty());
  EXPECT_EQ(first->GetPlayer().GetState(0), QUORL::ANIMATION::STATE_PLAYING) << "a fresh load plays clip 0";
  OBJECT* prototype = MODEL::FindInCache(Path("gloam/justcard.fbx"));
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(prototype->sourcePath, Path("gloam/justcard.fbx"));

  // Without the file the cached prototype still serves.
  std::filesystem::remove(Path("gloam/justcard.fbx"));
  OBJECT* second = MODEL::Get("gloam/justcard.fbx");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_NE(second, prototype);

  // Load reads again: now it fails, and the prototype stays.
  LogCapture log;
  // Load skips the cache lookup that let Get succeed just above, so the removed file matters here.
  EXPECT_EQ(MODEL::Load("gloam/justcard.fbx", 0, 0), nullptr);
  const std::vector<LogLine> lines = log.From("QUORL::MODEL::LoadFBX");
  // Fatal, because the next lines index into the vector.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(lines[0].text, "Unable to open file: " + Path("gloam/justcard.fbx"));
  // The entry is replaced after a successful read, so a failed one leaves the old prototype in
  // use.
  EXPECT_EQ(MODEL::FindInCache(Path("gloam/justcard.fbx")), prototype);
  delete first;
  delete second;
}

TEST_F(ModelFiles, LoadReplacesThePrototypeAndCapitalsAreAnotherKey) {
  OBJECT* clone = MODEL::Load("gloam/justcard.fbx", 0, 0);
  OBJECT* earlier = MODEL::FindInCache(Path("gloam/justcard.fbx"));
  OBJECT* again = MODEL::Load("gloam/justcard.fbx", 0, 0);
  ASSERT_NE(again, nullptr);
  OBJECT* later = MODEL::FindInCache(Path("gloam/justcard.fbx"));
  // Comparing the two pointers is sound because the replaced prototype is still alive: had it been
  // freed, the new one could have been given the same address.
  EXPECT_NE(later, earlier) << "every Load reads the file again";
  delete clone;  // the replaced prototype stays cached until ClearCache
  delete again;

  // This makes a second file beside the first and so relies on a file system that tells case
  // apart.
  WriteText(Path("gloam/JUSTCARD.FBX"), card);
  OBJECT* capitals = MODEL::Get("gloam/JUSTCARD.FBX");
  ASSERT_NE(capitals, nullptr) << "the extension is compared in lower case";
  EXPECT_NE(MODEL::FindInCache(Path("gloam/JUSTCARD.FBX")), later);
  EXPECT_EQ(MODEL::FindInCache(Path("gloam/justcard.fbx")), later);
  delete capitals;
}

// Failures are not remembered: the same name fails, then loads once the file exists, with no
// ClearCache between.
TEST_F(ModelFiles, AMissingFileIsLookedForAgainOnTheNextCall) {
  LogCapture log;
  EXPECT_EQ(MODEL::Get("gloam/later.fbx"), nullptr);
  EXPECT_TRUE(Logged(log, "Unable to open file: " + Path("gloam/later.fbx")));
  WriteText(Path("gloam/later.fbx"), card);
  OBJECT* object = MODEL::Get("gloam/later.fbx");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->name, "later.fbx");
  delete object;
}

TEST_F(ModelFiles, RefusedFilesLogOneLineAndCacheNothing) {
  // Both ids are spoiled, yet one line is expected, and it names "banana".
  std::string nonNumericId = card;
  nonNumericId.replace(nonNumericId.find("Model: 1000001"), 14, "Model: 10x0001");
  nonNumericId.replace(nonNumericId.find("Geometry: 1000002"), 17, "Geometry: banana");
  std::string badArray = card;
  // Replaces the nine characters "a: 0,1,-3"; the new last index, 99999999999, is beyond the
  // 2147483647 that a signed 32-bit integer holds.
  badArray.replace(badArray.find("a: 0,1,-3"), 9, "a: 0,1,99999999999");
  std::string noObjects = card.substr(0, card.find("Documents:"));
  // The binary header is built with an explicit length of 25, 20 characters of text and 5 bytes
  // after it, because a plain literal would end at its first zero byte. The cases with a newline
  // or a UTF-8 byte order mark before a good card show that the FBX header must start at the very
  // first byte.
  const struct {
    std::string bytes;
    const char* line;
  } cases[] = {
      {std::string("Kaydara FBX Binary  \0\x1a\0\x01\x02", 25),
       "The file bad.fbx is binary.Binary files are not supported."},
      {"", "The file bad.fbx does not seem to be a FBX"},
      {";", "The file bad.fbx does not seem to be a FBX"},
      {"; F", "The file bad.fbx does not seem to be a FBX"},
      {"FBX 7.4\n", "The file bad.fbx does not seem to be a FBX"},
      {"\n" + card, "The file bad.fbx does not seem to be a FBX"},
      {"\xef\xbb\xbf" + card, "The file bad.fbx does not seem to be a FBX"},
      {nonNumericId, "The file bad.fbx holds a malformed number: banana"},
      {noObjects, "The file bad.fbx has no Objects or Connections block"},
  };
  // Taken once before the loop, so an object left behind by one case would also fail the cases
  // after it.
  const int listed = OBJECT::GetListCount();
  for (const auto& c : cases) {
    // One file name serves all cases, which works because a refused file is not cached and the
    // next Get reads the new bytes.
    WriteText(Path("gloam/bad.fbx"), c.bytes);
    LogCapture log;
    EXPECT_EQ(MODEL::Get("gloam/bad.fbx"), nullptr) << c.line;
    const std::vector<LogLine> lines = log.From("QUORL::MODEL::LoadFBX");
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].text, c.line);
    EXPECT_EQ(MODEL::FindInCache(Path("gloam/bad.fbx")), nullptr);
    EXPECT_EQ(OBJECT::GetListCount(), listed) << "a refused file leaves no object behind";
  }
  // An index array out of 32-bit range only fails when the geometry is read.
  IndexedFbx file(badArray);
  file.reader.ParseGeometry(file.Block(1000002));
  // The bad number does not throw: the reader records the failure together with the offending
  // token, and the caller has to ask for it.
  EXPECT_TRUE(file.reader.GetConversion().failed);
  EXPECT_EQ(file.reader.GetConversion().token, "99999999999");
}

TEST_F(ModelFiles, AddMergesFbxFilesIntoAnExistingObject) {
  // This object never enters the cache, so the test deletes it itself. Add and AddFBX return the
  // object they were given on success and null on failure.
  OBJECT* object = OBJECT::Create();
  EXPECT_EQ(MODEL::Add(object, "gloam/justcard.fbx", -1, 2), object);
  EXPECT_EQ(MODEL::AddFBX(object, "gloam/justcard.fbx", 2, 5), object);
  EXPECT_TRUE(object->GetPlayer().GetStates().empty()) << "the player is not switched";

  LogCapture log;
  EXPECT_EQ(MODEL::AddFBX(object, "gloam/missing.fbx", 2, 0), nullptr);
  ASSERT_EQ(log.From("QUORL::MODEL::AddFBX").size(), 1u);
  // The message holds the name as it was passed, not the resolved path that LoadFBX reports.
  EXPECT_EQ(log.From("QUORL::MODEL::AddFBX")[0].text, "Unable to open file: gloam/missing.fbx");
  EXPECT_EQ(log.From("QUORL::MODEL::AddFBX")[0].level, 4);
  WriteText(Path("gloam/bad.fbx"), "FBX");
  EXPECT_EQ(MODEL::AddFBX(object, "gloam/bad.fbx", 2, 0), nullptr);
  // The capture is still the one from the missing file, so this refusal is its second AddFBX line.
  EXPECT_EQ(log.From("QUORL::MODEL::AddFBX")[1].text, "The file bad.fbx does not seem to be a FBX");
  EXPECT_EQ(MODEL::AddFBX(nullptr, "gloam/justcard.fbx", 3, 0), nullptr);

  // Add does not take glTF files, although Load has readers for them: both extensions end in
  // "Unknown format", like a name without one. A fresh capture per name keeps the count at one
  // line.
  for (const char* name : {"gloam/a.glb", "gloam/a.gltf", "gloam/noextension"}) {
    LogCapture other;
    EXPECT_EQ(MODEL::Add(object, name, 0, 2), nullptr) << name;
    const std::vector<LogLine> lines = other.From("QUORL::MODEL::Add");
    ASSERT_EQ(lines.size(), 1u) << name;
    EXPECT_EQ(lines[0].text, "Unknown format");
    EXPECT_EQ(lines[0].level, 1);
  }
  delete object;
}

// The result is the largest id plus one and gaps are not filled: with clips 0 and 3 it is 4, not
// 1. A player without a set and a set without clips both give 0.
TEST(ModelClips, TheNextFreeClipFollowsTheLargestId) {
  OBJECT object;
  EXPECT_EQ(MODEL::NextFreeClip(&object), 0) << "no set";
  QUORL::ANIMATION set;
  object.GetPlayer().SetAnimation(&set);
  EXPECT_EQ(MODEL::NextFreeClip(&object), 0) << "no clips";
  set.clips[0] = new QUORL::ANIMATION::CLIP();
  set.clips[3] = new QUORL::ANIMATION::CLIP();
  EXPECT_EQ(MODEL::NextFreeClip(&object), 4);
  // The set is declared after the object and is therefore destroyed first; detaching it keeps the
  // player from holding a pointer to a dead set while the object is destroyed.
  object.GetPlayer().SetAnimation(nullptr);
}

}  // namespace
