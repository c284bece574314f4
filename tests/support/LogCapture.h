// Collects every line handed to the debug printer while it lives, with its
// level and source (16-bit lines narrowed to their low bytes).
#pragma once

#include <string>
#include <vector>

#include "LOG.h"

struct LogLine {
  int level;
  std::string source;
  std::string text;
};

class LogCapture : public QUORL::DEBUG::PRINTER {
 public:
  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Print(int level, const char* source, const char* text) override;
  void PrintW(int level, const char* source, const char16_t* text) override;

  std::vector<LogLine> From(const std::string& source) const;
  std::vector<std::string> TextsFrom(const std::string& source) const;
  int CountAtLevel(int level) const;
  // The level of the last line from any source; -1 before the first.
  int LastLevel() const { return lines.empty() ? -1 : lines.back().level; }

  std::vector<LogLine> lines;
};
