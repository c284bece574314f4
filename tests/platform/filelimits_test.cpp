// Every reader measures its file before reading it: a sparse file of 3 GiB
// (made here, never stored) is refused by the reader of each kind with one
// line naming the file and the kind's limit, and nothing of it is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "FONT.h"
#include "GRPCONFIG.h"
#include "GRPFILE3D.h"
#include "GRPMODEL.h"
#include "GRPOBJECT.h"
#include "GRPFACTORY.h"
#include "GRPFILE.h"
#include "GRPIMAGE.h"
#include "GRPSTRING.h"
#include "GRPWIDGETPAGEHTML.h"
#include "IMAGE.h"
#include "JSON.h"
#include "LogCapture.h"
#include "MATERIAL.h"
#include "MEDIAFILE.h"
#include "MODEL.h"
#include "OBJECT.h"
#include "RESOURCEFOLDERS.h"
#include "SCENE.h"
#include "SHADER.h"
#include "TTF.h"
#include "TempDirectory.h"

namespace {

namespace fs = std::filesystem;

// 3 221 225 472 bytes, far over the largest limit checked below (512 MiB) and also past what a
// signed 32-bit size can hold. The cast comes before the shift because 3 << 30 does not fit in a
// plain int.
constexpr uint64_t Huge = uint64_t(3) << 30;

// Gives each test its own temporary root and points the process-wide folder list and material
// library at it, so readers that take a bare file name look among the files a test makes with
// Sparse. Refusal builds the line those readers are expected to log.
class FileLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempFolder("quorllimits");
    // Must stop here on failure: with an empty root the paths below would become "/fonts" and the
    // like, at the top of the file system.
    ASSERT_FALSE(root.empty());
    for (const char* folder : {"fonts", "graphics", "sounds"}) fs::create_directories(root + "/" + folder);
    RESOURCEFOLDERS::Instance()->SetBase(root);
    for (const char* folder : {"fonts", "graphics", "sounds"}) RESOURCEFOLDERS::Instance()->AddFolder(folder);
    // The library resolves names against its own root, so it is set apart from the resource
    // folders. Each SetUp sets it again, as the previous test's directory is gone by then.
    QUORL::MATERIAL::LIBRARY::Instance()->SetRoot(root + "/graphics");
  }
  // The model cache and the folder list outlive the fixture object, so they are dropped here along
  // with the directory whose files they refer to.
  void TearDown() override {
    QUORL::MODEL::ClearCache();
    RESOURCEFOLDERS::Destroy();
    fs::remove_all(root);
  }
  // A sparse file of `size` bytes under the root: no block of it is written.
  std::string Sparse(const std::string& name, uint64_t size = Huge) {
    const std::string path = root + "/" + name;
    // resize_file needs an existing file, so an empty one is created and closed first. Opening
    // also truncates, which lets a test reuse one name for several sizes.
    std::ofstream(path, std::ios::binary).close();
    fs::resize_file(path, size);
    return path;
  }
  // Spells the refusal out in full, so the tests compare the whole text and not a part of it. For
  // a data file one byte over its limit it reads "<path> refused: 1048577 bytes, more than the
  // 1048576 a ...", followed by the kind's name.
  static std::string Refusal(const std::string& path, QUORL::FILEKIND kind, uint64_t size = Huge) {
    return path + " refused: " + std::to_string(size) + " bytes, more than the " +
           std::to_string(QUORL::MAX_FILE_BYTES[kind]) + " a " + QUORL::FileKindName(kind) + " file may hold";
  }

  std::string root;
};

// The other tests take their limits from MAX_FILE_BYTES itself and would follow a wrong value
// there. This one states the numbers independently, so a changed limit has to be changed here too.
TEST_F(FileLimits, TheLimitsPerKind) {
  const std::pair<QUORL::FILEKIND, uint64_t> expected[] = {
      {QUORL::FILE_PICTURE, 256u << 20}, {QUORL::FILE_MODEL, 256u << 20}, {QUORL::FILE_FONT, 64u << 20},
      {QUORL::FILE_SOUND, 512u << 20},   {QUORL::FILE_PAGE, 4u << 20},    {QUORL::FILE_CONFIGURATION, 2u << 20},
      {QUORL::FILE_DATA, 1u << 20},      {QUORL::FILE_SHADER, 1u << 20}};
  for (const auto& [kind, bytes] : expected) EXPECT_EQ(QUORL::MAX_FILE_BYTES[kind], bytes) << kind;
}

