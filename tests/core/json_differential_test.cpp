// The JSON reader against Python's json module: random valid documents
// (tests/data/json/make_differential.py) must give the trees json.loads
// gives, shape, names and every scalar's text. The reader keeps string
// escapes as written, so strings and keys are compared as its unescape
// decodes them; numbers must stand exactly as written.
//
// The set made here is small; scripts/json-differential makes a large one
// and points QUORL_JSON_DIFFERENTIAL_DIR at it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "JSON.h"

using std::json::node;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Walks the expected tree's lines beside the reader's tree; the first
// difference, with where it is, or empty.
class EXPECTED {
 public:
  explicit EXPECTED(const std::string& text) : lines(text) {}

  std::string Compare(const node& n, const std::string& where) {
    std::string kind, rest;
    if (!Next(kind, rest)) return where + ": expected tree ends early";
    if (kind == "O" || kind == "A") {
      const std::size_t count = std::stoul(rest);
      if (kind == "A") {
        if (n.value != "array") return where + ": value '" + n.value.str() + "', expected an array";
        if (n.elements.size() != count)
          return where + ": " + std::to_string(n.elements.size()) + " elements, expected " + std::to_string(count);
        for (std::size_t i = 0; i < count; ++i) {
          const std::string d = Compare(n.elements[i], where + "[" + std::to_string(i) + "]");
          if (!d.empty()) return d;
        }
        return NamesOfElements(n, where);
      }
      if (n.value.empty() || n.value.front() != '{' || n.value.back() != '}')
        return where + ": value '" + n.value.str() + "', expected an object's text";
      if (n.children.size() != count)
        return where + ": " + std::to_string(n.children.size()) + " members, expected " + std::to_string(count);
      std::map<std::string, const node*> byKey;
      for (const auto& [key, child] : n.children) {
        if (child.name != key.view()) return where + ": member '" + std::string(key.view()) + "' named otherwise";
        byKey[std::json::unescape(key.view())] = &child;
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (!Next(kind, rest) || kind != "K") return where + ": expected tree lacks a key";
        const std::string key = Unhex(rest);
        const auto found = byKey.find(key);
        if (found == byKey.end()) return where + ": no member '" + key + "'";
        const std::string d = Compare(*found->second, where + "." + key);
        if (!d.empty()) return d;
      }
      return "";
    }
    if (!n.children.empty() || !n.elements.empty()) return where + ": a container where a scalar was expected";
    const std::string expected = kind == "S" ? Unhex(rest) : rest;
    const std::string actual = kind == "S" ? std::json::unescape(n.value.view()) : n.value.str();
    if (actual != expected) return where + ": '" + actual + "', expected '" + expected + "'";
    return "";
  }

 private:
  // Scalars are named by position, arrays "array", objects not at all.
  static std::string NamesOfElements(const node& n, const std::string& where) {
    for (std::size_t i = 0; i < n.elements.size(); ++i) {
      const node& element = n.elements[i];
      const bool isArray = element.value == "array" && element.name == "array";
      const bool isObject = !element.value.empty() && element.value.front() == '{' && element.name.empty();
      if (!isArray && !isObject && element.name != std::to_string(i))
        return where + "[" + std::to_string(i) + "]: named '" + element.name.str() + "'";
    }
    return "";
  }

  bool Next(std::string& kind, std::string& rest) {
    std::string line;
    if (!std::getline(lines, line)) return false;
    kind = line.substr(0, 1);
    rest = line.size() > 2 ? line.substr(2) : "";
    return true;
  }

  std::istringstream lines;
};

// The documents: the given folder, or a small set made once here.
std::string Documents() {
  if (const char* given = std::getenv("QUORL_JSON_DIFFERENTIAL_DIR")) return given;
  static std::string made;
  if (made.empty()) {
    char pattern[] = "/tmp/quorljsondiffXXXXXX";
    made = mkdtemp(pattern);
    const std::string command =
        "/usr/bin/python3 " QUORL_TEST_DATA_DIR "/json/make_differential.py " + made + " 93 150 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::atexit([] { std::filesystem::remove_all(made); });
  }
  return made;
}

TEST(JsonDifferential, ValidDocumentsGiveTheTreesPythonReads) {
  const std::string folder = Documents();
  std::size_t compared = 0;
  for (std::size_t i = 0;; ++i) {
    const std::string base = folder + "/" + std::to_string(i);
    if (!std::filesystem::exists(base + ".json")) break;
    const std::string text = ReadAll(base + ".json");
    const node root = std::json::parse(text);
    ASSERT_EQ(root.name, "root") << base;
    EXPECTED expected(ReadAll(base + ".tree"));
    ASSERT_EQ(expected.Compare(root, "root"), "") << base << ".json";
    ++compared;
  }
  EXPECT_GE(compared, 100u);
}

}  // namespace
