// The resource-folder registry and the shared path helpers.
#include <gtest/gtest.h>

#include "RESOURCEFOLDERS.h"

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
