// The program on broken content: every data file, the configuration and the
// menu page replaced at once by an empty, a truncated, an oversized or a
// garbage version, the game run on driven clocks through its load and intro.
// Each run must log a refusal naming every broken file, reach a menu with a
// "start" button, and end cleanly in the frame after Escape.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "ProgramSupport.h"
#include "platform/winapi/winapi_test.h"

namespace {

namespace fs = std::filesystem;
using gameharness::ScriptedGame;

enum FORM { EMPTY, TRUNCATED, HUGE, GARBAGE };

std::string ReadWhole(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// The same bytes every run.
std::string Garbage(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// One file broken in the form asked for, and the piece of the line that
// must say so (null: the data files, checked apart; or a form of the file
// that is still usable and says nothing).
struct BROKEN {
  std::string name;  // under resources/
  std::string text;
  const char* logged;
};

std::vector<BROKEN> Broken(FORM form, const fs::path& shipped) {
  const auto broken = [form](const std::string& whole, std::size_t extra, uint32_t seed) {
    switch (form) {
      case EMPTY: return std::string();
      case TRUNCATED: return whole.substr(0, whole.size() / 2);
      case HUGE: return whole + std::string(extra, ' ');
      default: return Garbage(4096, seed);
    }
  };
  std::vector<BROKEN> files;
  uint32_t seed = 7;
  for (const char* data : {"cards.json", "library.json", "fx.json"})
    files.push_back({data, broken(ReadWhole(shipped / data), std::size_t(3) << 20, seed++), nullptr});
  files.push_back({"graphics/gloamwick.html",
                   broken(ReadWhole(shipped / "graphics" / "gloamwick.html"), std::size_t(1) << 20, seed++),
                   "a plain menu (start, exit) stands in"});
  // The configuration keeps its window and silence where the form allows;
  // its oversized form asks for a window of no size.
  const std::string ini = "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=1280\nresolutiony=720\n[SOUND]\nisactive=no\n";
  switch (form) {
    case EMPTY: files.push_back({"quorl.ini", "", "quorl.ini is empty"}); break;
    case TRUNCATED: files.push_back({"quorl.ini", ini.substr(0, 50), nullptr}); break;
    case HUGE:
      files.push_back({"quorl.ini", "[SCREEN]\nisfull=no\nresolutionx=0\nresolutiony=0\n" + std::string(1 << 20, '#'),
                       "asks for a 0x0 window"});
      break;
    case GARBAGE: files.push_back({"quorl.ini", Garbage(4096, seed), "sets no setting"}); break;
  }
  return files;
}

// What each data file's refusal says in each form.
const char* DataFault(FORM form) {
  switch (form) {
    case EMPTY: return "refused: empty";
    case TRUNCATED: return "refused: cut short";
    case HUGE: return "bytes, more than the 1048576";
    default: return "refused: ";
  }
}

class BadContent : public GAMEPROGRAM, public ::testing::WithParamInterface<FORM> {};

TEST_P(BadContent, EveryRefusalIsLoggedTheMenuStillStartsAndEscapeEndsTheRun) {
  const fs::path resources = fs::path(folder) / "resources";
  // The graphics folder becomes one of its own, its entries linked, so the
  // page can be replaced without touching the repository's.
  const fs::path shared = fs::read_symlink(resources / "graphics");
  fs::remove(resources / "graphics");
  fs::create_directory(resources / "graphics");
  for (const fs::directory_entry& entry : fs::directory_iterator(shared))
    fs::create_symlink(entry.path(), resources / "graphics" / entry.path().filename());
  const fs::path shipped(QUORL_GAME_RESOURCES);
  std::vector<BROKEN> broken = Broken(GetParam(), shipped);
  for (const BROKEN& file : broken) {
    fs::remove(resources / file.name);
    std::ofstream(resources / file.name, std::ios::binary) << file.text;
  }

  PAGEBUTTON start("start");
  int escapedAt = 0;
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (escapedAt) return true;
        const bool loaded = lockedLog.Count("GLOAMWICK::Load", "Starting------------------") == 1;
        if (loaded && start.Settled(game).Found()) {
          winapi::test::InjectKey(game.Window(), VK_ESCAPE, true);
          escapedAt = frame;
        }
        return true;
      },
      3000, [](ScriptedGame& game) { SpeedUpIntro(game, 100); });

  ASSERT_NE(escapedAt, 0) << "the menu never showed a start button";
  EXPECT_EQ(framesRun, escapedAt + 1) << "Escape is read in the next frame and ends it";
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed after finishing execution"), 1);
  for (const char* data : {"cards.json", "library.json", "fx.json"}) {
    SCOPED_TRACE(data);
    const std::vector<std::string> lines = lockedLog.Containing(std::string("resources/") + data + " refused: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(DataFault(GetParam())), std::string::npos) << lines[0];
  }
  for (const BROKEN& file : broken) {
    if (!file.logged) continue;
    SCOPED_TRACE(file.name);
    EXPECT_EQ(lockedLog.Containing(file.logged).size(), 1u);
  }
}

std::string FormName(const ::testing::TestParamInfo<FORM>& info) {
  const char* const names[] = {"Empty", "Truncated", "Huge", "Garbage"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Forms, BadContent, ::testing::Values(EMPTY, TRUNCATED, HUGE, GARBAGE), FormName);

// ---- figures naming files outside the resources ------------------------------------

// Book figures whose ".quorl" names its model, cover picture, animation and
// shader source outside the resource tree: up with "..", by an absolute
// path, and through a link planted in the graphics folder. Each name is
// refused with a line naming the figure and the name; the outside files
// (garbage, so that reading them would be logged too) are never read; the
// run reaches its menu and ends on Escape.
class OutwardFigures : public GAMEPROGRAM {};

TEST_F(OutwardFigures, EveryOutsideNameIsRefusedAndTheRunGoesOn) {
  const fs::path resources = fs::path(folder) / "resources";
  // A graphics folder of the run's own (a copy: links out of it would be
  // refused as well), and files outside the resources.
  const fs::path shared = fs::read_symlink(resources / "graphics");
  fs::remove(resources / "graphics");
  fs::copy(shared, resources / "graphics", fs::copy_options::recursive);
  const fs::path outside = fs::path(folder) / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "outside-model.fbx", std::ios::binary) << Garbage(512, 11);
  std::ofstream(outside / "outside.png", std::ios::binary) << Garbage(512, 12);
  fs::create_directory_symlink(outside, resources / "graphics" / "gloamwick" / "out");

  struct OUTWARD {
    const char* figure;
    std::string text;
    std::vector<std::pair<std::string, const char*>> refused;  // name, fault
  };
  const std::string absolute = (outside / "outside-model.fbx").string();
  const std::vector<OUTWARD> figures = {
      {"goblin",
       R"({"model": "../../outside/outside-model.fbx", "shader": "texture"})",
       {{"../../outside/outside-model.fbx", "a \"..\" step"}}},
      {"kobold", "{\"model\": \"" + absolute + "\"}", {{absolute, "an absolute name"}}},
      {"orc",
       R"({"model": "gloamwick/out/outside-model.fbx"})",
       {{"gloamwick/out/outside-model.fbx", "a link leading out of resources/graphics/"}}},
      {"ogre",
       R"({"model": "gloamwick/books/ogre.fbx", "material": {"name": "cover_ogre", "albedo": "../../outside/outside.png"},
           "shader": {"name": "outward", "vertex": "gloamwick/out/outside.vs", "fragment": "outside.fs"},
           "animations": [{"file": "gloamwick/OUT/outside-model.fbx"}]})",
       {{"../../outside/outside.png", "a \"..\" step"},
        {"gloamwick/out/outside.vs", "a link leading out of resources/graphics/"},
        {"gloamwick/OUT/outside-model.fbx", "a link leading out of resources/graphics/"}}},
  };
  for (const OUTWARD& figure : figures)
    std::ofstream(resources / "graphics" / "gloamwick" / "figures" / (std::string(figure.figure) + ".quorl"))
        << figure.text;

