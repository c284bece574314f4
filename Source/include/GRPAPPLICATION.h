// GRPAPPLICATION: the base of every application. It owns the main window
// (screen), its OpenGL context, the renderer with the main scene, the
// configuration and the main timer; it runs the frame state machine that the
// main loop drives once per pass, and it records why the application ends.
// A derived application (QUORL::APPLICATION, then the game) replaces the
// hooks: Configure, Start, UpdateLogic, Teardown, OnNotify ...
//
// Frame states: 1 waiting for the window, 2 logic only (no renderer),
// 3 first frame due, 4 running. Update in state 4 clears, draws the retained
// scenes, runs UpdateLogic, presents (swap, snapshot, deferred GL deletions,
// profiler, FrameMilliseconds), then updates the input devices and the sound.
//
// Exit reasons (they travel in a quit message's parameter, so the values
// are fixed): 0 none, 1 critical error, 2 finished, 3 closed by the user,
// 4 operating-system shutdown, 5 version updater, 6 restart. The first
// non-zero reason stays for the application's life.
//
// Sections: shared values; exit reasons and flags; the class (non-virtual
// access, virtual operations in table order, fields).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GRPCONFIG.h"
#include "OBSERVER.h"

class GRPCONTEXT;
class GRPLOADERINTERFACE;
class GRPRENDERER;
class GRPSCENE;
class GRPSCREEN;
class INPDEVICE;
class ZMAIN;
namespace QUORL {
class TIMER;
}

// ---- shared values ------------------------------------------------------------------------------

// The length of the last completed frame in whole milliseconds; written by
// the application frame once per frame (and copied into
// GRPNODE::FrameMilliseconds for the retained nodes).
extern uint32_t FrameMilliseconds;
// The main screen's size, written when the main window is made (640 by 480
// before that).
extern int ScreenWidth;
extern int ScreenHeight;

// ---- exit reasons and flags ------------------------------------------------------------------------

namespace ZEXITREASON {
enum : int32_t {
  NONE = 0,
  CRITICAL_ERROR = 1,
  FINISHED = 2,
  USER_REQUEST = 3,
  SYSTEM_SHUTDOWN = 4,
  VERSION_UPDATER = 5,
  RESTART = 6,
};
}  // namespace ZEXITREASON

class GRPAPPLICATION : public GRPOBSERVER {
 public:
  // Start-up options. 0x20 and 0x08 are set by default and nothing tests them.
  enum FLAG : uint32_t {
    FLAG_CREATE_INPUT = 0x04,
    FLAG_RESERVED_08 = 0x08,
    FLAG_CREATE_MAIN_SCREEN = 0x10,
    FLAG_RESERVED_20 = 0x20,
    FLAG_READ_CONFIG_FILE = 0x40,
    FLAG_DEFAULTS = 0x7C,
  };
  enum STATE : int32_t {
    STATE_WAITING_FOR_WINDOW = 1,
    STATE_LOGIC_ONLY = 2,
    STATE_FIRST_FRAME = 3,
    STATE_RUNNING = 4,
  };

  // Makes the platform factory when there is none, takes a running timer from
  // it and sets the shared window settings to a 960 by 540 window at 0, 0.
  GRPAPPLICATION();
  // Deletes the main timer. The screen, context and renderer are End's.
  ~GRPAPPLICATION() override;
  GRPAPPLICATION(const GRPAPPLICATION&) = delete;
  GRPAPPLICATION& operator=(const GRPAPPLICATION&) = delete;

  // ---------------------------------------------------------- non-virtual access
  // Stores the reason only while none is stored: the first reason wins.
  void SetExitReason(int32_t reason);
  int32_t GetExitReason() const { return exitReason; }
  // Teardown marks that a thread of the application would not end in time
  // and still works on what the application built (its stores, caches,
  // decoders): nothing may be destroyed under it, so the main object ends
  // the process once it has logged its closing line.
  void SetThreadsStillRunning() { threadsStillRunning = true; }
  bool ThreadsStillRunning() const { return threadsStillRunning; }
  // The key (an input code) whose press asks the program to end: the main
  // object sets the stop request as its message is pumped, and a long step
  // on the main thread finds it waiting in the queue. The application still
  // reads the key from its keyboard as any other. -1 (the default): none.
  void SetStopKey(int32_t inputCode) { stopKey = inputCode; }
  int32_t GetStopKey() const { return stopKey; }
  void SetMain(ZMAIN* value) { main = value; }
  ZMAIN* GetMain() const { return main; }
  void SetName(const std::string& value) { name = value; }
  const std::string& GetName() const { return name; }
  // The name the main window shows in the desktop's title bar and task
  // list; empty (the engine's own default) leaves the window untitled.
  // Read when the main screen is made.
  void SetWindowTitle(const std::string& value) { windowTitle = value; }
  const std::string& GetWindowTitle() const { return windowTitle; }
  void SetConfigFileName(const std::string& value) { configFileName = value; }
  const std::string& GetConfigFileName() const { return configFileName; }
  GRPSCREEN* GetScreen() const { return screen; }
  GRPCONTEXT* GetContext() const { return context; }
  GRPSCENE* GetMainScene() const { return mainScene; }
  GRPRENDERER* GetRenderer() const { return renderer; }
  INPDEVICE* GetKeyboard() const { return keyboard; }
  INPDEVICE* GetMouse() const { return mouse; }
  int32_t GetState() const { return state; }
  uint32_t GetFlags() const { return flags; }
  void SetFlags(uint32_t value) { flags = value; }
  GRPCONFIG& GetConfig() { return config; }
  QUORL::TIMER* GetMainTimer() const { return mainTimer; }
  int32_t GetMajorVersion() const { return versionMajor; }
  int32_t GetMinorVersion() const { return versionMinor; }
  int32_t GetPatchVersion() const { return versionPatch; }

