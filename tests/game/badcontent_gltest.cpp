// The program on broken content: every data file, the configuration and the
// menu page replaced at once by an empty, a truncated, an oversized or a
// garbage version, the game run on driven clocks through its load and intro.
// Each run must log a refusal naming every broken file, reach a menu with a
// "start" button, and end cleanly in the frame after Escape.
//
// Sections: the run every test shares (MENURUN) with the threads' own time
// after a stop request (ThreadClock.h); runs in a process of their own;
// broken data files, page and configuration (BadContent); figures naming
// files outside the resources (OutwardFigures); files that must not hold the
// load (BadFile); content that decodes to too much (DecodeBudget); and, past
// those, the stop tests (StartDuringLoad, HeldBudget, HoverPage,
// TallPictures, UploadAtTheLine, HeldStop).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameHarness.h"
#include "ProgramSupport.h"
#include "ThreadClock.h"
#include "platform/winapi/winapi_test.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using gameharness::ScriptedGame;

std::string ReadWhole(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// ---- the run every test shares ----------------------------------------------------

class MENURUN : public GAMEPROGRAM {
 public:
  void SetUp() override {
    GAMEPROGRAM::SetUp();
    WatchLines();
  }

  // The resource file or folder `name` (below resources/), linked to the
  // shared one, becomes a copy of its own (a few megabytes), so files there
  // can be replaced and added without touching the repository's: a copy,
  // not links, since the game refuses names that lead out of their folder
  // through a link. Its path.
  fs::path OwnCopy(const fs::path& name) {
    const fs::path path = fs::path(folder) / "resources" / name;
    if (fs::is_symlink(path)) {
      const fs::path shared = fs::canonical(path);
      fs::remove(path);
      fs::copy(shared, path, fs::copy_options::recursive);
    }
    return path;
  }

  // The file at `relative` (below resources/), in a copy of its own folder,
  // emptied; its path.
  fs::path Own(const fs::path& relative) {
    OwnCopy(*relative.begin());
    const fs::path file = fs::path(folder) / "resources" / relative;
    fs::remove(file);
    return file;
  }
  void Write(const fs::path& relative, const std::string& text) {
    std::ofstream(Own(relative), std::ios::binary) << text;
  }

  // Runs the game through its load and intro until the menu shows its start
  // button, then presses Escape; `each` sees every frame first. False when
  // the menu never came; checks that Escape ended the run in the next frame
  // with the usual closing line.
  bool EscapeAtTheMenu(const std::function<void(ScriptedGame&, int)>& each = {}, int frameLimit = 3000) {
    PAGEBUTTON start("start");
    int escapedAt = 0;
    bool returned = false;  // the load has returned: its budget's closing line
    std::size_t looked = 0;
    RunGame(
        [&](ScriptedGame& game, int frame) {
          // Read before `each` looks at the log, so that it sees the line
          // that lets Escape go in the same frame: the start button may
          // settle while the shelves are still being built.
          if (!returned) returned = lockedLog.HoldsSince("Pictures and sounds decoded", looked);
          if (each) each(game, frame);
          if (escapedAt) return true;
          const bool loaded = returned && lockedLog.Count("GLOAMWICK::Load", "Starting------------------") == 1;
          if (loaded && start.Settled(game).Found()) {
            winapi::test::InjectKey(game.Window(), VK_ESCAPE, true);
            escapedAt = frame;
          }
          return true;
        },
        frameLimit, [](ScriptedGame& game) { SpeedUpIntro(game, 100); });
    if (!escapedAt) return false;
    EXPECT_EQ(framesRun, escapedAt + 1) << "Escape is read in the next frame and ends it";
    EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed after finishing execution"), 1);
    return true;
  }

  // ---- the threads' own time after the request
  //
  // The game runs on the test's thread, so its main thread's clock is this
  // one; the load thread's is taken at the first line it logs (WatchLines).
  // A run reads both at the request and at its end: what each ran between,
  // whatever else keeps the machine busy, must stay under the bound that a
  // thread held half a second fails.

  // Lines as they are logged: the load thread's clock taken, then `more`.
  void WatchLines(std::function<void(const std::string&, const std::string&)> more = {}) {
    const std::thread::id mainThread = std::this_thread::get_id();
    lockedLog.onLine = [this, mainThread, more](const std::string& source, const std::string& text) {
      if (std::this_thread::get_id() != mainThread) FollowTheLoad();
      if (more) more(source, text);
    };
  }
  std::shared_ptr<threadclock::THREADCLOCK> LoadClock() {
    std::lock_guard<std::mutex> hold(loadClockMutex);
    return loadClock;
  }
  void ClocksAtRequest() {
    mainAfter.Request(mainClock->Nanoseconds());
    if (const auto load = LoadClock()) loadAfter.Request(load->Nanoseconds());
  }
  void ClocksAtEnd() {
    mainAfter.End(mainClock->Nanoseconds());
    if (const auto load = LoadClock(); load && loadAfter.requested) loadAfter.End(load->Nanoseconds());
  }
  // The verdict on the main thread's time after the request, and on the
  // load's when it had begun by then.
  ::testing::AssertionResult HeldAfterRequest() {
    std::printf("after the request: the main thread ran %.3f s, the load %.3f s of their own time\n",
                mainAfter.Seconds(), loadAfter.Seconds());
    ::testing::AssertionResult main = threadclock::HeldAtMost(mainAfter, "the main thread");
    if (!main || !loadAfter.requested) return main;
    return threadclock::HeldAtMost(loadAfter, "the load thread");
  }

  std::shared_ptr<threadclock::THREADCLOCK> mainClock = threadclock::THREADCLOCK::OfThisThread();
  threadclock::AFTERREQUEST mainAfter, loadAfter;

 private:
  // On a thread other than the main one: takes its clock when it is the
  // load (its name is set just after it begins; its first lines may come
  // before).
  void FollowTheLoad() {
    thread_local bool looked = false;
    if (looked) return;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    if (std::strcmp(name, "load") != 0) return;
    looked = true;
    std::lock_guard<std::mutex> hold(loadClockMutex);
    loadClock = threadclock::THREADCLOCK::OfThisThread();
  }
  std::mutex loadClockMutex;
  std::shared_ptr<threadclock::THREADCLOCK> loadClock;
};

// ---- runs in a process of their own ---------------------------------------------
//
// A run that may end its process (the program gives up on a load that does
// not stop and ends at once, as it must with the load's thread still
// running), or that must not find memory earlier runs left behind, runs
// apart: this test program started again with a filter naming the current
// test alone and QUORL_APART naming the part to run. posix_spawn runs
// nothing in the child before the program is executed, so the driver
// threads of the GL contexts this process made do not matter (a child that
// went on from a fork to draw waited for them for ever). The parent waits at
// most ApartGuard, a guard against a hang far above any run's time and
// within CTest's limit for a suite, kills a process still running then, and
// turns how it ended into the test's verdict.

constexpr auto ApartGuard = std::chrono::minutes(4);

// The part this process runs apart; empty in the test's own process.
std::string ApartPart() {
  const char* part = std::getenv("QUORL_APART");
  return part ? part : "";
}

// Adds to the report the parent reads.
void ReportApart(const std::string& text) {
  if (const char* path = std::getenv("QUORL_APART_REPORT"))
    std::ofstream(path, std::ios::binary | std::ios::app) << text << std::flush;
}

struct APART {
  bool started = false;
  bool ended = false;  // within the guard
  int status = -1;     // as waitpid gives it
  std::string report;  // what the part reported (ReportApart)
  std::string output;  // its standard output and error
  bool Passed() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs the current test's `part` in a process of its own, its files in
// `scratch`.
APART SpawnApart(const std::string& part, const std::string& scratch) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const std::string report = scratch + "/apart-" + part + ".report", output = scratch + "/apart-" + part + ".out";
  std::vector<std::string> variables = {"QUORL_APART=" + part, "QUORL_APART_REPORT=" + report};
  for (char** variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "QUORL_APART", 11) != 0) variables.push_back(*variable);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::string program = fs::read_symlink("/proc/self/exe").string();
  char* arguments[] = {program.data(), filter.data(), nullptr};

  APART apart;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  std::fflush(nullptr);
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    apart.output = std::string("posix_spawn: ") + std::strerror(error);
    return apart;
  }
  apart.started = true;
  const auto until = std::chrono::steady_clock::now() + ApartGuard;
  while (!(apart.ended = waitpid(child, &apart.status, WNOHANG) == child) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!apart.ended) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  apart.report = ReadWhole(report);
  apart.output = ReadWhole(output);
  return apart;
}

// Fails the test with what the part's process came to, unless it passed.
void ExpectApartPassed(const APART& apart, const std::string& part) {
  if (apart.Passed()) return;
  std::string how;
  if (!apart.started)
    how = "could not be started";
  else if (!apart.ended)
    how = "was still running after " + std::to_string(ApartGuard.count()) + " minutes and was killed";
  else if (WIFEXITED(apart.status))
    how = "ended with status " + std::to_string(WEXITSTATUS(apart.status));
  else
    how = "was ended by signal " + std::to_string(WTERMSIG(apart.status));
  const std::size_t tail = apart.output.size() > 8000 ? apart.output.size() - 8000 : 0;
  ADD_FAILURE() << "the " << part << " run's process " << how << (apart.report.empty() ? "" : ": " + apart.report)
                << "\n--- its output ---\n" << apart.output.substr(tail);
}

