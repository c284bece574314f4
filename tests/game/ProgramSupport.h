// What the program's tests share beyond the harness.
//
// GAMEPROGRAM: the harness fixture running the game's own hooks (start with
// the load thread and the intro, update, notifications, teardown). The
// frames drawn while the load works are as many as the machine needs: they
// are not counted against a run's frame limit.
//
// LockedLog: the load thread logs beside the main thread, so the test's
// printer takes every line under a lock; GAMEPROGRAM installs it in place
// of the harness's capture.
//
// SpeedUpIntro: an intro whose 40 seconds pass in fewer frames, on clocks
// the test drives (the menu page's buttons: PageButton.h).
//
// ANIMATIONSETS: the model readers make one animation set per model
// file and nobody deletes it. The harness deletes the sets of the objects
// still in the game's scenes when the run ends; the game's own teardown has
// by then deleted the card and book objects, whose sets a test finds by
// the model files' names and deletes after the run (those the harness does
// not).
#pragma once

#include <functional>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ANIMATION.h"
#include "GLOAMWICK.h"
#include "GameHarness.h"
#include "PageButton.h"
#include "LOG.h"
#include "OBJECT.h"

class LockedLog : public QUORL::DEBUG::PRINTER {
 public:
  LockedLog() = default;
  ~LockedLog() override { QUORL::DEBUG::SetPrinter(nullptr); }
  LockedLog(const LockedLog&) = delete;
  LockedLog& operator=(const LockedLog&) = delete;

  void Install() { QUORL::DEBUG::SetPrinter(this); }

  void Print(int level, const char* source, const char* text) override {
    {
      std::lock_guard<std::mutex> hold(mutex);
      lines.push_back({level, source ? source : "", text ? text : ""});
    }
    if (onLine) onLine(source ? source : "", text ? text : "");
  }
  void PrintW(int level, const char* source, const char16_t* text) override {
    std::string narrow;
    for (; text && *text; text++) narrow += static_cast<char>(*text);
    std::lock_guard<std::mutex> hold(mutex);
    lines.push_back({level, source ? source : "", narrow});
  }

  int Count(const std::string& source, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex);
    int count = 0;
    for (const LINE& line : lines) count += line.source == source && line.text == text;
    return count;
  }
  // The level of the first such line; -1 when there is none.
  int LevelOf(const std::string& source, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex);
    for (const LINE& line : lines) {
      if (line.source == source && line.text == text) return line.level;
    }
    return -1;
  }
  // The place of the first line whose text holds the piece among all lines
  // logged; -1 when there is none.
  long FirstHolding(const std::string& piece) {
    std::lock_guard<std::mutex> hold(mutex);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].text.find(piece) != std::string::npos) return long(i);
    }
    return -1;
  }
  // True when a line from the place `from` on holds the piece; `from` moves
  // past the lines looked at, so a caller asking every frame reads each
  // line once.
  bool HoldsSince(const std::string& piece, std::size_t& from) {
    std::lock_guard<std::mutex> hold(mutex);
    for (; from < lines.size(); ++from) {
      if (lines[from].text.find(piece) != std::string::npos) return true;
    }
    return false;
  }
  // Every line whose text holds the piece, as "source|text".
  // Sees each narrow line as it is printed, on the printing thread, after
  // it is kept: a test acts at a known point of the program's work. Set
  // before the run and left alone during it.
  std::function<void(const std::string& source, const std::string& text)> onLine;

  std::vector<std::string> Containing(const std::string& piece) {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<std::string> found;
    for (const LINE& line : lines) {
      if (line.text.find(piece) != std::string::npos) found.push_back(line.source + "|" + line.text);
    }
    return found;
  }

 private:
  struct LINE {
    int level;
    std::string source;
    std::string text;
  };
  std::mutex mutex;
  std::vector<LINE> lines;
};

// A frame of a run whose clocks the test drives: a 60th of a second.
constexpr int DrivenFrameMilliseconds = 16;

// The game's clocks driven by the frame count (ScriptedGame::DriveClocks),
// with the intro's steps this many times faster than the frames.
inline void SpeedUpIntro(gameharness::ScriptedGame& game, int factor) {
  game.DriveClocks(DrivenFrameMilliseconds, factor * DrivenFrameMilliseconds, DrivenFrameMilliseconds);
}

// The harness with the game's own hooks: the thread-safe log and a frame
// limit.
class GAMEPROGRAM : public gameharness::GameHarness {
 protected:
  using ScriptedGame = gameharness::ScriptedGame;

  // `more` adds to the set-up; `atTeardown` sees the game after its
  // teardown hook. Each frame before the load has returned (its budget's
  // closing line) moves the frame limit on by one, up to
  // LoadingFrameAllowance such frames, counted in loadingFrames.
  void RunGame(ScriptedGame::SCRIPT script, int frameLimit, std::function<void(ScriptedGame&)> more = {},
               std::function<void(ScriptedGame&)> atTeardown = {}) {
    loadingFrames = 0;
    bool loaded = false;
    std::size_t looked = 0;
    const auto counted = [&](ScriptedGame& game, int frame) {
      if (!loaded) loaded = lockedLog.HoldsSince("Pictures and sounds decoded", looked);
      if (!loaded && loadingFrames < LoadingFrameAllowance) {
        ++loadingFrames;
        ++game.frameLimit;
      }
      return script(game, frame);
    };
    Run(counted, [&](ScriptedGame& game) {
      game.runGameHooks = true;
      game.frameLimit = frameLimit;
      lockedLog.Install();
      game.onTeardown = [&](ScriptedGame& self) {
        if (atTeardown) atTeardown(self);
      };
      if (more) more(game);
    });
  }
  bool LogFileWritten() const { return std::filesystem::exists(folder + "/resources/log.log"); }

  static constexpr int LoadingFrameAllowance = 30000;
  LockedLog lockedLog;
  // The frames of the last run drawn while the load worked.
  int loadingFrames = 0;
};
