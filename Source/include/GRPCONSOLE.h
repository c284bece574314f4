// GRPCONSOLE: the on-screen console, a widget pass named "quorl::console"
// that is also the debug printer's listener.
//
// Lines the printer hands it are queued, with their level and source, from
// any thread, under the console's own re-entrant mutex; each drawn frame
// moves one queued line into the page as a paragraph under "body", the
// oldest paragraph going once the body holds more than 30 children. The
// colour table gives each level the CSS colour its lines are shown in: 0
// "white", 1 "lightgreen", 3 "yellow", 4 "red"; level 2 and unknown levels
// have none (an empty colour). Releasing TAB hides or shows the console.
//
// A line is never markup: its paragraph is made as a widget with the line
// as its text, so "<" and "&" are shown as written. Lines the console's own
// page edit logs are not queued again, or every line shown would log more.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "GRPWIDGETPASS.h"
#include "LOG.h"

class GRPWIDGET;
class GRPWIDGETPAGE;
class ZMUTEX;

class GRPCONSOLE : public QUORL::DEBUG::PRINTER, public GRPWIDGETPASS {
 public:
  // One printed line.
  struct LINE {
    std::string text;
    int level = 0;
    std::string source;
  };

  // The console's page, loaded by Setup.
  static const char* const PAGE_TEMPLATE;
  // Paragraphs beyond this count push the oldest child out.
  static constexpr size_t MAX_BODY_CHILDREN = 30;

  GRPCONSOLE();
  // Leaves the printer first when it is the printer's listener.
  ~GRPCONSOLE() override;

  // Queue the line; the 16-bit text is converted to UTF-8.
  void Print(int level, const char* source, const char* text) override;
  void PrintW(int level, const char* source, const char16_t* text) override;

  // The page made from the template, registered and opened when no page
  // is open; the console becomes the printer's listener; then the widget
  // pass's Setup and its answer.
  bool Setup() override;
  // Under the console's mutex: the pass drawn (nothing while disabled),
  // the body found once, one line flushed, and a released TAB (code 4)
  // turns the pass off or on. True.
  bool Draw() override;
  // One queued line into the page as a paragraph; nothing with an empty
  // queue. A line without a body to go to is still taken off.
  void Flush();

  // The colour name of the level; empty for a level without one.
  std::string GetColor(int level) const;
  // The first queued line, taken off the queue; false when none is queued.
  bool TakeLine(LINE& line);
  size_t GetQueuedCount();
  // The page's "body", once a draw has found it; null before.
  GRPWIDGET* GetBody() const { return body; }

  // The body's death is heard, so a page rebuilt from elsewhere is found
  // again instead of written into.
  bool Notify(int message, GRPSUBJECT* subject) override;
  using GRPSUBJECT::Notify;

 private:
  ZMUTEX* consoleMutex = nullptr;
  std::deque<LINE> lines;
  std::map<int, std::string> colors;
  GRPWIDGET* body = nullptr;
  GRPWIDGETPAGE* consolePage = nullptr;  // owned by the pass
  // Set while Flush edits the page: lines that edit logs are dropped.
  bool flushing = false;
};
