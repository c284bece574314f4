// Text containers: construction, the text setters and the value mask.
#include "GRPTEXTCONTAINER.h"

#include <cstdio>
#include <vector>

#include "FACTORY.h"
#include "ZMUTEX.h"

GRPTEXTCONTAINER::GRPTEXTCONTAINER() {
  SetSize(DefaultLayoutSize);
  QUORL::FACTORY* platform = QUORL::FACTORY::Instance();
  mutex = platform ? platform->CreateMutex() : nullptr;
}

GRPTEXTCONTAINER::~GRPTEXTCONTAINER() {
  delete mutex;
  mutex = nullptr;
}

void GRPTEXTCONTAINER::SetSize(int32_t value) {
  size = value;
  alignTool.size = value;
}

bool GRPTEXTCONTAINER::SetText(const char* format, ...) {
  if (!format) return false;
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length < 0) {
    va_end(arguments);
    return false;
  }
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  va_end(arguments);
  return SetTextRaw(std::string(buffer.data(), static_cast<size_t>(length)));
}

bool GRPTEXTCONTAINER::SetTextRaw(const std::string& value) {
  if (value == text) return true;
  text = value;
  UpdateContent(true);
  return true;
}

void GRPTEXTCONTAINER::ShowValue(double number) {
  value = number;
  const std::string shown = FormatValue(mask, number);
  if (shown == shownText) return;
  shownText = shown;
  SetTextRaw(shown);
}
