// The value mask: a number written through outside text (a model file's
// "UserMask"), so the mask is checked before it is used as a format.
#include <cstdio>
#include <cstring>

#include "GRPTEXTCONTAINER.h"
#include "LOG.h"

namespace {

// Whether the mask holds exactly one conversion, a floating-point one with
// only flags, a width and a precision of at most two digits each (the text
// is cut at 100 bytes, and a huge width would only cost time), besides
// "%%". No '*', no length modifier, no NUL byte.
bool TakesOneDouble(const std::string& mask) {
  if (mask.find('\0') != std::string::npos) return false;
  auto digits = [&mask](size_t& i) {
    const size_t first = i;
    while (i < mask.size() && mask[i] >= '0' && mask[i] <= '9') i++;
    return i - first <= 2;
  };
  int conversions = 0;
  for (size_t i = 0; i < mask.size(); i++) {
    if (mask[i] != '%') continue;
    if (++i >= mask.size()) return false;
    if (mask[i] == '%') continue;
    while (i < mask.size() && std::strchr("-+ #0", mask[i])) i++;
    if (!digits(i)) return false;
    if (i < mask.size() && mask[i] == '.') {
      i++;
      if (!digits(i)) return false;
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
