// GRPCONSOLE: the on-screen console, a widget pass named "quorl::console"
// that is also a listener of the debug printer.
//
// Lines the printer hands it are queued, with their level and source, from
// any thread (under the console's own mutex). The colour table gives each
// level the CSS colour its lines are shown in: 0 "white", 1 "lightgreen",
// 3 "yellow", 4 "red"; level 2 and unknown levels have none.
//
// So far the console is its pass part and its queue: showing the lines needs
// HTML pages, which the widget pass cannot read yet, so nothing attaches the
// console to the printer (a queue nobody empties would only grow).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "GRPWIDGETPASS.h"
#include "LOG.h"

class ZMUTEX;

class GRPCONSOLE : public QUORL::DEBUG::PRINTER, public GRPWIDGETPASS {
 public:
  // One printed line.
  struct LINE {
    std::string text;
    int level = 0;
    std::string source;
  };

  GRPCONSOLE();
  // Leaves the printer first when it is the printer's listener.
  ~GRPCONSOLE() override;

  // Queue the line; the 16-bit text is converted to UTF-8.
  void Print(int level, const char* source, const char* text) override;
  void PrintW(int level, const char* source, const char16_t* text) override;

  // The colour name of the level; empty for a level without one.
  std::string GetColor(int level) const;
  // The first queued line, taken off the queue; false when none is queued.
  bool TakeLine(LINE& line);
  size_t GetQueuedCount();

 private:
  ZMUTEX* consoleMutex = nullptr;
  std::deque<LINE> lines;
  std::map<int, std::string> colors;
};
