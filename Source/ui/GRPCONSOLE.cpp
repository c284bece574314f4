// GRPCONSOLE: the console's pass part and its line queue.
#include "GRPCONSOLE.h"

#include "FACTORY.h"
#include "GRPSTRING.h"
#include "ZMUTEX.h"

GRPCONSOLE::GRPCONSOLE() : colors{{0, "white"}, {1, "lightgreen"}, {3, "yellow"}, {4, "red"}} {
  SetName("quorl::console");
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  consoleMutex = factory ? factory->CreateMutex() : nullptr;
}

GRPCONSOLE::~GRPCONSOLE() {
  if (QUORL::DEBUG::GetPrinter() == this) QUORL::DEBUG::SetPrinter(nullptr);
  delete consoleMutex;
  consoleMutex = nullptr;
}

void GRPCONSOLE::Print(int level, const char* source, const char* text) {
  LINE line{text ? text : "", level, source ? source : ""};
  ZMUTEXLOCK lock(consoleMutex);
  lines.push_back(std::move(line));
}

void GRPCONSOLE::PrintW(int level, const char* source, const char16_t* text) {
  LINE line{text ? GRPSTRING(text).ConvertToStdString() : std::string(), level, source ? source : ""};
  ZMUTEXLOCK lock(consoleMutex);
  lines.push_back(std::move(line));
}

std::string GRPCONSOLE::GetColor(int level) const {
  auto found = colors.find(level);
  return found == colors.end() ? std::string() : found->second;
}

bool GRPCONSOLE::TakeLine(LINE& line) {
  ZMUTEXLOCK lock(consoleMutex);
  if (lines.empty()) return false;
  line = std::move(lines.front());
  lines.pop_front();
  return true;
}

size_t GRPCONSOLE::GetQueuedCount() {
  ZMUTEXLOCK lock(consoleMutex);
  return lines.size();
}