// ---- broken data files, page and configuration ------------------------------------

enum FORM { EMPTY, TRUNCATED, HUGE, GARBAGE };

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

class BadContent : public MENURUN, public ::testing::WithParamInterface<FORM> {};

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

  ASSERT_TRUE(EscapeAtTheMenu()) << "the menu never showed a start button";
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
class OutwardFigures : public MENURUN {};

TEST_F(OutwardFigures, EveryOutsideNameIsRefusedAndTheRunGoesOn) {
  const fs::path resources = fs::path(folder) / "resources";
  // A graphics folder of the run's own (a copy: links out of it would be
  // refused as well), and files outside the resources.
  OwnCopy("graphics");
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

  ASSERT_TRUE(EscapeAtTheMenu()) << "the menu never showed a start button";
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

// ============================================================ files that must not hold the load
//
// One bad file among sound content each run: a figure naming itself, two
// figures naming each other, a huge sparse picture, model, font or
// configuration file (3 GiB, no block of it written), a "seed.json" over
// the data files' limit, a configuration asking for a window far larger
// than the screen. Each run logs the refusal (or the change), reaches the
// menu, and ends in the frame after Escape.
namespace {

namespace fs = std::filesystem;

constexpr uint64_t HugeFile = uint64_t(3) << 30;

class BadFiles : public MENURUN {
 public:
  void Sparse(const fs::path& relative) {
    const fs::path file = Own(relative);
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, HugeFile);
  }
};

std::string Refused(const std::string& name, uint64_t size, const char* kind, uint64_t limit) {
  return name + " refused: " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " a " + kind +
         " file may hold";
}

std::string CycleLine(const std::vector<std::string>& names) {
  std::string chain;
  for (const std::string& name : names) chain += (chain.empty() ? "" : " -> ") + ("resources/graphics/" + name);
  return "Model resources/graphics/" + names.back() + " refused: it is already being loaded (" + chain + ")";
}

struct BADFILE {
  const char* name;
  std::function<void(BadFiles&)> make;
  std::vector<std::string> lines;  // each logged once, whole or as the end of a line
  int times = 1;                   // or by this many readers
};

void PrintTo(const BADFILE& file, std::ostream* out) { *out << file.name; }

const std::string Warrior = "gloamwick/figures/warrior.quorl";
const std::string Ranger = "gloamwick/figures/ranger.quorl";

const BADFILE BadFileCases[] = {
    {"SelfNamingFigure",
     [](BadFiles& run) { run.Write("graphics/" + Warrior, "{ \"model\": \"" + Warrior + "\" }"); },
     {CycleLine({Warrior, Warrior})}},
    {"FigureCycle",
     [](BadFiles& run) {
       run.Write("graphics/" + Warrior, "{ \"model\": \"" + Ranger + "\" }");
       run.Write("graphics/" + Ranger, "{ \"model\": \"" + Warrior + "\" }");
     },
     {CycleLine({Warrior, Ranger, Warrior}), CycleLine({Ranger, Warrior, Ranger})}},
    {"HugePicture", [](BadFiles& run) { run.Sparse("graphics/paper1.png"); },
     {Refused("graphics/paper1.png", HugeFile, "picture", 256u << 20)}},
    {"HugeModel", [](BadFiles& run) { run.Sparse("graphics/gloamwick/figures/ogre.quorl"); },
     {Refused("resources/graphics/gloamwick/figures/ogre.quorl", HugeFile, "model", 256u << 20)}},
    // Both font libraries (the pages' and the entities') look at every file
    // of the fonts folder.
    {"HugeFont", [](BadFiles& run) { run.Sparse("fonts/huge.ttf"); },
     {Refused("fonts/huge.ttf", HugeFile, "font", 64u << 20)}, 2},
    {"HugeConfiguration", [](BadFiles& run) { run.Sparse("quorl.ini"); },
     {Refused("resources/quorl.ini", HugeFile, "configuration", 2u << 20)}},
    {"SeedOverTheLimit",
     [](BadFiles& run) { run.Write("seed.json", "{\"seed\": \"abc\"" + std::string(2u << 20, ' ') + "}"); },
     {Refused("resources/seed.json", (2u << 20) + 15, "data", 1u << 20)}},
    {"HugeWindow",
     [](BadFiles& run) {
       run.Write("quorl.ini",
                 "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=16384\nresolutiony=16384\n[SOUND]\nisactive=no\n");
     },
     {"Window of 16384x16384 does not fit the screen (1280x1024): 1280x1024 is used"}},
};

class BadFile : public BadFiles, public ::testing::WithParamInterface<BADFILE> {};

TEST_P(BadFile, IsRefusedOnceTheMenuStillStartsAndEscapeEndsTheRun) {
  GetParam().make(*this);
  RECT client{};
  ASSERT_TRUE(EscapeAtTheMenu([&](ScriptedGame& game, int) { GetClientRect(game.Window(), &client); }))
      << "the menu never showed a start button";
  for (const std::string& line : GetParam().lines) {
    SCOPED_TRACE(line);
    const std::vector<std::string> found = lockedLog.Containing(line);
    ASSERT_EQ(found.size(), size_t(GetParam().times));
    for (const std::string& text : found)
      EXPECT_EQ(text.compare(text.size() - line.size(), line.size(), line), 0) << text;
  }
  if (std::string(GetParam().name) == "HugeWindow") {
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(client.bottom, 1024);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadFile, ::testing::ValuesIn(BadFileCases),
                         [](const ::testing::TestParamInfo<BADFILE>& info) { return std::string(info.param.name); });

}  // namespace

// ------------------------------------------------ decode budgets
//
// Content within every file-size limit that decodes to too much: the menu
// music and an effect sound replaced by ten minutes of silence (115 MB of
// PCM from a few kilobytes; the effect's file with no duration in its
// header), an effect picture that is a 16000 x 16000 RGBA TIFF, and sixteen
// 4096 x 4096 RGBA PNGs (64 MiB each, 1 GiB together) as effect pictures.
// Each is refused with its line, the load ends, the menu comes and Escape
// ends the run in the next frame; no frame waits on a decode.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "LOADBUDGET.h"
#include "MEDIAFILE.h"
#include "TiffWriter.h"

namespace {

namespace fs = std::filesystem;
using gameharness::ScriptedGame;

std::string Deflated(const std::string& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
            6);
  out.resize(size);
  return out;
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  const auto be32 = [&png](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png += char(v >> shift);
  };
  be32(uint32_t(data.size()));
  const std::string body = std::string(type) + data;
  png += body;
  be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A transparent RGBA PNG of side x side pixels.
std::string BlankPng(uint32_t side) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  for (uint32_t v : {side, side})
    for (int shift = 24; shift >= 0; shift -= 8) header += char(v >> shift);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Deflated(std::string(size_t(side) * (size_t(side) * 4 + 1), '\0')));
  Chunk(png, "IEND", "");
  return png;
}

// 16000 x 16000 RGBA, Deflate, its first strip of 16 rows in place.
std::string TiffBomb() {
  const std::string strip = Deflated(std::string(size_t(16000) * 16 * 4, '\0'));
  tifffixture::TiffWriter writer;
  const tifffixture::Bytes file = writer.Picture(16000, 16000, {8, 8, 8, 8}, 2)
                                      .Short(338, {1})
                                      .Short(259, {8})
                                      .Long(278, {16})
                                      .Strips({tifffixture::Bytes(strip.begin(), strip.end())})
                                      .Build();
  return std::string(file.begin(), file.end());
}

// Ten minutes of stereo silence as FLAC, by ffmpeg; in Matroska written to
// a pipe, the file records no duration.
bool MakeSilence(const fs::path& path, bool withDuration) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                              "anullsrc=r=48000:cl=stereo:d=600 -c:a flac -f " +
                              std::string(withDuration ? "flac '" : "matroska - > '") + path.string() + "'";
  return std::system(command.c_str()) == 0 && fs::file_size(path) < 200000;
}

class DecodeBudget : public MENURUN {};

