// The resource-folder registry and the shared path helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "temp_folder.h"

TEST(ResourceFolders, SetBaseRegistersTheFourFolders) {
  RESOURCEFOLDERS::Destroy();
  RESOURCEFOLDERS* folders = RESOURCEFOLDERS::Instance();
  EXPECT_EQ(folders->GetFolder("graphics"), "") << "nothing before SetBase";
  folders->SetBase("C:\\x");
  EXPECT_EQ(folders->GetBase(), "C:\\x") << "the base stays as set";
  EXPECT_EQ(folders->GetFolder("video"), "C:/x/video/");
  EXPECT_EQ(folders->GetFolder("graphics"), "C:/x/graphics/");
  EXPECT_EQ(folders->GetFolder("never"), "");
  folders->AddFolder("never");
  EXPECT_EQ(folders->GetFolder("never"), "C:/x/never/");
  RESOURCEFOLDERS::Destroy();
  EXPECT_EQ(RESOURCEFOLDERS::Instance()->GetFolder("video"), "") << "a new registry after Destroy";
  RESOURCEFOLDERS::Instance()->AddFolder("fonts");
  EXPECT_EQ(RESOURCEFOLDERS::Instance()->GetFolder("fonts"), "fonts/") << "without a base";
  RESOURCEFOLDERS::Destroy();
}

TEST(ResourceFolders, PathHelperTables) {
  struct Case {
    const char* path;
    const char* extension;
  };
  for (Case c :
       {Case{"Textures/Wood.PNG", "png"}, Case{"archive.tar.gz", "gz"}, Case{".hidden", ""}, Case{"dir/.hidden", ""},
        Case{"dir\\.hidden", ""}, Case{"dir.old/file", ""}, Case{"name.", ""}, Case{"", ""}, Case{"noext", ""}}) {
    EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(PathExtension(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(PathExtension(u"movie.MP4"), "mp4");
  EXPECT_EQ(RESOURCEFOLDERS::PathExtension("a/b.JPG"), "jpg");

  EXPECT_EQ(PathDirectory("a\\b\\c.png"), "a/b");
  EXPECT_EQ(PathDirectory("c.png"), "c.png");
  EXPECT_EQ(PathFileName("a/b\\c.png"), "b\\c.png");
  EXPECT_EQ(PathFileName("a\\c.png"), "c.png");
  EXPECT_EQ(PathFileName("c.png"), "c.png");

  std::string text = "AbC\xC3\x89z";
  ToLowerInPlace(text);
  EXPECT_EQ(text, "abc\xC3\x89z") << "only ASCII capitals change";
}

// ---- names read from files ---------------------------------------------------------

// The rule every reader applies to a name a file holds, over a root with
// links that stay inside and links that lead out, found as spelled or, as
// the file layer finds what it reads, ignoring case.
TEST(ResourceFolders, NamesReadFromFilesStayBelowTheRoot) {
  TempFolder folder;
  const std::string root = folder / "graphics/";
  folder.Write("graphics/models/ship.gltf", "{}");
  folder.Write("graphics/textures/hull.png", "x");
  folder.Write("outside/secret.png", "x");
  std::filesystem::create_symlink(folder / "outside/secret.png", root + "models/Hull.png");
  std::filesystem::create_directory_symlink(folder / "outside", root + "models/out");
  std::filesystem::create_directory_symlink(root + "textures", root + "models/textures");
  std::filesystem::create_symlink(folder / "outside/gone.png", root + "models/dangling.png");
  struct CASE {
    std::string folder;  // the name is joined to this (the root when empty)
    std::string name;
    const char* fault;  // "" for accepted
  };
  const std::string models = root + "models/";
  const std::vector<CASE> cases = {
      {"", "models/ship.gltf", ""},
      {"", "models/not-yet.gltf", ""},    // nothing to reach
      {"", "models/dangling.png", ""},    // a dangling link reaches nothing
      {models, "textures/hull.png", ""},  // a link to a folder inside the root
      {models, "TEXTURES/HULL.PNG", ""},  // the same, ignoring case
      {models, "Hull.png", "a link leading out of"},
      {models, "hull.png", "a link leading out of"},  // found ignoring case: the link
      {models, "out/secret.png", "a link leading out of"},
      {models, "out/nothing/there.png", "a link leading out of"},
      {"", "models/../models/ship.gltf", "a \"..\" step"},
      {models, "../textures/hull.png", "a \"..\" step"},
      {"", "/etc/passwd", "an absolute name"},
      {"", "C:ship.gltf", "an absolute name"},
      {"", "models\\ship.gltf", "a zero byte or backslash"},
      {"", std::string("ship\0.gltf", 10), "a zero byte or backslash"},
      {"", "", "an empty name"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fault = NameFault(c.folder.empty() ? root : c.folder, c.name, root);
    if (*c.fault == '\0')
      EXPECT_EQ(fault, "");
    else
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
  }
  // Without a root of its own the folder bounds the name.
  EXPECT_EQ(NameFault(models, "textures/hull.png").rfind("a link leading out of " + models, 0), 0u);

  LogCapture log;
  EXPECT_TRUE(NameAccepted("TEST::Source", "a.quorl", "models/ship.gltf", root));
  EXPECT_FALSE(NameAccepted("TEST::Source", "a.quorl", "../x.fbx", root));
  EXPECT_EQ(log.TextsFrom("TEST::Source"), std::vector<std::string>{"a.quorl: \"../x.fbx\" refused: a \"..\" step"});
}
