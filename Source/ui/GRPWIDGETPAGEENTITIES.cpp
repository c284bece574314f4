// GRPWIDGETPAGEHTML: the text clean-up run before a page is parsed. "\u"
// escapes first, then character references, each in one pass over the text.
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "GRPWIDGETPAGEHTML.h"
#include "UTF8.h"

namespace {

constexpr uint32_t REPLACEMENT = 0xFFFD;
constexpr uint32_t LAST_CODE_POINT = 0x10FFFF;
constexpr uint32_t PERCENT = 37;

// The named references a page may use; "nbsp" is a plain blank because the
// layout breaks lines only at blanks.
const std::unordered_map<std::string_view, uint32_t>& NamedReferences() {
  static const std::unordered_map<std::string_view, uint32_t> table = {
      {"iquest", 0x00BF}, {"iexcl", 0x00A1},  {"euro", 0x20AC},   {"aacute", 0x00E1}, {"eacute", 0x00E9},
      {"iacute", 0x00ED}, {"oacute", 0x00F3}, {"uacute", 0x00FA}, {"ntilde", 0x00F1}, {"Aacute", 0x00C1},
      {"Eacute", 0x00C9}, {"Iacute", 0x00CD}, {"Oacute", 0x00D3}, {"Uacute", 0x00DA}, {"Ntilde", 0x00D1},
      {"gt", 0x003E},     {"lt", 0x003C},     {"apos", 0x0027},   {"cent", 0x00A2},   {"copy", 0x00A9},
      {"reg", 0x00AE},    {"nbsp", 0x0020},   {"hellip", 0x2026}, {"ndash", 0x2013},  {"mdash", 0x2014},
      {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"trade", 0x2122},
      {"bull", 0x2022},   {"deg", 0x00B0},    {"amp", 0x0026},    {"quot", 0x0022}};
  return table;
}

// The four characters after "\u" read as a stream reads a hexadecimal
// number: leading hexadecimal digits, blanks before them allowed.
bool ReadEscape(const std::string& text, size_t at, uint32_t& value) {
  std::istringstream stream(text.substr(at, 4));
  unsigned int read = 0;
  if (!(stream >> std::hex >> read)) return false;
  value = read;
  return true;
}

// "\uXXXX" is at `at`; enough room is checked by the caller.
bool IsEscapeAt(const std::string& text, size_t at) {
  return at + 6 <= text.size() && text[at] == '\\' && text[at + 1] == 'u';
}

void ConvertEscapes(std::string& text) {
  if (text.find("\\u") == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t value = 0;
    if (!IsEscapeAt(text, i) || !ReadEscape(text, i + 2, value)) {
      out += text[i++];
      continue;
    }
    if (value < 0xD800 || value > 0xDFFF) {
      AppendUTF8(out, value);
      i += 6;
    } else if (value >= 0xDC00) {
      AppendUTF8(out, REPLACEMENT);
      i += 6;
    } else {
      uint32_t low = 0;
      if (IsEscapeAt(text, i + 6) && ReadEscape(text, i + 8, low) && low >= 0xDC00 && low <= 0xDFFF) {
        AppendUTF8(out, (((value - 0xD800) << 10) | (low - 0xDC00)) + 0x10000);
        i += 12;
      } else {
        AppendUTF8(out, REPLACEMENT);
        i += 6;
      }
    }
  }
  text.swap(out);
}

// An unsigned read of the whole number at the start (blanks and a sign
// allowed); false on no digits or overflow.
bool ReadNumber(const std::string& digits, int base, unsigned long long& value) {
  const char* start = digits.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(start, &end, base);
  return end != start && errno != ERANGE;
}

// The character for the reference's name; false when there is none.
bool ResolveReference(const std::string& name, std::string& out) {
  if (name.empty() || name[0] != '#') {
    const auto& table = NamedReferences();
    auto found = table.find(name);
    if (found == table.end()) return false;
    AppendUTF8(out, found->second);
    return true;
  }
  unsigned long long value = 0;
  const bool hex = name.size() > 2 && (name[1] == 'x' || name[1] == 'X');
  if (!ReadNumber(name.substr(hex ? 2 : 1), hex ? 16 : 10, value) || value > LAST_CODE_POINT) return false;
  AppendUTF8(out, static_cast<uint32_t>(value));
  // A lone "%" would be read as a format by the text setters.
  if (value == PERCENT) AppendUTF8(out, PERCENT);
  return true;
}

void ConvertReferences(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    const size_t semicolon = text.find(';', i + 1);
    if (semicolon == std::string::npos) {
      out += text[i++];
      continue;
    }
    const size_t blank = text.find(' ', i + 1);
    if (blank != std::string::npos && blank < semicolon) {
      out += text[i++];
      continue;
    }
    const std::string name = text.substr(i + 1, semicolon - i - 1);
    if (!ResolveReference(name, out)) out.append(text, i, semicolon - i + 1);
    i = semicolon + 1;
  }
  text.swap(out);
}

}  // namespace

void GRPWIDGETPAGEHTML::ConvertText(std::string& text) {
  ConvertEscapes(text);
  ConvertReferences(text);
}

void GRPWIDGETPAGEHTML::ConvertEntities(std::string& text) { ConvertText(text); }

void GRPWIDGETPAGEHTML::LowerCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}