TEST_F(DecodeBudget, BombsAndManyLargePicturesAreRefusedAndTheGameStaysResponsive) {
  const fs::path resources = fs::path(folder) / "resources";
  OwnCopy("graphics");
  OwnCopy("sounds");
  fs::remove(resources / "sounds" / "Oppressive Gloom.mp3");
  fs::remove(resources / "sounds" / "slash1.wav");
  ASSERT_TRUE(MakeSilence(resources / "sounds" / "Oppressive Gloom.mp3", true));
  ASSERT_TRUE(MakeSilence(resources / "sounds" / "slash1.wav", false));
  Write("graphics/bomb.tif", TiffBomb());
  const std::string big = BlankPng(4096);
  std::string entries = "{ \"id\": \"bomb\", \"file\": \"bomb.tif\", \"x\": 1, \"y\": 1, \"sound\": \"slash2.wav\" }";
  for (int i = 0; i < 16; ++i) {
    const std::string name = "big" + std::to_string(i) + ".png";
    Write("graphics/" + name, big);
    entries += ",\n{ \"id\": \"big" + std::to_string(i) + "\", \"file\": \"" + name +
               "\", \"x\": 1, \"y\": 1, \"sound\": \"slash2.wav\" }";
  }
  std::string fx = ReadWhole(resources / "fx.json");
  const size_t close = fx.rfind(']');
  ASSERT_NE(close, std::string::npos);
  fx.insert(close, ",\n" + entries + "\n");
  Write("fx.json", fx);
  std::ofstream(resources / "quorl.ini", std::ios::binary)
      << "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=1280\nresolutiony=720\n[SOUND]\nisactive=yes\n";

  // The frames while the load decodes, up to the first that draws the
  // shelves ahead (which the load's end starts): that drawing compiles
  // programs and uploads textures on the software renderer, first use
  // rather than a wait on a decode. A frame that waited on the load's
  // decodes would last a good part of the load; the bound is a share of
  // the load's own time, so a machine busy with other work slows both.
  using Clock = std::chrono::steady_clock;
  double longestFrame = 0;
  Clock::time_point first, last, loadEnded;
  std::size_t looked = 0;
  ASSERT_TRUE(EscapeAtTheMenu([&](ScriptedGame& game, int frame) {
    // From the second frame on: the start-up and the first frame's set-up
    // of every program are no decode.
    const auto now = Clock::now();
    if (frame == 1) first = now;
    if (frame > 2 && game.shelvesWarmStep == 0)
      longestFrame = std::max(longestFrame, std::chrono::duration<double>(now - last).count());
    if (loadEnded == Clock::time_point{} && lockedLog.HoldsSince("Pictures and sounds decoded", looked))
      loadEnded = now;
    last = now;
  })) << "the menu never showed a start button";
  // The menu music (by the intro on the main thread and by the load) is
  // refused from its header, the effect sound once its PCM passes the limit.
  const std::string limit = std::to_string(SNDFILEFFMPEG::MAX_DECODED_BYTES);
  EXPECT_FALSE(lockedLog.Containing("Oppressive Gloom.mp3 refused: it lasts 600 s, more than the " + limit).empty());
  EXPECT_EQ(lockedLog.Containing("slash1.wav refused: it decodes to more than the " + limit).size(), 1u);
  EXPECT_EQ(lockedLog.Containing("Picture refused: 1 frames of 16000 x 16000 pixels").size(), 1u);
  // 1 GiB of pictures past the budget: those that do not fit beside the
  // game's own content are refused.
  const uint64_t budget = QUORL::LOADBUDGET::GAME_LOAD_BYTES;
  const std::vector<std::string> refused =
      lockedLog.Containing("A 4096 x 4096 picture refused: its 67108864 bytes would take what the program holds "
                           "past its budget of " + std::to_string(budget) + " bytes");
  EXPECT_GE(refused.size(), 16 - budget / 67108864);
  const std::vector<std::string> total = lockedLog.Containing("Pictures and sounds decoded: ");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_LE(std::stoull(total[0].substr(total[0].find(": ") + 2)), budget) << total[0];
  // No frame waited on a decode: the longest is a frame's own work.
  ASSERT_NE(loadEnded, Clock::time_point{});
  const double loadSeconds = std::chrono::duration<double>(loadEnded - first).count();
  std::printf("the longest frame of the load's %.2f s took %.3f s\n", loadSeconds, longestFrame);
  EXPECT_LT(longestFrame, loadSeconds / 4) << "a frame waited on the load's decodes";
}

}  // namespace

// ------------------------------------------------ GIFs naming a reserved disposal method
//
// A GIF whose first frame names a reserved disposal method (4 to 7), which
// the frames after it inherit, once crashed every reader that takes all
// frames of a ".gif": the load thread through an effect picture of
// "fx.json" and through a figure's albedo, the main thread through a
// picture of the menu page (the older image layer) as the menu opened.
// Such a GIF now reads as any other: nothing names it in the log, the menu
// comes, and Escape ends the run in the next frame.

namespace {

namespace fs = std::filesystem;

// 2 x 2 pixels, a palette of black, red, green and blue; the first frame
// (red over the canvas) names disposal method 4 in its graphic control,
// the second (green at 1, 1) and third (blue at 0, 0) have no control of
// their own. 88 bytes, each frame's LZW data one index per code.
const std::string ReservedDisposalGif(
    "GIF89a\x02\x00\x02\x00\x81\x00\x00"
    "\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff"
    "\x21\xf9\x04\x10\x0a\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x02\x00\x02\x00\x00"
    "\x08\x07\x00\x03\x04\x08\x10\x20\x20\x00"
    "\x2c\x01\x00\x01\x00\x01\x00\x01\x00\x00"
    "\x08\x04\x00\x05\x04\x04\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
    "\x08\x04\x00\x07\x04\x04\x00"
    "\x3b",
    88);

class ReservedDisposalGifs : public MENURUN {};

TEST_F(ReservedDisposalGifs, AnEffectAFigureAndTheMenuPageReadThemAndEscapeEndsTheRun) {
  const fs::path resources = fs::path(folder) / "resources";
  OwnCopy("graphics");
  Write("graphics/reserved.gif", ReservedDisposalGif);

  std::string fx = ReadWhole(resources / "fx.json");
  const size_t close = fx.rfind(']');
  ASSERT_NE(close, std::string::npos);
  fx.insert(close,
            ",\n{ \"id\": \"reserved\", \"file\": \"reserved.gif\", \"x\": 1, \"y\": 1, \"sound\": \"slash2.wav\" }\n");
  Write("fx.json", fx);

  const fs::path warrior = resources / "graphics" / "gloamwick" / "figures" / "warrior.quorl";
  std::string figure = ReadWhole(warrior);
  const std::string albedo = "gloamwick/covers/warrior.png";
  ASSERT_NE(figure.find(albedo), std::string::npos);
  figure.replace(figure.find(albedo), albedo.size(), "reserved.gif");
  std::ofstream(warrior, std::ios::binary | std::ios::trunc) << figure;

  const fs::path page = resources / "graphics" / "gloamwick.html";
  std::string markup = ReadWhole(page);
  const size_t body = markup.find("</body>");
  ASSERT_NE(body, std::string::npos);
  markup.insert(body, "<div class=\"row\"><img src=\"reserved.gif\"/></div>\n");
  std::ofstream(page, std::ios::binary | std::ios::trunc) << markup;

  ASSERT_TRUE(EscapeAtTheMenu()) << "the menu never showed a start button";
  // The effect and the figure made their textures of it (RGBA), the page
  // its picture's; no reader refused the picture or cut it short.
  const std::string entityTexture = "QUORL::TEXTURE::LoadAsImage|LoadAsImage resources/graphics/reserved.gif 4 ";
  const std::string pageTexture = "GRPTEXTURE::LoadToGPU|Loading texture to GPU : reserved.gif";
  int entityTextures = 0, pageTextures = 0;
  for (const std::string& line : lockedLog.Containing("")) {
    if (line.rfind(entityTexture, 0) == 0)
      ++entityTextures;
    else if (line == pageTexture)
      ++pageTextures;
    else if (line.find("reserved.gif") != std::string::npos || line.rfind("QUORL::GIF|", 0) == 0)
      ADD_FAILURE() << line;
  }
  EXPECT_GE(entityTextures, 2);
  EXPECT_GE(pageTextures, 1);
  EXPECT_TRUE(lockedLog.Containing("a plain menu").empty()) << "the page with the picture was not the one shown";
}

}  // namespace

// ============================================================ a menu page naming outside files
//
// The menu page names pictures and sounds outside the resources: an img
// source and a background up with "..", a border image and an img source
// through a link planted in the graphics folder, a content image by an
// absolute path, a sound (inline and on hover) up with ".." and through a
// link in the sounds folder. Each name is refused with its line naming the
// page's file, nothing outside is opened (the outside files are garbage,
// so reading them would be logged too), the menu still starts and Escape
// ends the run in the next frame.

#include <cctype>

namespace {

namespace fs = std::filesystem;

class OutwardPage : public MENURUN {};

TEST_F(OutwardPage, EveryOutsideNameIsRefusedAndTheMenuStillStarts) {
  const fs::path resources = fs::path(folder) / "resources";
  OwnCopy("graphics");
  OwnCopy("sounds");
  const fs::path outside = fs::path(folder) / "outside";
  fs::create_directories(outside);
  uint32_t seed = 40;
  for (const char* name : {"page-img.png", "page-css.png", "page-border.png", "page-content.png", "page-x.png",
                           "page-sound.wav"})
    std::ofstream(outside / name, std::ios::binary) << Garbage(512, seed++);
  fs::create_directory_symlink(outside, resources / "graphics" / "pagelink");
  fs::create_directory_symlink(outside, resources / "sounds" / "soundlink");

  // The page is read in lower case: so is the absolute name it gives.
  std::string absolute = (outside / "page-content.png").string();
  for (char& c : absolute) c = char(std::tolower(static_cast<unsigned char>(c)));
  const std::string page = ReadWhole(resources / "graphics" / "gloamwick.html");
  const std::string named =
      "<img src=\"../../outside/page-img.png\"/>"
      "<div style=\"background-image:url('../../outside/page-css.png')\"/>"
      "<div style=\"border-image:url('pagelink/page-border.png')\"/>"
      "<div style=\"content:url('" + absolute + "')\"/>"
      "<img src=\"pagelink/page-x.png\"/>"
      "<div style=\"sound:url('../../outside/page-sound.wav')\"/>"
      "<style>#start:hover { sound:url('soundlink/page-sound.wav'); }</style>";
  std::string edited = page;
  edited.insert(edited.find("</body>"), named);
  Write("graphics/gloamwick.html", edited);

  ASSERT_TRUE(EscapeAtTheMenu()) << "the menu never showed a start button";
  const std::pair<std::string, std::string> refused[] = {
      {"../../outside/page-img.png", "a \"..\" step"},
      {"../../outside/page-css.png", "a \"..\" step"},
      {"pagelink/page-border.png", "a link leading out of "},
      {absolute, "an absolute name"},
      {"pagelink/page-x.png", "a link leading out of "},
      {"../../outside/page-sound.wav", "a \"..\" step"},
  };
  for (const auto& [name, fault] : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(lockedLog.Containing("gloamwick.html: \"" + name + "\" refused: " + fault).empty());
  }
  // Every line that names an outside file is a refusal: none was opened.
  for (const char* piece : {"outside", "pagelink", "soundlink"})
    for (const std::string& line : lockedLog.Containing(piece))
      EXPECT_NE(line.find(" refused: "), std::string::npos) << line;
}

}  // namespace

