// Text containers: construction, the text setters and the value mask.
#include "GRPTEXTCONTAINER.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "FACTORY.h"
#include "LOG.h"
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

namespace {

// Whether the mask holds exactly one conversion, a floating-point one with
// only flags, width and precision (no '*', no length), besides "%%".
bool TakesOneDouble(const std::string& mask) {
  int conversions = 0;
  for (size_t i = 0; i < mask.size(); i++) {
    if (mask[i] != '%') continue;
    if (++i >= mask.size()) return false;
    if (mask[i] == '%') continue;
    while (i < mask.size() && std::strchr("-+ #0", mask[i])) i++;
    while (i < mask.size() && mask[i] >= '0' && mask[i] <= '9') i++;
    if (i < mask.size() && mask[i] == '.') {
      i++;
      while (i < mask.size() && mask[i] >= '0' && mask[i] <= '9') i++;
    }
    if (i >= mask.size() || !std::strchr("fFeEgGaA", mask[i])) return false;
    conversions++;
  }
  return conversions == 1;
}

}  // namespace

std::string GRPTEXTCONTAINER::FormatValue(const std::string& mask, double number) {
  if (mask.empty()) return std::string();  // as printf writes an empty format
  const bool usable = TakesOneDouble(mask);
  if (!usable)
    QUORL::DEBUG::Print(3, "GRPTEXTCONTAINER::FormatValue", "Mask %s does not take one number", mask.c_str());
  char buffer[101];
  const int length = std::snprintf(buffer, sizeof buffer, usable ? mask.c_str() : DefaultMask, number);
  if (length < 0) return std::string();
  return std::string(buffer);
}

void GRPTEXTCONTAINER::ShowValue(double number) {
  value = number;
  const std::string shown = FormatValue(mask, number);
  if (shown == shownText) return;
  shownText = shown;
  SetTextRaw(shown);
}