// At the limit a file is read; one byte more and it is refused unread. The
// full 64-bit size counts: 4 GiB + 10 bytes is not taken for 10.
TEST_F(FileLimits, TheSizeCheckedReadTakesAllSixtyFourBits) {
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  // With the data limit of 1 048 576 bytes the sizes are 1 048 576, 1 048 577 and 4 294 967 306.
  // The last one cut to 32 bits would be 10 and pass the limit.
  const struct {
    uint64_t size;
    bool read;
  } cases[] = {{QUORL::MAX_FILE_BYTES[QUORL::FILE_DATA], true},
               {QUORL::MAX_FILE_BYTES[QUORL::FILE_DATA] + 1, false},
               {(uint64_t(4) << 30) + 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = Sparse("data.json", c.size);
    std::unique_ptr<GRPFILE> file(factory->CreateFile());
    // Open succeeds for all three sizes, with 0 meaning success. The refusal belongs to
    // ReadAllWithin, which works on a file that is already open.
    ASSERT_EQ(file->Open(path, GRPFILE::MODE_READ), 0u);
    // Checked before the read, so a size measured wrongly is told apart from a limit applied
    // wrongly.
    EXPECT_EQ(file->GetFullSize(), c.size);
    // Capturing starts after Open, so the line counts below cover the read alone.
    LogCapture log;
    const uint32_t read = QUORL::ReadAllWithin(*file, QUORL::FILE_DATA, "test");
    if (c.read) {
      EXPECT_EQ(read, c.size);
      EXPECT_TRUE(log.lines.empty());
      continue;
    }
    // A refusal shows as a count of 0 and no data buffer, so nothing was allocated for the file.
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(file->GetData(), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].source, "test");
    EXPECT_EQ(log.lines[0].level, 4);
    EXPECT_EQ(log.lines[0].text, Refusal(path, QUORL::FILE_DATA, c.size));
  }
}