// ------------------------------------------------ long animation lists and a start during the load
//
// A figure whose animation list names its book model a hundred thousand
// times is refused at once with a line naming it (a figure holds at most
// MODEL::MaxAnimationEntries entries), and one at the bound loads; the run
// reaches its menu and ends in the frame after Escape. "empezar" clicked
// while the load is kept busy (a thousand pictures of noise in fx.json, one
// file under many names) leaves the frames running: Escape, the window's
// close or SIGINT then ends the run in the next frame with its usual
// closing line, the load beginning no picture after the request and the
// game never begun. Each run stays under 1.5 GB.

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "../../bench/process_status.h"
#include "MATERIAL.h"
#include "MODEL.h"
#include "MatchScript.h"
#include "PngWriter.h"
#include "STOPREQUEST.h"

namespace {

namespace fs = std::filesystem;
using gameharness::ScriptedGame;

constexpr std::size_t MemoryBound = std::size_t(1536) << 20;

std::string AnimationList(const std::string& file, std::size_t entries) {
  std::string list;
  list.reserve(entries * (file.size() + 14));
  for (std::size_t i = 0; i < entries; ++i) list += std::string(i ? ",\n" : "") + "{\"file\": \"" + file + "\"}";
  return "[" + list + "]";
}

class LongAnimationList : public MENURUN {};

TEST_F(LongAnimationList, IsRefusedWithItsFigureAndTheRunGoesOn) {
  const std::string warrior = "gloamwick/books/warrior.fbx", goblin = "gloamwick/books/goblin.fbx";
  Write("graphics/gloamwick/figures/warrior.quorl",
        "{\"model\": \"" + warrior + "\", \"animations\": " + AnimationList(warrior, 100000) + "}");
  Write("graphics/gloamwick/figures/goblin.quorl",
        "{\"model\": \"" + goblin + "\", \"animations\": " +
            AnimationList(goblin, QUORL::MODEL::MaxAnimationEntries) + "}");

  ASSERT_TRUE(EscapeAtTheMenu()) << "the menu never showed a start button";
  const std::string line = "resources/graphics/gloamwick/figures/warrior.quorl refused: 100000 animation entries, "
                           "more than the " + std::to_string(QUORL::MODEL::MaxAnimationEntries) +
                           " a figure may hold";
  EXPECT_EQ(lockedLog.Count("QUORL::MODEL::LoadFromJSON", line), 1);
  EXPECT_TRUE(lockedLog.Containing("goblin.quorl refused").empty());
  EXPECT_LT(Status("VmHWM:"), MemoryBound);
}

enum ENDING { ESCAPE, CLOSE, INTERRUPT };

// A run ended while its load reads a thousand effect pictures, after
// "start" was clicked: the frames go on while the load works (the click is
// kept for later), and the request, by Escape, the window's close or an
// interrupt, is proven by what is done after it, whatever the machine's
// speed: the run ends in the frame after it, the load begins no picture
// after it (the one it was decoding may finish) and stops on its own, and
// the game never begins.
class StartDuringLoad : public MENURUN, public ::testing::WithParamInterface<ENDING> {
 public:
  static constexpr int BusyPictures = 1000;

  // fx.json lists a thousand names of one 512 x 512 picture of noise.
  void BusyEffects() {
    const fs::path graphics = OwnCopy("graphics");
    fs::create_directory(graphics / "busy");
    pngfixture::Picture noise;
    noise.width = noise.height = 512;
    noise.pixels.resize(std::size_t(512) * 512 * 4);
    uint32_t seed = 12345;
    for (uint8_t& byte : noise.pixels) byte = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    const pngfixture::Bytes png = pngfixture::StillPNG(noise);
    std::ofstream(graphics / "busy" / "noise.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::string fx = "{ \"fx\": [\n";
    for (int i = 0; i < BusyPictures; ++i) {
      const std::string name = "busy" + std::to_string(i) + ".png";
      fs::create_hard_link(graphics / "busy" / "noise.png", graphics / "busy" / name);
      fx += std::string(i ? ",\n" : "") + "{ \"id\": \"busy" + std::to_string(i) + "\", \"file\": \"busy/" + name +
            "\", \"x\": 1, \"y\": 1, \"sound\": \"slash1.wav\" }";
    }
    Write("fx.json", fx + "\n] }\n");
  }

  // The effect pictures the load has made materials of so far.
  static int BusyPicturesRead() {
    int read = 0;
    for (int i = 0; i < BusyPictures; ++i)
      read += QUORL::MATERIAL::LIBRARY::Instance()->Find("busy/busy" + std::to_string(i) + ".png") != nullptr;
    return read;
  }
};

TEST_P(StartDuringLoad, TheFramesGoOnAndTheLoadBeginsNothingAfterTheRequest) {
  // A load that does not stop in time makes the program end at once (its
  // thread still runs): the run goes in a process of its own, whose end
  // becomes the verdict, with the program's reason.
  if (ApartPart().empty()) return ExpectApartPassed(SpawnApart("run", folder), "busy load");
  WatchLines([](const std::string& source, const std::string& text) {
    if (text.find("the load has not stopped within") != std::string::npos) ReportApart(source + "|" + text);
  });
  BusyEffects();
  PAGEBUTTON start("start");
  gameharness::PLAYER player;
  bool clickLanded = false, loadEnded = false;
  int framesAfterTheClick = 0, askedAt = 0;
  int readAtTheRequest = -1, readAtTheEnd = -1;
  bool flaggedBefore = true, requested = false;
  int topStateAtTeardown = -1;
  const auto loadReturned = [this] { return !lockedLog.Containing("Pictures and sounds decoded").empty(); };
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (askedAt) return true;
        if (player.Busy()) {
          player.Step(game.Window());
          return true;
        }
        if (!clickLanded) {
          loadEnded = loadReturned();
          if (lockedLog.Count("GLOAMWICK::OnNotify", "w start") == 0) {
            const PIXEL at = start.Settled(game);
            if (at.Found()) player.Click(at);
            return !loadEnded;
          }
          clickLanded = true;
        }
        if (loadEnded || loadReturned()) {
          loadEnded = true;
          return false;
        }
        // A few frames served after the click while the load works (a frame
        // that waited for the load would find it returned), and the load
        // well into the effects, then the end is asked for.
        if (++framesAfterTheClick < 3 || BusyPicturesRead() < 3) return true;
        switch (GetParam()) {
          case ESCAPE: winapi::test::InjectKey(game.Window(), VK_ESCAPE, true); break;
          case CLOSE: winapi::test::InjectClose(game.Window()); break;
          case INTERRUPT: std::raise(SIGINT); break;
        }
        // As long work on this thread sees it: Escape and the close wait in
        // the window's queue, where the look finds them; the interrupt has
        // set the request itself.
        flaggedBefore = QUORL::STOPREQUEST::Flagged();
        requested = QUORL::STOPREQUEST::Requested();
        ClocksAtRequest();
        readAtTheRequest = BusyPicturesRead();
        askedAt = frame;
        return true;
      },
      100000, [](ScriptedGame& game) { SpeedUpIntro(game, 100); },
      [&](ScriptedGame& game) {
        topStateAtTeardown = game.topState.load();
        readAtTheEnd = BusyPicturesRead();
      });
  ClocksAtEnd();
  lockedLog.onLine = nullptr;
  if (loadEnded) GTEST_SKIP() << "the load ended before the end could be asked for";
  ASSERT_GT(askedAt, 0) << "the run never came to the click";
  EXPECT_TRUE(HeldAfterRequest());
  EXPECT_EQ(flaggedBefore, GetParam() == INTERRUPT);
  EXPECT_TRUE(requested);
  EXPECT_LE(framesRun, askedAt + 1) << "the request is read in the next frame and ends it";
  EXPECT_LE(readAtTheEnd, readAtTheRequest + 1) << "the load begins no picture after the request";
  EXPECT_NE(lockedLog.FirstHolding("the program is ending: the load stops before"), -1);
  EXPECT_TRUE(lockedLog.Containing("the load has not stopped within").empty()) << "the load stopped on its own";
  std::printf("%d of %d pictures read at the request, %d as the load stopped\n", readAtTheRequest, BusyPictures,
              readAtTheEnd);
  const char* closing =
      GetParam() == ESCAPE ? "Application Closed after finishing execution" : "Application Closed by User Request";
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", closing), 1);
  EXPECT_EQ(topStateAtTeardown, GLOAMWICK::TOP_INTRO) << "the game never began";
  EXPECT_LT(Status("VmHWM:"), MemoryBound);
}

std::string EndingName(const ::testing::TestParamInfo<ENDING>& info) {
  const char* const names[] = {"Escape", "WindowClose", "Interrupt"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Endings, StartDuringLoad, ::testing::Values(ESCAPE, CLOSE, INTERRUPT), EndingName);

}  // namespace

// ------------------------------------------------ model decode budget
//
// A figure file just under the model file limit whose JSON tree would pass
// what a model may decode to (an array of zeros after the shipped figure's
// keys): refused with its line, the other figures load, the menu comes, the
// process stays under 1.5 GB and Escape ends the run in the next frame.

#include <fstream>

#include "FILELIMITS.h"
#include "MODELBUDGET.h"

namespace {

namespace fs = std::filesystem;

// The peak resident size of this process ("VmHWM"), in bytes.
uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

class ModelBudget : public MENURUN {};

TEST_F(ModelBudget, AFigureJustUnderTheFileLimitIsRefusedForItsTree) {
  const std::string figure = "graphics/gloamwick/figures/warrior.quorl";
  const std::string shipped = ReadWhole(fs::path(folder) / "resources" / figure);
  const size_t close = shipped.rfind('}');
  ASSERT_NE(close, std::string::npos);
  const uint64_t size = QUORL::MAX_FILE_BYTES[QUORL::FILE_MODEL] - 4096;
  {
    std::ofstream out(Own(figure), std::ios::binary);
    const std::string head = shipped.substr(0, close) + ", \"pad\": [0";
    out << head;
    std::string zeros;
    for (int i = 0; i < 65536; ++i) zeros += ",0";
    uint64_t written = head.size() + 2;
    for (; written + zeros.size() <= size; written += zeros.size()) out << zeros;
    for (; written + 2 <= size; written += 2) out << ",0";
    out << "]}";
  }
  ASSERT_LE(fs::file_size(fs::path(folder) / "resources" / figure), QUORL::MAX_FILE_BYTES[QUORL::FILE_MODEL]);

  // Reading and cleaning 256 MB of text takes a while in a sanitizer build.
  ASSERT_TRUE(EscapeAtTheMenu({}, 30000)) << "the menu never showed a start button";
  const std::vector<std::string> refused = lockedLog.Containing(
      "resources/" + figure + " refused: its JSON tree would take it past the " +
      std::to_string(QUORL::MODELBUDGET::MODEL_DECODED_BYTES) + " bytes a model may decode to");
  EXPECT_GE(refused.size(), 1u);
  EXPECT_TRUE(lockedLog.Containing("figures/ranger.quorl refused").empty()) << "the other figures load";
  EXPECT_LT(PeakResidentBytes(), uint64_t(1536) << 20);
}

}  // namespace

// ------------------------------------------------ what the program holds
//
// Pictures the program would hold past its budget after the load, each
// file within every file and picture limit: a menu page naming sixteen
// distinct 5700 x 5700 PNGs (about 130 MB each decoded, 140 KB as files),
// and a stage naming twelve of them as light textures, read at the first
// fight. Those past the budget are refused with a line naming the file and
// the budget or what one frame may decode and upload (these pictures'
// textures, mipmaps counted, never fit a frame: each is refused before its
// decode), the game goes on without them,
// the process stays under 1.5 GB, and Escape, the window's close and an
// interrupt each end the run in the next frame. (How long the longest frame
// and the end take are speed figures: bench/held_budget.sh.)

#include <signal.h>

#include <cstring>

#include "MatchScript.h"

namespace {

namespace fs = std::filesystem;
using gameharness::ScriptedGame;

constexpr uint32_t LargeSide = 5700;
constexpr int PagePictures = 16;
constexpr int StageLights = 12;

// A line of /proc/self/status in bytes ("VmRSS:", "VmHWM:").
uint64_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key))) * 1024;
  return 0;
}
// What the process held before the run (a suite's earlier runs keep some
// of their heap): the peak is measured from there.
uint64_t memoryBefore = 0;
void ForgetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
  memoryBefore = StatusBytes("VmRSS:");
}
// How far the process's resident memory rose above that during the run.
uint64_t PeakMemory() { return StatusBytes("VmHWM:") - std::min(memoryBefore, StatusBytes("VmHWM:")); }

