// The configuration reader: the line rules of the INI form, the sections
// that set shared settings, the JSON form, and the shipped default file.
// The settings are process-wide, so every test starts from a reset.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "GRPCONFIG.h"
#include "LogCapture.h"
#include "RESOURCEFOLDERS.h"
#include "temp_folder.h"

namespace {

// Points the resource root at a temporary folder, so that Load finds each test's files by their
// bare names. Both the root and the settings outlive a test, so TearDown puts them back for
// whatever runs next in the same process.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GRPCONFIG::ResetSettings();
    previousBase = RESOURCEFOLDERS::Instance()->GetBase();
    RESOURCEFOLDERS::Instance()->SetBase(folder.path);
  }
  void TearDown() override {
    GRPCONFIG::ResetSettings();
    RESOURCEFOLDERS::Instance()->SetBase(previousBase);
  }

  // Writes the text as the named file in the resource root and loads it.
  bool LoadText(const std::string& text, const std::string& name = "quorl.ini") {
    // The same config object serves each load of a test. A second call with the same name replaces
    // the file, and the tree is built anew from it.
    folder.Write(name, text);
    return config.Load(name);
  }

  TempFolder folder;
  std::string previousBase;
  GRPCONFIG config;
};

// The settings the tests look at, as one comparable record.
struct SNAPSHOT {
  bool windowed, desktop, sound, lighting;
  int x, y, px, py, volume, bloom, multisampling, lightning;
  // The values are matched to the fields by position: four bools, then eight ints. Swapping two
  // ints here would still compile and would mix up the settings, so keep this list in the order of
  // the declaration. Settings not listed, such as ShadowDetail, can change without the comparison
  // noticing.
  static SNAPSHOT Take() {
    return {GRPCONFIG::Windowed,      GRPCONFIG::UseDesktopResolution,
            GRPCONFIG::SoundActive,   GRPCONFIG::Lighting,
            GRPCONFIG::ResolutionX,   GRPCONFIG::ResolutionY,
            GRPCONFIG::PositionX,     GRPCONFIG::PositionY,
            GRPCONFIG::GeneralVolume, GRPCONFIG::Bloom,
            GRPCONFIG::Multisampling, GRPCONFIG::LightningDetail};
  }
  bool operator==(const SNAPSHOT&) const = default;
};

