// The JSON reader's node: value conversions, assignment, navigation; the
// text helpers; and whole-file loading.
//
// Sections: conversions; assignment; navigation; text helpers; file.
#include "JSON.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#include "FACTORY.h"
#include "FILELIMITS.h"
#include "GRPFILE.h"
#include "LOG.h"
#include "UTF8.h"

namespace std {
namespace json {
namespace {

// --- conversions ------------------------------------------------------------

// The conversions only look at values that begin with a digit or "-".
bool Convertible(std::string_view value) {
  return !value.empty() && ((value[0] >= '0' && value[0] <= '9') || value[0] == '-');
}

// The value as a C text for the library's conversions: on the stack when
// short (every number is), else in a string.
class C_TEXT {
 public:
  explicit C_TEXT(std::string_view value) {
    if (value.size() < sizeof small) {
      std::memcpy(small, value.data(), value.size());
      small[value.size()] = '\0';
      pointer = small;
    } else {
      large.assign(value);
      pointer = large.c_str();
    }
  }
  const char* c_str() const { return pointer; }

 private:
  char small[128];
  std::string large;
  const char* pointer;
};

// The longest leading signed number; false when there is none or it does
// not fit 64 bits.
bool ReadSigned(std::string_view value, long long& out) {
  const C_TEXT copy(value);
  const char* begin = copy.c_str();
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(begin, &end, 10);
  return end != begin && errno != ERANGE;
}

// Unsigned conversion the way the C library does it at a given width: an
// optional "-" negates the magnitude modulo 2^bits; a magnitude above the
// width's maximum is out of range.
bool ReadUnsigned(std::string_view value, unsigned long long max, unsigned long long& out) {
  const C_TEXT copy(value);
  const char* p = copy.c_str();
  const bool negative = *p == '-';
  if (negative) ++p;
  if (*p < '0' || *p > '9') return false;  // no digits: no number ("-", "-x", "-+1")
  char* end = nullptr;
  errno = 0;
  const unsigned long long magnitude = std::strtoull(p, &end, 10);
  if (errno == ERANGE || magnitude > max) return false;
  out = negative ? (0 - magnitude) & max : magnitude;
  return true;
}

long long ToSigned(std::string_view value, long long min, long long max) {
  long long number = 0;
  if (!Convertible(value) || !ReadSigned(value, number) || number < min || number > max) return 0;
  return number;
}

unsigned long long ToUnsigned(std::string_view value, unsigned long long max) {
  unsigned long long number = 0;
  if (!Convertible(value) || !ReadUnsigned(value, max, number)) return 0;
  return number;
}

// --- assignment helpers -----------------------------------------------------

std::string FormatFixed(double number) {
  char small[64];
  const int length = std::snprintf(small, sizeof small, "%f", number);
  if (length < 0) return std::string();
  if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, static_cast<std::size_t>(length));
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%f", number);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// An empty node of its own for every out-of-range index. The caller may hold
// it, write to it or look keys up in it for as long as it likes, on any
// thread, so none is ever emptied, reused or freed: each costs one node, and
// each asking is a programming error already reported by a warning line.
node& OutOfRangeChild() {
  static std::mutex guard;
  static auto* kept = new std::deque<node>();  // reachable to the end: no leak report
  std::lock_guard<std::mutex> lock(guard);
  return kept->emplace_back();
}

}  // namespace

bool node::operator==(const char* text) const { return text != nullptr && value == text; }

node::operator bool() const { return !(value.empty() || value == "no" || value == "false"); }

node::operator int() const { return static_cast<int>(ToSigned(value, INT32_MIN, INT32_MAX)); }

node::operator long() const { return static_cast<long>(ToSigned(value, INT32_MIN, INT32_MAX)); }

node::operator long long() const {
  return ToSigned(value, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
}

node::operator unsigned long() const { return static_cast<unsigned long>(ToUnsigned(value, UINT32_MAX)); }

node::operator unsigned int() const { return static_cast<unsigned int>(ToUnsigned(value, UINT32_MAX)); }

node::operator unsigned long long() const { return ToUnsigned(value, std::numeric_limits<unsigned long long>::max()); }

node::operator float() const {
  if (!Convertible(value)) return 0.0f;
  const C_TEXT copy(value);
  const char* begin = copy.c_str();
  char* end = nullptr;
  errno = 0;
  const float number = std::strtof(begin, &end);
  if (end == begin || errno == ERANGE) return 0.0f;
  return number;
}

// --- assignment -------------------------------------------------------------

node& node::operator=(const char* text) {
  value = text ? text : "";
  return *this;
}

node& node::operator=(const std::string& text) {
  value = text;
  return *this;
}

node& node::operator=(int number) {
  value = std::to_string(number);
  return *this;
}

node& node::operator=(unsigned int number) {
  value = std::to_string(number);
  return *this;
}

node& node::operator=(float number) {
  value = FormatFixed(number);
  return *this;
}

node& node::operator=(double number) {
  value = FormatFixed(number);
  return *this;
}

// --- navigation -------------------------------------------------------------

node& node::operator[](const std::string& key) { return children[key]; }

node& node::operator[](const char* key) { return children[key ? key : ""]; }

node& node::ChildAt(unsigned long long index) {
  if (index < children.size()) {
    auto it = children.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return it->second;
  }
  QUORL::DEBUG::Print(3, "std::json::node::operator[]", "Child %llu asked of a node with %zu children", index,
                      children.size());
  return OutOfRangeChild();
}

node& node::path(const std::string& dotted) {
  node* current = this;
  std::size_t begin = 0;
  while (true) {
    const std::size_t dot = dotted.find('.', begin);
    if (dot == std::string::npos) return (*current)[dotted.substr(begin)];
    current = &(*current)[dotted.substr(begin, dot - begin)];
    begin = dot + 1;
  }
}

void node::clear() {
  children.clear();
  elements.clear();
}

// --- text helpers -----------------------------------------------------------

std::string read_string(const std::string& text) {
  // A quote ends the string unless an odd number of backslashes after the
  // first character stands right before it.
  std::size_t backslashes = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '"' && backslashes % 2 == 0) return text.substr(1, i - 1);
    backslashes = text[i] == '\\' ? backslashes + 1 : 0;
  }
  return text.size() > 1 ? text.substr(1) : std::string();
}

namespace {

// The four hexadecimal digits at `at` as a number; -1 when there are not
// four there.
long HexQuad(std::string_view text, std::size_t at) {
  if (at > text.size() || text.size() - at < 4) return -1;
  long value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The character of a one-letter escape; 0 when the letter starts none.
char EscapedCharacter(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/': return letter;
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

bool IsHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char kind = text[i + 1];
    if (const char character = EscapedCharacter(kind)) {
      out += character;
      ++i;
      continue;
    }
    const long unit = kind == 'u' ? HexQuad(text, i + 2) : -1;
    if (unit < 0) {
      out += text[i];  // no escape this reader knows: kept as written
      continue;
    }
    i += 5;  // on the escape's last digit
    uint32_t point = uint32_t(unit);
    if (IsHighSurrogate(unit)) {
      const bool next = i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u';
      const long low = next ? HexQuad(text, i + 3) : -1;
      if (IsLowSurrogate(low)) {
        point = 0x10000 + (uint32_t(unit - 0xD800) << 10) + uint32_t(low - 0xDC00);
        i += 6;
      } else {
        point = 0xFFFD;
      }
    } else if (IsLowSurrogate(unit)) {
      point = 0xFFFD;
    }
    AppendUTF8(out, point);
  }
  return out;
}

std::string read_token(const std::string& text) {
  std::size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  std::size_t end = begin;
  while (end < text.size()) {
    const char c = text[end];
    const bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    // "+" belongs to an exponent ("1e+5"); anywhere else it ends the token.
    const bool exponentSign = c == '+' && end > begin && (text[end - 1] == 'e' || text[end - 1] == 'E');
    if (!word && !exponentSign) break;
    ++end;
  }
  return text.substr(begin, end - begin);
}

bool is_escaped(const std::string& text, std::size_t position) {
  if (position > text.size()) position = text.size();
  std::size_t backslashes = 0;
  while (position > 0 && text[position - 1] == '\\') {
    ++backslashes;
    --position;
  }
  return backslashes % 2 == 1;
}

// --- file -------------------------------------------------------------------

file::file(const char* path) : path(path ? path : "") {}

file::file(const std::string& path) : path(path) {}

file::file(const std::string& path, int kind) : path(path), kind(kind) {}

file::operator std::string() const {
  static const char* const SOURCE =
      "std::json::file::operator class std::basic_string<char,struct std::char_traits<char>,class "
      "std::allocator<char> >";
  // Through the platform's file, like every other file the engine reads:
  // the path is taken byte for byte, and anything but a regular file (a
  // folder, a FIFO that would block, a device) is refused with its code.
  QUORL::FACTORY* factory = QUORL::FACTORY::Instance();
  std::unique_ptr<GRPFILE> handle(factory ? factory->CreateFile() : nullptr);
  const int error = handle ? static_cast<int>(handle->Open(path, GRPFILE::MODE_READ)) : -1;
  if (error != 0) {
    QUORL::DEBUG::Print(1, SOURCE, "Error opening file: %s %d", path.c_str(), error);
    return std::string();
  }
  handle->SetPosition(0, GRPFILE::ORIGIN_END);
  const uint64_t size = handle->GetPosition();
  handle->SetPosition(0, GRPFILE::ORIGIN_START);
  if (kind >= 0 && kind < QUORL::FILE_KINDS &&
      !QUORL::SizeWithinLimit(path, size, static_cast<QUORL::FILEKIND>(kind), "std::json::file"))
    return std::string();
  if (size > max_text_bytes) {
    QUORL::DEBUG::Print(4, SOURCE, "File of %llu bytes not read: the reader takes %zu at most: %s",
                        static_cast<unsigned long long>(size), max_text_bytes, path.c_str());
    return std::string();
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const uint32_t read = handle->Read(text.data() + got, static_cast<uint32_t>(text.size() - got));
    if (read == 0) break;
    got += read;
  }
  handle->Close();
  text.resize(got);
  // The text ends at the first zero byte.
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

file::operator node() const { return parse(static_cast<std::string>(*this)); }

}  // namespace json
}  // namespace std