class HeldBudgetRun : public MENURUN {
 public:
  // count copies of one large transparent PNG under graphics/<subfolder>/.
  void WriteLargePictures(const std::string& subfolder, const std::string& stem, int count) {
    OwnCopy("graphics");
    const fs::path graphics = fs::path(folder) / "resources" / "graphics";
    fs::create_directories(graphics / subfolder);
    const std::string picture = BlankPng(LargeSide);
    ASSERT_LT(picture.size(), size_t(200000));
    for (int i = 0; i < count; ++i)
      std::ofstream(graphics / subfolder / (stem + std::to_string(i) + ".png"), std::ios::binary) << picture;
  }

  // Asks the run to end as `how` says, from the script's frame.
  void End(ScriptedGame& game, ENDING how) {
    endAsked = std::chrono::steady_clock::now();
    ClocksAtRequest();
    if (how == ESCAPE) winapi::test::InjectKey(game.Window(), VK_ESCAPE, true);
    if (how == CLOSE) winapi::test::InjectClose(game.Window());
    if (how == INTERRUPT) raise(SIGINT);  // the handler runs before raise returns
  }

  // The run ended in the frame after the request with the closing line of
  // its way of ending, its load not given up on, its threads' own time
  // after the request under the bound; the process stayed under the
  // memory bound. (How long the end takes is a figure: bench/held_budget.sh.)
  // Called as the run has returned.
  void ExpectEndedByTheRequest(int askedAt, ENDING how) {
    ClocksAtEnd();
    EXPECT_TRUE(HeldAfterRequest());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - endAsked).count();
    std::printf("the run ended %.3f s after the request\n", took);
    EXPECT_LE(framesRun, askedAt + 1) << "the request is read in the next frame and ends it";
    EXPECT_TRUE(lockedLog.Containing("the load has not stopped within").empty());
    const char* closing =
        how == ESCAPE ? "Application Closed after finishing execution" : "Application Closed by User Request";
    EXPECT_EQ(lockedLog.Count("ZMAIN::End", closing), 1);
    EXPECT_LT(PeakMemory(), MemoryBound);
  }

  // Refusals naming a picture under graphics/<subfolder>/: past the
  // program's budget, past what one frame of the main thread may decode, or
  // (before its decode) bound for a texture no frame could upload.
  std::vector<std::string> RefusedIn(const std::string& subfolder) {
    const std::string budget = "past its budget of " + std::to_string(QUORL::LOADBUDGET::GAME_LOAD_BYTES) + " bytes";
    const std::string frame = "this frame past the " + std::to_string(QUORL::LOADBUDGET::FRAME_BYTES) + " it may";
    const std::string upload = "could never be uploaded within the " + std::to_string(QUORL::LOADBUDGET::FRAME_BYTES);
    std::vector<std::string> refused;
    for (const std::string& line : lockedLog.Containing(" picture refused"))
      if (line.find("graphics/" + subfolder + "/") != std::string::npos &&
          (line.find(budget) != std::string::npos || line.find(frame) != std::string::npos ||
           line.find(upload) != std::string::npos))
        refused.push_back(line);
    return refused;
  }

  std::chrono::steady_clock::time_point endAsked;
};

class HeldBudget : public HeldBudgetRun, public ::testing::WithParamInterface<ENDING> {};

// A menu page of many large pictures: those past the budget are refused,
// the menu still offers "start", and the run ends on request.
TEST_P(HeldBudget, AMenuPageOfManyLargePictures) {
  WriteLargePictures("menu", "large", PagePictures);
  std::string page = "<html><head><style>\n.p { width:40px; height:40px; }\n";
  for (int i = 0; i < PagePictures; ++i)
    page += "#p" + std::to_string(i) + " { background-image:url(menu/large" + std::to_string(i) + ".png); }\n";
  page += "</style></head><body>\n";
  for (int i = 0; i < PagePictures; ++i) page += "<div class=\"p\" id=\"p" + std::to_string(i) + "\"></div>\n";
  page += "<button id=\"start\">empezar</button><button id=\"exit\">salir</button>\n</body></html>\n";
  ASSERT_LT(page.size(), size_t(2500));
  Write("graphics/gloamwick.html", page);

  ForgetPeakMemory();
  PAGEBUTTON start("start");
  int askedAt = 0;
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (!askedAt && start.Settled(game).Found()) {
          End(game, GetParam());
          askedAt = frame;
        }
        return true;
      },
      3000, [](ScriptedGame& game) { SpeedUpIntro(game, 100); });
  ASSERT_GT(askedAt, 0) << "the menu never showed a start button";
  ExpectEndedByTheRequest(askedAt, GetParam());
  // Their textures, mipmaps counted, could never be uploaded within a
  // frame: each is refused from its header, before its decode, with its
  // line.
  const std::vector<std::string> refused = RefusedIn("menu");
  EXPECT_GE(refused.size(), size_t(PagePictures - 4));
  for (const std::string& line : refused)
    EXPECT_NE(line.find("A 5700 x 5700 picture refused before its decode: its texture of 173280000 bytes "),
              std::string::npos)
        << line;
}