  // ---------------------------------------------------------- virtual operations
  // Observer entry: 12 from a loader task (kind 34) → OnLoaderTaskFailed,
  // then OnNotify; 20 from the loader (kind 35) → OnLoadingDone, then
  // OnNotify; 31 → OnLoadingDone only; anything else → OnNotify.
  bool Notify(int message, GRPSUBJECT* subject) override;
  // One step of the frame state machine; false ends the main loop.
  virtual bool Update();
  // Frame accounting: profiler statistics and reset, FrameMilliseconds, the
  // main timer restarts.
  virtual void EndFrame();
  // Finds or makes the keyboard and the mouse and makes four gamepads, all
  // registered with the input manager. True.
  virtual bool InitInput();
  // Dropped files as UTF-8 paths in drop order; ignored here (false).
  virtual bool OnDropFiles(std::vector<std::string>& files);
  // Start-up: resource root, Configure, configuration file, main screen or
  // input; false at the first step that fails.
  virtual bool Init();
  // Shut-down: Teardown, then the renderer, the screen, the context and the
  // loading screen go; answers OnEnd. When Teardown left a thread running
  // (ThreadsStillRunning) nothing after it is torn down: End logs its line
  // for the exit reason and answers false.
  virtual bool End();
  // The running state's frame: clear, DrawScenes, UpdateLogic, Present.
  virtual bool RunFrame();
  virtual void DrawScenes();
  // Swap, context check, snapshot and deferred GL deletions, then EndFrame.
  virtual bool Present();
  // Start; then the renderer refreshes its scenes and picks its clear mask.
  virtual bool FirstFrame();
  virtual bool NotifyLoadingDone() { return OnLoadingDone(); }
  // Makes the renderer with the main scene "MainScene" and initialises it.
  virtual bool CreateRenderer();
  virtual bool DeleteRenderer();
  virtual bool WindowCreated();
  virtual bool InitMainScreen();
  virtual bool ClearScenes();
  virtual bool DeleteScreen();
  // The resource root is the working folder followed by "/resources".
  virtual bool SetResourceRoot();
  virtual bool LoadConfigurationFromFile();
  virtual bool SetVersion(int32_t major, int32_t minor, int32_t patch);
  // Name, version and build time; built on the first call and kept for the
  // process's life.
  virtual std::string GetVersionString();
  // The date and time the engine library was compiled ("Jul 24 2026 07:20:59"),
  // stamped in one place so that every text showing it agrees.
  static const char* BuildDate();
  virtual bool OnWindowCreated() { return true; }
  virtual bool Configure() { return true; }
  virtual bool Start() { return true; }
  virtual bool Teardown() { return true; }
  virtual bool OnEnd() { return true; }
  virtual bool OnStarted() { return true; }
  // The application's own per-frame work; false ends it with reason 2.
  virtual bool UpdateLogic() { return true; }
  // The low byte of a typed character.
  virtual bool OnChar(uint8_t) { return true; }
  virtual bool OnLoadingDone() { return true; }
  virtual bool OnLoaderTaskFailed(GRPSUBJECT*) { return true; }
  virtual bool OnNotify(int, GRPSUBJECT*) { return true; }
  virtual bool OnConfigurationLoaded() { return true; }
  virtual bool OnReboot();
  // Writes "zrash.log" in the resource root with the version and the stored
  // crash lines; true.
  virtual bool WriteCrashLog();
  // A loading screen over the main scene (the number, in decimal, names its
  // background in "graphics"; the program is the library's of that name)
  // that the application observes, with one task for the font file in
  // "fonts" in the object library's loader, which is then started. False at
  // the first step that fails; a loading screen made before is replaced.
  virtual bool InitLoaderInterface(const std::string& fontFile, int number, const std::string& programName);
  GRPLOADERINTERFACE* GetLoadingScreen() const { return loadingScreen; }

 protected:
  GRPSCREEN* screen = nullptr;
  GRPCONTEXT* context = nullptr;
  GRPRENDERER* renderer = nullptr;
  GRPSCENE* mainScene = nullptr;
  INPDEVICE* keyboard = nullptr;  // owned by the input manager
  INPDEVICE* mouse = nullptr;     // owned by the input manager
  // The loading screen InitLoaderInterface made; End deletes it.
  GRPLOADERINTERFACE* loadingScreen = nullptr;
  ZMAIN* main = nullptr;
  std::string name = "unnamed";
  int32_t versionMajor = 0;
  int32_t versionMinor = 0;
  int32_t versionPatch = 0;
  int32_t state = STATE_FIRST_FRAME;
  int32_t exitReason = ZEXITREASON::NONE;
  bool threadsStillRunning = false;
  int32_t stopKey = -1;
  uint32_t flags = FLAG_DEFAULTS;
  std::string windowTitle;
  std::string configFileName;
  GRPCONFIG config;
  QUORL::TIMER* mainTimer = nullptr;
  // Lines for the crash log; nothing records any yet.
  std::vector<std::string> crashLines;
};
