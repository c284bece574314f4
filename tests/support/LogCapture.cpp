/*
 * Installs itself as the debug printer and keeps lines in order of arrival for the queries to
 * filter. The destructor sets no printer rather than an earlier one, so captures should not be
 * nested.
 */
#include "LogCapture.h"

LogCapture::LogCapture() { QUORL::DEBUG::SetPrinter(this); }

LogCapture::~LogCapture() { QUORL::DEBUG::SetPrinter(nullptr); }

void LogCapture::Print(int level, const char* source, const char* text) {
  // A std::string cannot be built from null, so null becomes empty text.
  lines.push_back({level, source ? source : "", text ? text : ""});
}

void LogCapture::PrintW(int level, const char* source, const char16_t* text) {
  std::string narrow;
  for (; text && *text; text++) narrow += static_cast<char>(*text);
  lines.push_back({level, source ? source : "", narrow});
}

std::vector<LogLine> LogCapture::From(const std::string& source) const {
  std::vector<LogLine> found;
  for (const LogLine& line : lines) {
    if (line.source == source) found.push_back(line);
  }
  return found;
}

std::vector<std::string> LogCapture::TextsFrom(const std::string& source) const {
  std::vector<std::string> texts;
  // From returns copies; its temporary vector lives until the loop ends.
  for (const LogLine& line : From(source)) texts.push_back(line.text);
  return texts;
}

int LogCapture::CountAtLevel(int level) const {
  int count = 0;
  for (const LogLine& line : lines) count += line.level == level;
  return count;
}