// A stage naming many large light textures, read on the main thread as the
// first fight is set up: those past the budget are refused, the fight
// shows its hand, and an interrupt (the ending that needs no frame; the
// page's run tries all three) ends the run.
TEST_F(HeldBudgetRun, AStageOfManyLargeLightTexturesReachingAFight) {
  WriteLargePictures("lights", "light", StageLights);
  std::string lights;
  for (int i = 0; i < StageLights; ++i)
    lights += std::string(i ? ",\n" : "") + "{ \"type\": \"omni\", \"texture\": \"lights/light" + std::to_string(i) +
              ".png\", \"position\": [0, 3, " + std::to_string(i) + "] }";
  std::string stage = ReadWhole(fs::path(folder) / "resources" / "graphics" / "gloamwick" / "stage.quorlscene");
  const size_t close = stage.rfind('}');
  ASSERT_NE(close, std::string::npos);
  stage.insert(close, ",\n\"lights\": [" + lights + "]\n");
  Write("graphics/gloamwick/stage.quorlscene", stage);
  std::ofstream(fs::path(folder) / "resources" / "seed.json", std::ios::binary) << "{\"seed\":\"estantes\"}";

  ForgetPeakMemory();
  gameharness::MatchScript match;
  match.Enter();
  match.ChooseBookcase(1);
  int askedAt = 0, frameNow = 0;
  match.Then([&](ScriptedGame& game, gameharness::PLAYER&) {
    End(game, INTERRUPT);
    askedAt = frameNow;
    return true;
  });
  RunGame(
      [&](ScriptedGame& game, int frame) {
        frameNow = frame;
        match.Frame(game);
        return true;
      },
      3000,
      [](ScriptedGame& game) {
        game.scriptAfterGame = true;
        game.DriveClocks(DrivenFrameMilliseconds, 80 * DrivenFrameMilliseconds, 20 * DrivenFrameMilliseconds);
      });
  ASSERT_EQ(match.Record().fightsStarted, 1);
  ASSERT_GT(askedAt, 0) << "the fight never showed its hand";
  ExpectEndedByTheRequest(askedAt, INTERRUPT);
  EXPECT_GE(RefusedIn("lights").size(), size_t(StageLights - 4));
}

INSTANTIATE_TEST_SUITE_P(Endings, HeldBudget, ::testing::Values(ESCAPE, CLOSE, INTERRUPT), EndingName);

}  // namespace

// ------------------------------------------------ pictures named by hover styles
//
// A menu page whose rows name, in their ":hover" styles, eight distinct
// pictures of 4000 x 4000 pixels (61 MiB each decoded) as backgrounds: GIFs
// of a few dozen bytes, whose canvas is all they decode to, and the same
// page with PNGs. The pointer passes over every row, so the page's style
// code reads each picture on the main thread, while other work keeps the
// machine busy. The GIFs are counted as the PNGs are: as many are refused,
// the GIF page's peak stays near the PNG page's, and Escape ends the run
// in the next frame, the main thread's own time after it under the bound.
// Each page runs in a process of its own (SpawnApart), so that neither run
// finds memory the other left behind.

#include <sstream>

#include "GRPMATERIAL.h"

namespace {

namespace fs = std::filesystem;
using gameharness::ScriptedGame;

constexpr uint32_t HoverSide = 4000;
constexpr int HoverRows = 8;

// A GIF whose logical screen is side x side pixels and whose one image is
// a single transparent pixel: 43 bytes that decode to the whole canvas.
std::string CanvasGif(uint32_t side) {
  std::string gif = "GIF89a";
  for (int i = 0; i < 2; ++i) gif += char(side & 0xFF), gif += char(side >> 8);
  gif += std::string("\x80\x00\x00", 3);                              // a global table of two colours
  gif += std::string("\x00\x00\x00\xff\xff\xff", 6);                  // black, white
  gif += std::string("\x21\xf9\x04\x01\x00\x00\x00\x00", 8);          // colour 0 transparent
  gif += std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);  // one pixel at 0, 0
  gif += std::string("\x02\x02\x44\x01\x00", 5);                      // its LZW codes
  gif += ';';
  return gif;
}

class HoverPage : public HeldBudgetRun {
 public:
  // What a page's run came to, as its process reports it.
  struct OUTCOME {
    bool ran = false;     // the process reported
    bool failed = false;  // a check of the run failed (its message is in the output)
    int read = 0;         // pictures that reached the material library, made or refused
    int refused = 0;      // refusal lines naming them
    uint64_t peak = 0;    // how far the process's memory rose during the run
  };

  // The page of eight pictures (extension "gif" or "png"), run in a
  // process of its own (SpawnApart): the pointer passes over each row for a
  // few frames, the machine busy from the first row on, then Escape.
  OUTCOME RunApart(const std::string& extension) {
    const APART apart = SpawnApart(extension, folder);
    ExpectApartPassed(apart, extension + " page");
    OUTCOME outcome;
    std::istringstream report(apart.report);
    unsigned long long peak = 0;
    if (report >> outcome.read >> outcome.refused >> peak) outcome.ran = true;
    outcome.peak = peak;
    outcome.failed = !apart.Passed();
    return outcome;
  }
  // In the page's own process: runs it and reports what it came to.
  void RunThisPage(const std::string& extension, const std::string& picture) {
    const OUTCOME outcome = Run(extension, picture);
    ReportApart(std::to_string(outcome.read) + " " + std::to_string(outcome.refused) + " " +
                std::to_string(outcome.peak) + "\n");
  }

 private:
  OUTCOME Run(const std::string& extension, const std::string& picture) {
    OwnCopy("graphics");
    const fs::path graphics = fs::path(folder) / "resources" / "graphics";
    fs::create_directories(graphics / "menu");
    std::vector<std::string> names;
    std::string page = "<html><head><style>\n.r { width:400px; height:40px; }\n";
    for (int i = 0; i < HoverRows; ++i) {
      names.push_back("menu/hover" + std::to_string(i) + "." + extension);
      std::ofstream(graphics / names.back(), std::ios::binary) << picture;
      page += "#r" + std::to_string(i) + ":hover { background-image:url(" + names.back() + "); }\n";
    }
    page += "</style></head><body>\n";
    for (int i = 0; i < HoverRows; ++i) page += "<div class=\"r\" id=\"r" + std::to_string(i) + "\"></div>\n";
    page += "<button id=\"start\">empezar</button><button id=\"exit\">salir</button>\n</body></html>\n";
    Write("graphics/gloamwick.html", page);

    ForgetPeakMemory();
    PAGEBUTTON start("start");
    std::vector<PAGEBUTTON> rows;
    for (int i = 0; i < HoverRows; ++i) rows.emplace_back("r" + std::to_string(i));
    std::vector<PIXEL> at(HoverRows);
    std::unique_ptr<threadclock::BUSYCORES> busy;
    constexpr int FramesOverARow = 12;
    int hoverFrom = 0, askedAt = 0;
    OUTCOME outcome;
    RunGame(
        [&](ScriptedGame& game, int frame) {
          if (askedAt) return true;
          bool settled = start.Settled(game).Found();
          for (int i = 0; i < HoverRows; ++i) {
            const PIXEL row = rows[size_t(i)].Settled(game);
            if (row.Found()) at[size_t(i)] = row;
            settled = settled && at[size_t(i)].Found();
          }
          if (!hoverFrom && settled) {
            hoverFrom = frame;
            busy = std::make_unique<threadclock::BUSYCORES>();
          }
          if (!hoverFrom) return true;
          const int step = (frame - hoverFrom) / FramesOverARow;
          if (step < HoverRows) {
            if ((frame - hoverFrom) % FramesOverARow == 0)
              winapi::test::InjectMouseMotion(game.Window(), at[size_t(step)].x, at[size_t(step)].y);
            return true;
          }
          for (const std::string& name : names)
            outcome.read += GRPMATERIALLIBRARY::GetInstance()->FindTexture(name.c_str()) != nullptr;
          End(game, ESCAPE);
          askedAt = frame;
          return true;
        },
        3000, [](ScriptedGame& game) { SpeedUpIntro(game, 100); });
    busy.reset();
    EXPECT_GT(askedAt, 0) << "the menu never showed its rows and start button";
    if (askedAt) ExpectEndedByTheRequest(askedAt, ESCAPE);
    outcome.peak = PeakMemory();
    for (const std::string& line : lockedLog.Containing(" refused: its "))
      if (line.find("menu/hover") != std::string::npos) ++outcome.refused;
    std::printf("the %s page: %d of %d pictures read, %d refusals, a peak of %.0f MB\n", extension.c_str(),
                outcome.read, HoverRows, outcome.refused, double(outcome.peak) / 1e6);
    return outcome;
  }
};

TEST_F(HoverPage, GifsAreCountedAsPngsAreAndEscapeEndsTheRunOnABusyMachine) {
  const std::string gif = CanvasGif(HoverSide);
  ASSERT_LT(gif.size(), size_t(64));
  if (ApartPart() == "png") return RunThisPage("png", BlankPng(HoverSide));
  if (ApartPart() == "gif") return RunThisPage("gif", gif);
  const OUTCOME pngs = RunApart("png");
  const OUTCOME gifs = RunApart("gif");
  for (const OUTCOME* outcome : {&pngs, &gifs}) {
    ASSERT_TRUE(outcome->ran) << "the page's process ended without a report";
    EXPECT_EQ(outcome->read, HoverRows) << "the pointer came over every row";
  }
  EXPECT_GE(pngs.refused, 1) << "the PNGs do not all fit the program's budget";
  EXPECT_EQ(gifs.refused, pngs.refused) << "the GIFs are refused as the PNGs are";
  // Near: within three of the page's pictures (61 MiB each). A sanitizer's
  // quarantine of freed blocks moves either peak by up to about 160 MB from
  // run to run (each page in a fresh process); GIFs held uncounted come out
  // 240 MiB and more above.
  EXPECT_LT(gifs.peak, pngs.peak + (uint64_t(192) << 20)) << "the GIF page's peak is near the PNG page's";
}

}  // namespace

