// The program, run as a process of its own, asked to end while its load is
// busy: by Escape (real key input through xdotool), by the window's close
// (the window manager's delete message) and by SIGINT. Each time it must
// end with its usual closing line and exit status, its load stopping on its
// own at the request. The busy load reads a thousand distinct pictures
// listed in fx.json; a second form also lists a picture whose opening never
// returns (a preloaded wrapper of the open call), standing for work that
// never looks at the stop request: the program then gives up on the load
// and still ends.
//
// No verdict here depends on the machine's speed or how busy it is: what
// the load does after the request (it begins no picture after it) is
// proven in-process by StartDuringLoad (badcontent_gltest.cpp); here the
// program's main thread's own processor time from the request to its end
// (the kernel's figure, read once more as it has ended and before it is
// reaped), which other work on the machine does not inflate, stays under
// a bound that a thread held half a second fails (ThreadClock.h). The wall
// time each run took is printed, with the main thread's time to its
// closing line, which parts the engine's end from the process's (a figure
// of bench/held_budget.sh); the
// 4-minute limits only guard against a hang, so that a hung program gives
// this test its verdict within CTest's limit for the suite.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PngWriter.h"
#include "ScriptedGame.h"
#include "TempDirectory.h"
#include "ThreadClock.h"

// Last: Xlib's macros (None, Status, Bool) would change the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int BusyPictures = 1000;
// The main thread's own time from the request to the process's end: what
// is left of the piece of a frame the request came in (the intro's first
// frames read pictures and make their programs and the driver's code, a
// tenth of a second a piece at most in the sanitizer build, looking at the
// request between two), the frame that reads it, the teardown, and the
// process's end after the closing line (its stores destroyed, the
// sanitizer's and the driver's work at exit, a few hundredths of a second):
// 0.03-0.2 s in the sanitizer build, where a thread held half a second after
// the request fails the bound.
constexpr double ProgramEndBound = threadclock::HeldBound;
// Far above any machine's time: only a hang reaches it.
constexpr auto HangGuard = std::chrono::minutes(4);
constexpr const char* ClosedByUser = "ZMAIN::End\tApplication Closed by User Request";
constexpr const char* Finished = "ZMAIN::End\tApplication Closed after finishing execution";
constexpr const char* LoadDone = "Starting------------------";

enum HOW { ESCAPE, CLOSE, INTERRUPT };