// Runs one table of readers through the same steps: make the huge file, call the reader, then
// check that it reports failure and that its first error is the refusal, under the expected source
// name. A new reader of files needs a row here.
TEST_F(FileLimits, EveryReaderRefusesAHugeSparseFileOfItsKind) {
  struct CASE {
    const char* file;  // under the root
    QUORL::FILEKIND kind;
    const char* source;
    // Rows that ignore the path pass a bare name, so the reader finds the file through the folders
    // registered in SetUp. The others open the full path directly.
    std::function<bool(const std::string& path)> read;  // true when the reader took the file
    // Whether the refusal is the only line, or is followed by the line the
    // reader (or its loader) writes for any file it could not read.
    bool alone = true;
  };
  const std::string graphics = root + "/graphics/";
  // Several rows share a file name because more than one reader handles that format: huge.fbx is
  // tried through three of them, each expected to log under its own source.
  const CASE cases[] = {
      {"graphics/huge.png", QUORL::FILE_PICTURE, "QUORL::IMAGE::ReadWholeFile",
       [](const std::string& path) {
         std::unique_ptr<QUORL::IMAGE> image(QUORL::IMAGE::Create(path));
         return image && image->GetWidth() > 0;
       }},
      {"graphics/huge.jpg", QUORL::FILE_PICTURE, "GRPIMAGE::ReadWholeFile",
       [](const std::string& path) {
         std::unique_ptr<GRPIMAGE> image(GRPIMAGEFACTORY::GetInstance()->CreateImage(path));
         return image && image->GetWidth() > 0;
       }},
      {"graphics/huge.tif", QUORL::FILE_PICTURE, "GRPIMAGE::ReadWholeFile",
       [](const std::string& path) { return GRPIMAGETIF().LoadTIF(GRPSTRING(path)); }},
      {"graphics/huge.quorl", QUORL::FILE_MODEL, "QUORL::MODEL::LoadFromJSON",
       [](const std::string&) { return QUORL::MODEL::Load("huge.quorl", 0, 0) != nullptr; }},
      {"graphics/huge.fbx", QUORL::FILE_MODEL, "QUORL::MODEL::LoadFBX",
       [](const std::string&) { return QUORL::MODEL::Load("huge.fbx", 0, 0) != nullptr; }},
      {"graphics/huge.gltf", QUORL::FILE_MODEL, "QUORL::MODEL::LoadGLTF",
       [](const std::string&) { return QUORL::MODEL::Load("huge.gltf", 0, 0) != nullptr; }},
      {"graphics/huge.glb", QUORL::FILE_MODEL, "QUORL::MODEL::LoadGLB",
       [](const std::string&) { return QUORL::MODEL::Load("huge.glb", 0, 0) != nullptr; }},
      {"graphics/huge.quorlscene", QUORL::FILE_MODEL, "std::json::file",
       [](const std::string&) {
         QUORL::SCENE scene;
         scene.Load("huge.quorlscene");
         return !scene.GetObjects().empty();
       }},
      {"graphics/huge.json", QUORL::FILE_MODEL, "std::json::file",
       [](const std::string&) { return QUORL::MATERIAL::LIBRARY::Instance()->LoadFile("huge.json")->GetName() != ""; }},
      // The retained layer's model readers.
      {"graphics/huge.obj", QUORL::FILE_MODEL, "OBJFILE::Open",
       [](const std::string&) { return GRPFILE3D().Load("huge.obj") != nullptr; },
       false},
      {"graphics/huge.fbx", QUORL::FILE_MODEL, "FBXLINEREADER::Open",
       [](const std::string&) { return GRPFILE3D().Load("huge.fbx") != nullptr; },
       false},
      {"graphics/huge.xml", QUORL::FILE_MODEL, "GRPFILE3DXML::Load",
       [](const std::string&) { return GRPFILE3D().Load("huge.xml") != nullptr; }},
      {"graphics/huge.fbx", QUORL::FILE_MODEL, "GRPMODELFBX::Load",
       [](const std::string&) { return GRPMODEL().Load("huge.fbx", 0) != nullptr; },
       false},
      {"graphics/huge.xml", QUORL::FILE_MODEL, "GRPMODELXML::Load",
       [](const std::string&) { return GRPMODEL().Load("huge.xml", 0) != nullptr; },
       false},
      {"fonts/huge.ttf", QUORL::FILE_FONT, "QUORL::TTF::OpenFile",
       [](const std::string&) { return QUORL::TTF().Load("huge.ttf"); }},
      {"fonts/huge.ttf", QUORL::FILE_FONT, "QUORL::FONT::Open",
       [](const std::string&) { return QUORL::FONT().Open("huge.ttf"); }},
      {"graphics/huge.html", QUORL::FILE_PAGE, "GRPWIDGETPAGEHTML::LoadFromFile",
       [](const std::string&) { return GRPWIDGETPAGEHTML("huge.html").LoadFromFile("huge.html") == 0; }},
      {"quorl.ini", QUORL::FILE_CONFIGURATION, "GRPCONFIG::LoadINI",
       [](const std::string&) {
         // The resolution is a static setting, so a known value goes in first. Anything other than
         // 800 after the load would mean the refused file had an effect.
         GRPCONFIG::ResolutionX = 800;
         GRPCONFIG config;
         // A refused file leaves the settings as they were, like one that sets nothing.
         return !config.Load("quorl.ini") || GRPCONFIG::ResolutionX != 800;
       }},
      {"quorl.json", QUORL::FILE_CONFIGURATION, "std::json::file",
       [](const std::string&) { return GRPCONFIG().Load("quorl.json"); }},
      {"seed.json", QUORL::FILE_DATA, "std::json::file",
       [](const std::string& path) {
         return !static_cast<std::string>(std::json::file(path, QUORL::FILE_DATA)).empty();
       }},
      {"graphics/huge.vert", QUORL::FILE_SHADER, "QUORL::SHADER::ReadSourceFile",
       [](const std::string& path) { return !QUORL::SHADER::ReadSourceFile(path).empty(); }},
      {"sounds/huge.ogg", QUORL::FILE_SOUND, "SNDFILEFFMPEG::Open",
       [](const std::string& path) { return SNDFILEFFMPEG().Open(path, "huge", true); }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " through " + c.source);
    // The file is made anew for each row and removed at the end of it, so no row depends on what
    // an earlier one left behind.
    const std::string path = Sparse(c.file);
    LogCapture log;
    EXPECT_FALSE(c.read(path));
    // The refusal is the first error (a reader may say it opens the file).
    std::vector<LogLine> errors;
    // Lines below level 3 are dropped as mere information. The refusal itself is expected at level
    // 4.
    for (const LogLine& line : log.lines)
      if (line.level >= 3) errors.push_back(line);
    // Has to be fatal, since the checks below use errors.back() and errors[0], which are undefined
    // on an empty vector. It ends the whole test, not just the row, and TearDown then removes the
    // file.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.size(), c.alone ? 1u : 2u) << errors.back().source << " " << errors.back().text;
    EXPECT_EQ(errors[0].source, c.source);
    EXPECT_EQ(errors[0].level, 4);
    EXPECT_EQ(errors[0].text, Refusal(path, c.kind));
    fs::remove(path);
  }
}

}  // namespace