// ------------------------------------------------ tall, narrow pictures at a lower texture detail
//
// A menu page of four GIFs of a few dozen bytes each whose canvases are tall
// and narrow (two of 6 x 32768 pixels in 2 frames, two of 182 x 51043 in 3),
// the configuration asking for texture detail 3, so every picture the page
// reads is halved on the main thread as the page is built. Escape is pressed
// in the middle of that build, on the main thread itself, at the first line
// the build logs about one of the pictures: the build finds the key waiting
// in the window's queue and reads no picture it had not begun (the one in
// progress may finish), no texture of the page is uploaded, and the run ends
// in the next frame. What is done after the key is counted, so the verdict
// holds at any machine speed; the time it takes is a figure of
// bench/held_budget.sh.

#include <thread>

#include "GRPTEXTURE.h"
namespace {

namespace fs = std::filesystem;
using gameharness::ScriptedGame;

// A GIF whose screen is width x height pixels and whose frames are each one
// pixel at the top left, kept in place: all they decode to is the canvas.
std::string TallGif(uint16_t width, uint16_t height, int frames) {
  std::string gif = "GIF89a";
  for (uint16_t side : {width, height}) gif += char(side & 0xFF), gif += char(side >> 8);
  gif += std::string("\x81\x00\x00", 3);                                      // a table of four colours
  gif += std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff", 12);  // black, red, green, blue
  for (int f = 0; f < frames; ++f) {
    gif += std::string("\x21\xf9\x04\x04\x0a\x00\x00\x00", 8);          // kept in place, 0.1 s
    gif += std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);  // one pixel at 0, 0
    const unsigned codes = 4u | (unsigned(1 + f % 3) << 3) | (5u << 6);  // clear, the colour, end
    gif += std::string("\x02\x02", 2) + char(codes & 0xFF) + char(codes >> 8) + std::string(1, '\0');
  }
  gif += ';';
  return gif;
}

class TallPictures : public HeldBudgetRun {
 public:
  // The page's pictures read whole: in the library, not the small blank
  // that stands in for a picture that could not be read.
  static int PicturesRead(const std::vector<std::string>& names) {
    int read = 0;
    for (const std::string& name : names) {
      const GRPTEXTURE* texture = GRPMATERIALLIBRARY::GetInstance()->FindTexture(name.c_str());
      read += texture && texture->GetHeight() > float(BlankSide);
    }
    return read;
  }
  static int PicturesUploaded(const std::vector<std::string>& names) {
    int uploaded = 0;
    for (const std::string& name : names) {
      const GRPTEXTURE* texture = GRPMATERIALLIBRARY::GetInstance()->FindTexture(name.c_str());
      uploaded += texture && texture->IsUploaded();
    }
    return uploaded;
  }
  static constexpr int BlankSide = 32;

  // The page of the four pictures, at texture detail 3; their names.
  std::vector<std::string> WriteTallPage() {
    OwnCopy("graphics");
    const fs::path graphics = fs::path(folder) / "resources" / "graphics";
    fs::create_directories(graphics / "menu");
    const std::string narrow = TallGif(6, 32768, 2), wide = TallGif(182, 51043, 3);
    EXPECT_LT(narrow.size() + wide.size(), size_t(200));
    std::vector<std::string> names;
    std::string page = "<html><head><style>\n.t { width:40px; height:40px; }\n";
    for (int i = 0; i < 4; ++i) {
      names.push_back("menu/tall" + std::to_string(i) + ".gif");
      std::ofstream(graphics / names.back(), std::ios::binary) << (i < 2 ? narrow : wide);
      page += "#t" + std::to_string(i) + " { background-image:url(" + names.back() + "); }\n";
    }
    page += "</style></head><body>\n";
    for (int i = 0; i < 4; ++i) page += "<div class=\"t\" id=\"t" + std::to_string(i) + "\"></div>\n";
    page += "<button id=\"start\">empezar</button><button id=\"exit\">salir</button>\n</body></html>\n";
    Write("graphics/gloamwick.html", page);
    Write("quorl.ini",
          "[SCREEN]\nisfull=no\nusefull=no\nresolutionx=1280\nresolutiony=720\n[SOUND]\nisactive=no\n"
          "[QUALITY]\ntexturedetail=3\n");
    return names;
  }
};

TEST_F(TallPictures, EscapeInTheMiddleOfTheirPagesBuildEndsItThere) {
  const std::vector<std::string> names = WriteTallPage();

  // The key goes in at the build's first line about a picture, on the main
  // thread, before that line's caller goes on.
  ScriptedGame* running = nullptr;
  const std::thread::id mainThread = std::this_thread::get_id();
  bool keyed = false;
  int keyFrame = 0, readAtTheKey = -1, readAtTheEnd = -1, uploaded = -1;
  std::string keyLine;
  WatchLines([&](const std::string& source, const std::string& text) {
    if (keyed || !running || std::this_thread::get_id() != mainThread) return;
    if (text.find("menu/tall") == std::string::npos) return;
    keyLine = source + "|" + text;
    readAtTheKey = PicturesRead(names);
    keyFrame = running->frames;
    keyed = true;
    ClocksAtRequest();
    winapi::test::InjectKey(running->Window(), VK_ESCAPE, true);
  });

  ForgetPeakMemory();
  PAGEBUTTON start("start");
  int settledAt = 0;
  RunGame(
      [&](ScriptedGame& game, int frame) {
        if (!settledAt && !keyed && start.Settled(game).Found()) settledAt = frame;
        return true;
      },
      3000,
      [&](ScriptedGame& game) {
        running = &game;
        SpeedUpIntro(game, 100);
      },
      [&](ScriptedGame&) {
        readAtTheEnd = PicturesRead(names);
        uploaded = PicturesUploaded(names);
        running = nullptr;  // the game goes next, and logs as it goes
      });
  ClocksAtEnd();
  lockedLog.onLine = nullptr;
  ASSERT_TRUE(keyed) << "the page's build logged no line about its pictures";
  EXPECT_TRUE(HeldAfterRequest());
  EXPECT_EQ(settledAt, 0) << "the page's buttons never settle: the run ends first";
  // The key came in a frame's draw or its logic (counted there): the run
  // ends by the frame after the one in progress.
  EXPECT_LE(framesRun, keyFrame + 2) << "Escape, pressed in a frame, ends the run in the next";
  EXPECT_LE(readAtTheEnd, readAtTheKey + 1) << "the build reads no picture it had not begun at the key";
  EXPECT_FALSE(lockedLog.Containing("menu/tall3.gif not read: the program is ending").empty())
      << "the build ends at its next picture";
  EXPECT_EQ(uploaded, 0) << "no texture of the page is uploaded once the key is down";
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed after finishing execution"), 1);
  EXPECT_LT(PeakMemory(), MemoryBound);
  // The narrow pictures (1.6 MB decoded) are halved to the largest texture
  // side, 16384, not refused; the wide ones (111 MB) pass what one frame may
  // decode and are refused.
  for (const std::string& line : lockedLog.Containing("Unable to open file"))
    EXPECT_EQ(line.find("menu/tall0.gif"), std::string::npos) << line;
  std::printf("Escape at \"%s\" in frame %d: %d of 4 pictures read then, %d at the end\n", keyLine.c_str(), keyFrame,
              readAtTheKey, readAtTheEnd);
}

}  // namespace

// ------------------------------------------------ a hold after the request, caught
//
// What catches work that does not look at the request is the bound on the
// threads' own time after it. The tall pictures' run is asked to end at a
// known point of its work (a frame's logic, the intro's first frame with its
// program linked and its first draw to come, the page's build, a picture's
// decode, the font atlas's build, the load task) and held there on purpose
// for half a second of that thread's own time: a hold the test places from
// its log printer or its frame script, nothing in the program. The load's
// places come whenever the load reaches them, the intro's first frames
// often among: the main thread's time after the request is then what is left
// of the piece of a frame it is in (a program's link, the driver's code for a
// first draw, a texture's storage). Held, the run fails the bound, quiet and
// with the other cores busy; unheld, the same run passes it with the other
// cores busy.