TEST_F(ConfigTest, LineRules) {
  struct CASE {
    const char* text;
    std::function<void()> prepare;  // the application's values before the file
    std::function<bool()> expected;
  };
  // The switches aren't symmetrical. isfull gives a window for "no" and "No", while an empty value
  // or "yesss" gives full screen; usefull and isactive turn on for text starting with "yes", but
  // not for "Yes" or "y". Numbers are read from their leading digits: "800px" gives 800, and
  // "px800" leaves 1920. A space before "=" stays part of the key, so "resolutionx = 800" sets
  // nothing, while one after it is skipped. A section counts only when "[SCREEN]" is the whole
  // line, in capitals.
  const std::vector<CASE> cases = {
      {"[SCREEN]\nisfull=yes", [] { GRPCONFIG::Windowed = true; }, [] { return !GRPCONFIG::Windowed; }},
      {"[SCREEN]\nisfull=no", [] {}, [] { return GRPCONFIG::Windowed; }},
      {"[SCREEN]\nisfull=No", [] {}, [] { return GRPCONFIG::Windowed; }},
      {"[SCREEN]\nisfull=", [] {}, [] { return !GRPCONFIG::Windowed; }},
      {"[SCREEN]\nisfull= yesss", [] { GRPCONFIG::Windowed = true; }, [] { return !GRPCONFIG::Windowed; }},
      {"[SCREEN]\nusefull=yes please", [] {}, [] { return GRPCONFIG::UseDesktopResolution; }},
      {"[SCREEN]\nusefull=Yes", [] {}, [] { return !GRPCONFIG::UseDesktopResolution; }},
      {"[SCREEN]\nresolutionx = 800", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"[SCREEN]\nresolutionx= 800", [] {}, [] { return GRPCONFIG::ResolutionX == 800; }},
      {"[SCREEN]\nresolutionx=800px", [] {}, [] { return GRPCONFIG::ResolutionX == 800; }},
      {"[SCREEN]\nresolutionx=px800", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"[SCREEN]\nresolutiony=-3\npositionx=7\npositiony=+9", [] {},
       [] { return GRPCONFIG::ResolutionY == 1080 && GRPCONFIG::PositionX == 7 && GRPCONFIG::PositionY == 9; }},
      {"[SCREEN]\r\nresolutionx=1024\r\n", [] {}, [] { return GRPCONFIG::ResolutionX == 1024; }},
      {"[SCREEN]\nframerate=60", [] {}, [] { return GRPCONFIG::GetFrameRate() == 60; }},
      {"[SCREEN]\nresolutionx=800", [] {}, [] { return GRPCONFIG::GetFrameRate() == 0; }},
      {" [SCREEN]\nresolutionx=800", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"[SCREEN] ; window\nresolutionx=800", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"[screen]\nresolutionx=800", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"[SOUND]\nresolutionx=800", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"resolutionx=800", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"[SCREEN]\n#resolutionx=800\n;resolutionx=700", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"[SCREEN]resolutionx=800", [] {}, [] { return GRPCONFIG::ResolutionX == 1920; }},
      {"[SOUND]\nisactive=yes please", [] {}, [] { return GRPCONFIG::SoundActive; }},
      {"[SOUND]\nisactive=y", [] { GRPCONFIG::SoundActive = true; }, [] { return !GRPCONFIG::SoundActive; }},
      {"[SOUND]\ngeneralvolume=35", [] {}, [] { return GRPCONFIG::GeneralVolume == 35; }},
      {"[QUALITY]\nlighting=no", [] {}, [] { return !GRPCONFIG::Lighting && GRPCONFIG::LightningDetail == 5; }},
      {"[QUALITY]\nlightningdetail=0", [] {}, [] { return GRPCONFIG::Lighting && GRPCONFIG::LightningDetail == 0; }},
      {"[QUALITY]\nmultisampling=4\nbloom=0", [] {},
       [] { return GRPCONFIG::Multisampling == 4 && GRPCONFIG::Bloom == 0; }},
      {"[QUALITY]\nbloom=abc", [] {}, [] { return GRPCONFIG::Bloom == 1; }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    GRPCONFIG::ResetSettings();
    // After a reset Windowed and SoundActive are false. The cases that expect "isfull=yes" or
    // "isactive=y" to give false set them to true first, since otherwise they would pass even if
    // the line were ignored.
    c.prepare();
    // Load answers true even when no line took effect, as with "px800", so only the expectation
    // below tells what the file did.
    EXPECT_TRUE(LoadText(c.text));
    EXPECT_TRUE(c.expected());
  }
}

// A broken file is still read (nothing is lost that it does set), and what
// is wrong with it is said once, naming the file; an unusable window size or
// volume goes back to what it was.
TEST_F(ConfigTest, EmptyGarbageAndUnusableFilesAreNamedInTheLog) {
  struct CASE {
    const char* text;
    const char* logged;  // null: nothing to say
    // The values expected after the load. A size of 16 by 16384 is kept, while 0 and 99999 are
    // turned down. The log names the size as a whole: with only resolutionx=99999 in the file, the
    // height in the message is the 1080 that was already set.
    int width, height, volume;
  };
  const CASE cases[] = {
      {"", "quorl.ini is empty", 1920, 1080, 100},
      {" \r\n\n", "quorl.ini is empty", 1920, 1080, 100},
      {"\x7f\x45LF\x01\x02 garbage=1\n[[]]", "quorl.ini sets no setting", 1920, 1080, 100},
      {"[SCREEN]\nresolutionx=0\nresolutiony=0", "asks for a 0x0 window: 1920x1080", 1920, 1080, 100},
      {"[SCREEN]\nresolutionx=99999", "asks for a 99999x1080 window", 1920, 1080, 100},
      {"[SCREEN]\nresolutionx=16\nresolutiony=16384", nullptr, 16, 16384, 100},
      {"[SOUND]\ngeneralvolume=400", "asks for volume 400: 100", 1920, 1080, 100},
      {"[SOUND]\ngeneralvolume=0", nullptr, 1920, 1080, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    GRPCONFIG::ResetSettings();
    // Made anew for each case, so a line logged for one file isn't counted for the next.
    LogCapture log;
    EXPECT_TRUE(LoadText(c.text));
    const std::vector<std::string> lines = log.TextsFrom("GRPCONFIG::ReadINI");
    if (c.logged) {
      // An assertion rather than an expectation, because the next line reads lines[0], which must
      // exist.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(GRPCONFIG::ResolutionX, c.width);
    EXPECT_EQ(GRPCONFIG::ResolutionY, c.height);
    EXPECT_EQ(GRPCONFIG::GeneralVolume, c.volume);
  }
}

TEST_F(ConfigTest, EveryQualityKey) {
  struct CASE {
    const char* key;
    int* setting;
  };
  const std::vector<CASE> cases = {
      {"bloom", &GRPCONFIG::Bloom},
      {"shadowdetail", &GRPCONFIG::ShadowDetail},
      {"motionblur", &GRPCONFIG::MotionBlur},
      {"ambientocclusion", &GRPCONFIG::AmbientOcclusion},
      {"modeldetail", &GRPCONFIG::ModelDetail},
      {"multisampling", &GRPCONFIG::Multisampling},
      {"texturedetail", &GRPCONFIG::TextureDetail},
      {"lightningdetail", &GRPCONFIG::LightningDetail},
      {"renderdetail", &GRPCONFIG::RenderDetail},
      {"fogdetail", &GRPCONFIG::FogDetail},
      {"antialiasinglevel", &GRPCONFIG::AntialiasingLevel},
      {"physiclevel", &GRPCONFIG::PhysicLevel},
  };
  std::string text = "[QUALITY]\n";
  // Each key gets a number of its own, from 20 for bloom to 31 for physiclevel. Two keys that
  // shared or swapped a setting would therefore show up as a wrong value.
  for (std::size_t i = 0; i < cases.size(); ++i)
    text += std::string(cases[i].key) + "=" + std::to_string(20 + i) + "\n";
  ASSERT_TRUE(LoadText(text));
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(*cases[i].setting, static_cast<int>(20 + i)) << cases[i].key;
}

TEST_F(ConfigTest, EveryKeyGoesIntoTheTree) {
  ASSERT_TRUE(
      LoadText("top=1\n[SCREEN] ; window\nresolutionx=800\n[SOUND]\nresolutionx=700\nresolutionx=600\n"
               "flag\nurl=a=b\n[]\nbare=x"));
  // This reference is kept across the second load further down, where it must show the new
  // content. Load therefore has to empty and refill the same tree rather than put another in its
  // place.
  std::json::node& tree = config.GetValues();
  // Keys that come before any section line are filed under the empty name.
  EXPECT_EQ(tree[""]["top"].value, "1");
  // The tree keeps a section that the settings don't recognise: the brackets are dropped and the
  // rest of the line stays in the name. That is why ResolutionX is still 1920 below, although this
  // section holds an 800.
  EXPECT_EQ(tree["SCREEN ; window"]["resolutionx"].value, "800");
  EXPECT_EQ(tree["SOUND"]["resolutionx"].value, "600");  // a later line replaces
  // A line without "=" becomes a key with an empty value.
  EXPECT_EQ(tree["SOUND"]["flag"].value, "");
  EXPECT_EQ(tree["SOUND"]["url"].value, "a=b");  // split at the first "="
  EXPECT_EQ(tree[""]["bare"].value, "x");        // "[]" is the empty section
  EXPECT_EQ(GRPCONFIG::ResolutionX, 1920);
  EXPECT_EQ(config.GetFileName(), "quorl.ini");

  // Loading again starts from an empty tree; Clear empties it too.
  ASSERT_TRUE(LoadText("[SOUND]\ngeneralvolume=5"));
  // Only SOUND is left; the sections of the first file are gone.
  EXPECT_EQ(tree.children.size(), 1u);
  EXPECT_TRUE(config.Clear());
  EXPECT_TRUE(config.GetValues().children.empty());
}

TEST_F(ConfigTest, FilesAndNames) {
  const SNAPSHOT before = SNAPSHOT::Take();
  EXPECT_TRUE(LoadText(""));  // an empty file changes nothing
  EXPECT_EQ(SNAPSHOT::Take(), before);
  EXPECT_TRUE(config.GetValues().children.empty());

  EXPECT_FALSE(config.Load("missing.ini"));
  // This file exists and its text is valid INI, but the name holds neither ".ini" nor ".json", so
  // it is refused and no setting changes.
  EXPECT_FALSE(LoadText("[SCREEN]\nresolutionx=800", "settings.cfg"));
  EXPECT_EQ(SNAPSHOT::Take(), before);

  // ".ini" anywhere wins over ".json".
  EXPECT_TRUE(LoadText("[SCREEN]\nresolutionx=800", "a.json.ini.bak"));
  EXPECT_EQ(GRPCONFIG::ResolutionX, 800);

  // A zero byte ends the text.
  GRPCONFIG::ResetSettings();
  std::string zero = "[SCREEN]\nresolutionx=800";
  // Appended separately because a zero inside the literal would already end it when the string is
  // built from a plain character pointer. The resolutiony line behind it is never read, so the
  // height keeps its reset value of 1080.
  zero.push_back('\0');
  zero += "\nresolutiony=600";
  EXPECT_TRUE(LoadText(zero));
  EXPECT_EQ(GRPCONFIG::ResolutionX, 800);
  EXPECT_EQ(GRPCONFIG::ResolutionY, 1080);
}

TEST_F(ConfigTest, JsonForm) {
  const SNAPSHOT before = SNAPSHOT::Take();
  EXPECT_TRUE(LoadText(R"({"SCREEN": {"resolutionx": 800}, "SOUND": {"isactive": "yes"}})", "settings.json"));
  EXPECT_EQ(config.GetValues().name, "root");
  // The JSON number 800 is held as the text "800", the same form the INI reader stores.
  EXPECT_EQ(config.GetValues()["SCREEN"]["resolutionx"].value, "800");
  // Both values in the file differ from the reset ones, 800 against 1920 and sound on against off,
  // so equality here shows that the JSON form fills the tree alone.
  EXPECT_EQ(SNAPSHOT::Take(), before);  // no shared setting changes

  EXPECT_FALSE(LoadText("not json", "broken.json"));
  EXPECT_FALSE(config.Load("absent.json"));
}

TEST_F(ConfigTest, AFifoForTheFileIsRefusedWithoutWaiting) {
  // A FIFO in the file's place would block the reader until some other
  // process wrote to it; both forms refuse it at once.
  for (const char* name : {"quorl.ini", "quorl.json"}) {
    SCOPED_TRACE(name);
    const std::string path = folder / name;
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Loads on another thread so that this one can stop waiting after five seconds. The launch
    // policy matters: a deferred load would not start until get, and wait_for would return at once
    // without telling anything.
    auto loaded = std::async(std::launch::async, [&] { return config.Load(name); });
    if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      const int writer = open(path.c_str(), O_RDWR | O_NONBLOCK);  // lets the blocked open go
      loaded.wait();
      close(writer);
      ADD_FAILURE() << "the reader waited";
    }
    EXPECT_FALSE(loaded.get());
  }
}

TEST(Config, SharedSettingHelpers) {
  // These tests don't use the fixture, so they reset the shared settings themselves, before and
  // after.
  GRPCONFIG::ResetSettings();
  EXPECT_TRUE(GRPCONFIG::IsFullScreen());
  int w = 0, h = 0, x = 0, y = 0;
  GRPCONFIG::GetResolution(w, h);
  GRPCONFIG::GetPosition(x, y);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  GRPCONFIG::SetMultisampling(8);
  EXPECT_EQ(GRPCONFIG::GetMultisampling(), 8);

  GRPCONFIG::Windowed = true;
  GRPCONFIG::ResolutionX = 10;
  GRPCONFIG::SoundActive = true;
  GRPCONFIG::Bloom = 0;
  GRPCONFIG::FogDetail = 1;
  // This is not the same as ResetSettings. It sets Multisampling to 4, where a reset gives 0, and
  // it leaves Bloom alone. The values changed just above differ from the defaults, so each check
  // shows whether the call wrote that setting.
  GRPCONFIG::RestoreDefaults();
  EXPECT_FALSE(GRPCONFIG::Windowed);
  EXPECT_EQ(GRPCONFIG::ResolutionX, 1920);
  EXPECT_FALSE(GRPCONFIG::SoundActive);
  EXPECT_EQ(GRPCONFIG::Multisampling, 4);
  EXPECT_EQ(GRPCONFIG::FogDetail, 5);
  EXPECT_EQ(GRPCONFIG::Bloom, 0);  // not among the restored values

  // A global outside GRPCONFIG that ResetSettings clears as well; it is set here so that the false
  // below means something.
  SoundEnabled = true;
  GRPCONFIG config;
  EXPECT_TRUE(config.SpareOperation(nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(config.BeforeRead());
  GRPCONFIG::ResetSettings();
  EXPECT_FALSE(SoundEnabled);
  EXPECT_EQ(GRPCONFIG::Multisampling, 0);
}

TEST(Config, ShippedDefaultFile) {
  GRPCONFIG::ResetSettings();
  const std::string previousBase = RESOURCEFOLDERS::Instance()->GetBase();
  RESOURCEFOLDERS::Instance()->SetBase(std::string(QUORL_TEST_DATA_DIR) + "/../../resources");
  GRPCONFIG config;
  // An expectation and not an assertion, so that a failed load still reaches the next line and the
  // resource root is put back.
  EXPECT_TRUE(config.Load("quorl.ini"));
  RESOURCEFOLDERS::Instance()->SetBase(previousBase);

  // The window mode, the 1280 by 720 size and the active sound differ from the reset values, so
  // these can only come from the file. The volume of 100, the lighting and its detail of 5 equal
  // the reset values and hold as long as the file doesn't change them.
  EXPECT_TRUE(GRPCONFIG::Windowed);
  EXPECT_FALSE(GRPCONFIG::UseDesktopResolution);
  EXPECT_EQ(GRPCONFIG::ResolutionX, 1280);
  EXPECT_EQ(GRPCONFIG::ResolutionY, 720);
  EXPECT_TRUE(GRPCONFIG::SoundActive);
  EXPECT_EQ(GRPCONFIG::GeneralVolume, 100);
  EXPECT_TRUE(GRPCONFIG::Lighting);
  EXPECT_EQ(GRPCONFIG::LightningDetail, 5);
  GRPCONFIG::ResetSettings();
}

}  // namespace