std::string ReadWhole(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// Noise, so each picture takes its decoder a while.
pngfixture::Bytes NoisePicture(uint32_t side) {
  pngfixture::Picture picture;
  picture.width = picture.height = side;
  picture.pixels.resize(std::size_t(side) * side * 4);
  uint32_t seed = 12345;
  for (uint8_t& byte : picture.pixels) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return pngfixture::StillPNG(picture);
}

// A window that went away between the look and the use is no failure of
// the program's: the look is made again.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The first shown window of the display whose _NET_WM_PID is the process's
// (the program makes a hidden one first, to set its GL up, and drops it);
// 0 while there is none.
Window WindowOf(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

// What a window manager sends when the user closes the window.
void SendClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

class StopDuringLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempFolder("gloamwick-stop-");
    ASSERT_FALSE(folder.empty());
    const std::string problem = gameharness::PrepareGameFolder(folder);
    ASSERT_TRUE(problem.empty()) << problem;
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    XSetErrorHandler(&IgnoreXErrors);

    // The graphics folder becomes one of the run's own, its entries linked,
    // with a folder of pictures beside them.
    const fs::path resources = fs::path(folder) / "resources";
    const fs::path shared = fs::read_symlink(resources / "graphics");
    fs::remove(resources / "graphics");
    fs::create_directory(resources / "graphics");
    for (const fs::directory_entry& entry : fs::directory_iterator(shared))
      fs::create_symlink(entry.path(), resources / "graphics" / entry.path().filename());
    fs::create_directory(resources / "graphics" / "busy");
    const pngfixture::Bytes picture = NoisePicture(512);
    std::ofstream(resources / "graphics" / "busy" / "stuck-forever.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    // One picture under many names (links, not copies: no disk is spent).
    for (int i = 0; i < BusyPictures; ++i)
      fs::create_hard_link(resources / "graphics" / "busy" / "stuck-forever.png",
                           resources / "graphics" / "busy" / ("busy" + std::to_string(i) + ".png"));
  }

  void TearDown() override {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (display) XCloseDisplay(display);
    if (!folder.empty()) fs::remove_all(folder);
  }

  // fx.json lists the busy pictures, after the stuck one when asked.
  void WriteFx(bool stuck) {
    std::string text = "{ \"fx\": [\n";
    if (stuck)
      text +=
          "{ \"id\": \"stuck\", \"file\": \"busy/stuck-forever.png\", \"x\": 1, \"y\": 1, \"sound\": \"slash1.wav\" "
          "},\n";
    for (int i = 0; i < BusyPictures; ++i) {
      text += "{ \"id\": \"busy" + std::to_string(i) + "\", \"file\": \"busy/busy" + std::to_string(i) +
              ".png\", \"x\": 1, \"y\": 1, \"sound\": \"slash1.wav\" }";
      text += i + 1 < BusyPictures ? ",\n" : "\n";
    }
    text += "] }\n";
    std::ofstream(fs::path(folder) / "resources" / "fx.json", std::ios::binary) << text;
  }

  // Starts the program in the run's folder, its output into log.txt.
  void Start(bool preloadStuckOpen) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
      const std::string text = *variable;
      if (text.rfind("ASAN_OPTIONS=", 0) == 0 || text.rfind("LD_PRELOAD=", 0) == 0) continue;
      variables.push_back(text);
    }
    // The leak checker's scan at exit belongs to the test build, not to the
    // program, and takes a loaded machine a good part of a second: it is
    // left out of the time measured (the game's own tests check for leaks).
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "");
    asanOptions += std::string(asan && *asan ? ":" : "") + "detect_leaks=0";
    if (preloadStuckOpen) {
      // The wrapper comes before the sanitizer's runtime in the list.
      asanOptions += ":verify_asan_link_order=0";
      // Appended in place (g++ 12 warns falsely at -O2 of `std::string(literal) + literal`).
      variables.push_back(std::string("LD_PRELOAD=").append(QUORL_STUCK_OPEN_PRELOAD));
    }
    variables.push_back(asanOptions);
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = QUORL_GAME_PROGRAM;
    char* arguments[] = {program.data(), nullptr};
    const std::string log = folder + "/log.txt";

    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      FILE* out = std::fopen(log.c_str(), "w");
      if (!out) _exit(126);
      dup2(fileno(out), 1);
      dup2(fileno(out), 2);
      execve(arguments[0], arguments, environment.data());
      _exit(127);
    }
  }

  std::string Log() const { return ReadWhole(fs::path(folder) / "log.txt"); }

  // The program's thread "load" has begun (its threads' names, from /proc).
  bool LoadThreadRuns() const {
    std::error_code error;
    for (const fs::directory_entry& task :
         fs::directory_iterator(fs::path("/proc") / std::to_string(child) / "task", error)) {
      std::string name;
      std::ifstream(task.path() / "comm") >> name;
      if (name == "load") return true;
    }
    return false;
  }

  // Waits for the program's window, then lets its load work a while (or,
  // with `stuck`, until the load is held in the open that never returns).
  Window WaitForWindowAndBusyLoad(bool stuck) {
    Window window = 0;
    const auto until = Clock::now() + HangGuard;
    while (!window && Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (waitpid(child, nullptr, WNOHANG) == child) {
        child = 0;
        ADD_FAILURE() << "the program ended before its window showed:\n" << Log();
        return 0;
      }
      window = WindowOf(display, child);
    }
    EXPECT_NE(window, 0u) << "no window within the hang guard";
    if (stuck) {
      while (!fs::exists(fs::path(folder) / "stuck-reached") && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_TRUE(fs::exists(fs::path(folder) / "stuck-reached")) << "the load never reached the stuck picture";
    } else {
      // The window shows before the first frame starts the load: a request
      // then would end a program with no load to stop.
      while (!LoadThreadRuns() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_TRUE(LoadThreadRuns()) << "the load never began";
      // A moment for the load to be well into its pictures: a release build
      // gets through all of them (half decoded, the rest past the load's
      // budget) in about two seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return WindowOf(display, child);
  }

  // Asks the program to end as `how` says; its exit status, the time it
  // took and its main thread's own time after the request, to its closing
  // line (`engine`) and to its end (`ran`), once it has ended (the test
  // fails after the hang guard and kills it).
  int EndAndTime(HOW how, Window window, std::chrono::milliseconds& took, threadclock::AFTERREQUEST& engine,
                 threadclock::AFTERREQUEST& ran) {
    Clock::time_point asked;
    if (how == ESCAPE) {
      // Real key input to the focused window.
      const std::string focus = "xdotool windowfocus --sync " + std::to_string(window) + " >/dev/null 2>&1";
      EXPECT_EQ(std::system(focus.c_str()), 0);
      ran.Request(threadclock::RanNanoseconds(child, child));
      asked = Clock::now();
      EXPECT_EQ(std::system("xdotool key Escape"), 0);
    } else if (how == CLOSE) {
      ran.Request(threadclock::RanNanoseconds(child, child));
      asked = Clock::now();
      SendClose(display, window);
    } else {
      ran.Request(threadclock::RanNanoseconds(child, child));
      asked = Clock::now();
      kill(child, SIGINT);
    }
    // The closing line is the engine's last (ZMAIN::End, as its entry
    // returns): the main thread's clock is read just after a look finds it,
    // late by what the thread ran since it wrote the line (at most one
    // look's interval of 5 ms), never early.
    engine.Request(ran.atRequest);
    std::ifstream log(fs::path(folder) / "log.txt", std::ios::binary);
    std::string unread;
    const auto lookForTheClosingLine = [&] {
      log.clear();
      for (std::string line; !engine.ended && std::getline(log, line);) {
        unread += line;
        if (log.eof()) break;  // a line not yet whole: read on next time
        if (unread.find(ClosedByUser) != std::string::npos || unread.find(Finished) != std::string::npos)
          engine.End(threadclock::RanNanoseconds(child, child));
        unread.clear();
      }
    };
    // Waited for without reaping, so its figures can still be read.
    for (;;) {
      lookForTheClosingLine();
      siginfo_t ended{};
      if (waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child) break;
      if (Clock::now() - asked > HangGuard) {
        ADD_FAILURE() << "the program did not end within " << HangGuard.count() << " minutes:\n" << Log();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    ran.End(threadclock::RanNanoseconds(child, child));
    // Written as the process ended, between two looks: read at its end.
    lookForTheClosingLine();
    int status = 0;
    waitpid(child, &status, 0);
    child = 0;
    return status;
  }

  void Check(HOW how, bool stuck) {
    WriteFx(stuck);
    Start(stuck);
    const Window window = WaitForWindowAndBusyLoad(stuck);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(Log().find(LoadDone), std::string::npos) << "the load ended before the program was asked to";
    std::chrono::milliseconds took{};
    threadclock::AFTERREQUEST engine, ran;
    const int status = EndAndTime(how, window, took, engine, ran);
    const std::string log = Log();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << log;
    EXPECT_EQ(WEXITSTATUS(status), 1) << log;
    EXPECT_TRUE(threadclock::HeldAtMost(ran, "the program's main thread", ProgramEndBound))
        << "of which " << engine.Seconds() << " s to its closing line";
    const char* closing = how == ESCAPE ? Finished : ClosedByUser;
    EXPECT_NE(log.find(closing), std::string::npos) << log;
    if (stuck) {
      EXPECT_NE(log.find("the load has not stopped within"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find("the program is ending: the load stops before"), std::string::npos) << log;
      EXPECT_EQ(log.find("the load has not stopped within"), std::string::npos) << log;
    }
    std::printf("ended %lld ms after it was asked, its main thread running %.3f s of that, %.3f s to its closing line\n",
                static_cast<long long>(took.count()), ran.Seconds(), engine.Seconds());
  }

  std::string folder;
  Display* display = nullptr;
  pid_t child = 0;
};

TEST_F(StopDuringLoad, EscapeEndsTheProgramAndItsBusyLoadStopsOnItsOwn) { Check(ESCAPE, false); }
TEST_F(StopDuringLoad, TheWindowsCloseEndsTheProgramAndItsBusyLoadStopsOnItsOwn) { Check(CLOSE, false); }
TEST_F(StopDuringLoad, AnInterruptEndsTheProgramAndItsBusyLoadStopsOnItsOwn) { Check(INTERRUPT, false); }

// The load never returns from opening a file: the program gives up on it
// after a second of the load's own time and still ends, leaving it be.
TEST_F(StopDuringLoad, AnInterruptEndsTheProgramWhoseLoadIsStuck) { Check(INTERRUPT, true); }
TEST_F(StopDuringLoad, EscapeEndsTheProgramWhoseLoadIsStuck) { Check(ESCAPE, true); }

}  // namespace