namespace {

using gameharness::ScriptedGame;

enum PLACE { FRAME, FIRSTFRAME, PAGEBUILD, DECODE, FONTATLAS, LOADTASK };

struct HELD {
  PLACE place;
  bool hold;
  bool busy;
};

// The line at which the request comes at each place (its source begins
// with `source` and its text holds `piece`), and on which thread; the frame
// asks from its script.
struct TRIGGER {
  const char* name;
  bool mainThread;
  const char* source;
  const char* piece;
};
const TRIGGER Triggers[] = {
    {"Frame", true, nullptr, nullptr},
    // The intro's program linked in its first frame, its first draw next.
    {"FirstFrame", true, "QUORL::SHADER::Load", "Linking shader intro"},
    // The page's build begins.
    {"PageBuild", true, "GRPWIDGETPASS::DoOpenPage", "Opening page"},
    // The picture reader, at a picture of the page.
    {"Decode", true, "QUORL::STB", "menu/tall"},
    // The entity layer's font indexed, its atlas made next (in the load).
    {"FontAtlas", false, "QUORL::FONT::IndexFont", "Indexing font"},
    // The load past its fonts, on its next step.
    {"LoadTask", false, "MEASURE::Output", "FONT_LIBRARY"},
};

void PrintTo(const HELD& held, std::ostream* out) {
  *out << Triggers[held.place].name << (held.hold ? " held" : "") << (held.busy ? " busy" : "");
}

class HeldStop : public TallPictures, public ::testing::WithParamInterface<HELD> {
 public:
  static constexpr int MenuFrame = 40;
};

TEST_P(HeldStop, TheThreadsTimeAfterTheRequestShowsAHold) {
  const HELD held = GetParam();
  const TRIGGER& trigger = Triggers[held.place];
  // A load held past the request may be given up on, which ends the
  // program at once: such runs go in a process of their own, and a held
  // load given up on is a hold caught, by the program's own limit.
  constexpr const char* GivenUp = "the load has not stopped within";
  if (!trigger.mainThread && ApartPart().empty()) {
    const APART apart = SpawnApart("load", folder);
    if (held.hold && apart.ended && apart.report.find(GivenUp) != std::string::npos) {
      std::printf("the held load was given up on: %s\n", apart.report.c_str());
      return;
    }
    return ExpectApartPassed(apart, std::string(trigger.name) + " place");
  }
  WriteTallPage();

  // Read by the load's lines too; forgotten as the game's teardown ends.
  std::atomic<ScriptedGame*> running{nullptr};
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<bool> asked{false};
  std::string askedAt;
  int askedIn = 0;
  // The request at the place, then the hold there.
  const auto askThere = [&](const std::string& where) {
    if (asked.exchange(true)) return;
    askedAt = where;
    askedIn = running.load()->frames;
    ClocksAtRequest();
    std::raise(SIGINT);
    if (held.hold) threadclock::HoldThread();
  };
  WatchLines([&](const std::string& source, const std::string& text) {
    if (text.find(GivenUp) != std::string::npos) ReportApart(source + "|" + text);
    if (asked || !running || !trigger.source) return;
    if ((std::this_thread::get_id() == mainThread) != trigger.mainThread) return;
    if (source.rfind(trigger.source, 0) != 0 || text.find(trigger.piece) == std::string::npos) return;
    askThere(source + "|" + text);
  });
  std::unique_ptr<threadclock::BUSYCORES> busy;
  if (held.busy) busy = std::make_unique<threadclock::BUSYCORES>();
  RunGame(
      [&](ScriptedGame&, int frame) {
        // A frame of the menu, its page built (the intro, sped up, shows
        // it in the thirties).
        if (!trigger.source && frame == MenuFrame) askThere("the frame's logic");
        return true;
      },
      3000,
      [&](ScriptedGame& game) {
        running = &game;
        SpeedUpIntro(game, 100);
      },
      [&](ScriptedGame&) { running = nullptr; });
  ClocksAtEnd();
  busy.reset();
  lockedLog.onLine = nullptr;
  ASSERT_TRUE(asked) << "the run never came to the place";
  std::printf("asked at \"%s\" in frame %d\n", askedAt.c_str(), askedIn);
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed by User Request"), 1);
  if (held.hold)
    EXPECT_FALSE(HeldAfterRequest()) << "a hold of " << threadclock::HoldSeconds << " s passes the bound";
  else
    EXPECT_TRUE(HeldAfterRequest());
}

// Unheld with the other cores busy; held quiet; held busy at two places.
const HELD HeldCases[] = {
    {FRAME, false, true},      {FIRSTFRAME, false, true}, {PAGEBUILD, false, true}, {DECODE, false, true},
    {FONTATLAS, false, true},  {LOADTASK, false, true},   {FRAME, true, false},     {FIRSTFRAME, true, false},
    {PAGEBUILD, true, false},  {DECODE, true, false},     {FONTATLAS, true, false}, {LOADTASK, true, false},
    {FRAME, true, true},       {LOADTASK, true, true},
};

INSTANTIATE_TEST_SUITE_P(Places, HeldStop, ::testing::ValuesIn(HeldCases),
                         [](const ::testing::TestParamInfo<HELD>& info) {
                           return std::string(Triggers[info.param.place].name) + (info.param.hold ? "Held" : "") +
                                  (info.param.busy ? "Busy" : "Quiet");
                         });

}  // namespace

// ------------------------------------------------ a picture at the upload line
//
// A menu page showing one picture whose texture, mipmaps counted, is all
// one frame may upload: 4096 x 4608 pixels, 96 MiB with its mipmaps (a
// run-length Targa of 740 KB named .png). An interrupt comes once its
// storage is made, before the first band of its upload: the upload ends
// there (its GL storage given back, the texture not kept), the run ends in
// the next frame, and the main thread's own time after the interrupt stays
// under the bound (whole, the upload and its mipmaps held it most of a
// second).

#include <csignal>

#include "LOADBUDGET.h"
#include "STOPREQUEST.h"

namespace {

namespace fs = std::filesystem;
using gameharness::ScriptedGame;

// width x height pixels of 32 bits, rows from the top, each row in runs of
// 128 pixels of one colour (two colours, row by row).
std::string RunLengthTarga(uint16_t width, uint16_t height) {
  std::string targa(18, '\0');
  targa[2] = 10;  // run-length true colour
  targa[12] = char(width & 0xFF), targa[13] = char(width >> 8);
  targa[14] = char(height & 0xFF), targa[15] = char(height >> 8);
  targa[16] = 32;
  targa[17] = 0x28;  // 8 bits of alpha, the first row at the top
  for (uint16_t y = 0; y < height; ++y)
    for (uint16_t x = 0; x < width; x += 128) {
      targa += char(0x80 | 127);
      targa += y % 2 ? std::string("\x20\x60\xa0\xff", 4) : std::string("\xa0\x60\x20\xff", 4);
    }
  return targa;
}

class UploadAtTheLine : public HeldBudgetRun {
 public:
  // The stop request's look for the run, in place of the window's. After
  // the picture's upload line, the first look is the one that lets the
  // upload begin (an upload put off to a later frame, this one having done
  // its share of work, the picture's decode among it, waits for its next
  // line); the interrupt comes at the next, once the texture's storage is
  // made and before its first piece, and the look answers that nothing
  // waits. (Making the storage is one GL call, a third of a second and more
  // for this picture on the software renderer: an interrupt during it waits
  // for it.)
  static bool LookDuringUpload() {
    if (running == nullptr || running->game == nullptr) return false;
    if (phase == UPLOADING) {
      const bool fits =
          QUORL::LOADBUDGET::FitsTheFrame(QUORL::LOADBUDGET::TextureBytes(4096, 4608, 1, false, true));
      phase = fits ? BEGUN : BEFORE;
      return false;
    }
    if (phase != BEGUN) return false;
    phase = INTERRUPTED;
    interruptedIn = running->game->frames;
    running->ClocksAtRequest();
    std::raise(SIGINT);
    return false;
  }

  enum PHASE { BEFORE, UPLOADING, BEGUN, INTERRUPTED };
  static inline UploadAtTheLine* running = nullptr;
  static inline PHASE phase = BEFORE;
  static inline int interruptedIn = 0;
  ScriptedGame* game = nullptr;
};

TEST_F(UploadAtTheLine, AnInterruptBetweenTwoPiecesOfItsUploadEndsItAtTheNext) {
  OwnCopy("graphics");
  const fs::path graphics = fs::path(folder) / "resources" / "graphics";
  fs::create_directories(graphics / "menu");
  const std::string picture = RunLengthTarga(4096, 4608);
  ASSERT_LT(picture.size(), size_t(800000));
  std::ofstream(graphics / "menu" / "line.png", std::ios::binary) << picture;
  Write("graphics/gloamwick.html",
        "<html><head><style>\n#p { width:400px; height:400px; background-image:url(menu/line.png); }\n"
        "</style></head><body>\n<div id=\"p\"></div>\n"
        "<button id=\"start\">empezar</button><button id=\"exit\">salir</button>\n</body></html>\n");

  const std::thread::id mainThread = std::this_thread::get_id();
  running = this;
  phase = BEFORE;
  WatchLines([&](const std::string&, const std::string& text) {
    if (phase == BEFORE && std::this_thread::get_id() == mainThread &&
        text == "Loading texture to GPU : menu/line.png")
      phase = UPLOADING;
  });
  bool uploaded = true;
  RunGame(
      [&](ScriptedGame&, int frame) {
        if (frame == 1) QUORL::STOPREQUEST::SetLook(&LookDuringUpload);
        return true;
      },
      3000,
      [&](ScriptedGame& game) {
        running->game = &game;
        SpeedUpIntro(game, 100);
      },
      [&](ScriptedGame&) {
        const GRPTEXTURE* texture = GRPMATERIALLIBRARY::GetInstance()->FindTexture("menu/line.png");
        uploaded = texture && texture->IsUploaded();
      });
  ClocksAtEnd();
  lockedLog.onLine = nullptr;
  running = nullptr;
  ASSERT_EQ(phase, INTERRUPTED) << "the picture's upload never looked at the request between two pieces";
  EXPECT_TRUE(HeldAfterRequest());
  EXPECT_EQ(lockedLog.Containing("The texture menu/line.png is given up part way: the program is ending").size(), 1u);
  EXPECT_FALSE(uploaded) << "a texture given up is not kept";
  EXPECT_LE(framesRun, interruptedIn + 1) << "the interrupt, in a frame, ends the run in the next";
  EXPECT_EQ(lockedLog.Count("ZMAIN::End", "Application Closed by User Request"), 1);
}

}  // namespace