  PAGEBUTTON start("start");
  int escapedAt = 0;
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (escapedAt) return true;
        const bool loaded = lockedLog.Count("GLOAMWICK::Load", "Starting------------------") == 1;
        if (loaded && start.Settled(game).Found()) {
          winapi::test::InjectKey(game.Window(), VK_ESCAPE, true);
          escapedAt = frame;
        }
        return true;
      },
      3000, [](ScriptedGame& game) { SpeedUpIntro(game, 100); });

  ASSERT_NE(escapedAt, 0) << "the menu never showed a start button";
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed after finishing execution"), 1);
  for (const OUTWARD& figure : figures)
    for (const auto& [name, fault] : figure.refused) {
      SCOPED_TRACE(name);
      const std::string line = "resources/graphics/gloamwick/figures/" + std::string(figure.figure) + ".quorl: \"" +
                               name + "\" refused: " + fault;
      EXPECT_EQ(lockedLog.Containing(line).size(), 1u) << line;
    }
  // Every line that names an outside file is a refusal: none was opened.
  for (const std::string& line : lockedLog.Containing("outside"))
    EXPECT_NE(line.find(" refused: "), std::string::npos) << line;
  // The other figures load as shipped.
  EXPECT_TRUE(lockedLog.Containing("warrior.quorl").empty());
}

}  // namespace
