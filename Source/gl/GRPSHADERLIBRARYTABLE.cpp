// The built-in table of the older-layer library, read once from the embedded
// program list "legacy/programs.txt" and the GLSL files it names.
//
// Each line that is neither blank nor a "#" comment reads
//   <name> <vertex file> <fragment file> "<description>"
// and its position among such lines is the program's index. The sources are
// the embedded texts themselves; names and descriptions are kept in storage
// that lives for the process, so programs may keep pointers to them.
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "EMBEDDED.h"
#include "GRPSHADERLIBRARY.h"
#include "LOG.h"

namespace {

const char* const ListPath = "legacy/programs.txt";
const char* const LogSource = "GRPSHADERLIBRARY::GetBuiltInTable";

struct BUILTINTABLE {
  std::deque<std::string> texts;  // a deque never moves what it holds
  std::vector<GRPSHADERLIBRARYROW> rows;

  const char* Keep(const std::string& text) { return texts.emplace_back(text).c_str(); }
};

// The embedded text of a file beside the list, or null (logged).
const char* SourceOf(const std::string& file) {
  const QUORL::EMBEDDED::FILE* embedded = QUORL::EMBEDDED::Find(("legacy/" + file).c_str());
  if (!embedded) QUORL::DEBUG::Print(4, LogSource, "No built-in shader file %s", file.c_str());
  return embedded ? embedded->text : nullptr;
}

// One program line; false (logged) when it cannot be used.
bool ReadRow(const std::string& line, BUILTINTABLE& table) {
  std::istringstream fields(line);
  std::string name, vertexFile, fragmentFile;
  fields >> name >> vertexFile >> fragmentFile;
  const size_t open = line.find('"');
  const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  if (fragmentFile.empty() || close == std::string::npos) {
    QUORL::DEBUG::Print(4, LogSource, "Unreadable program line: %s", line.c_str());
    return false;
  }
  const char* vertexSource = SourceOf(vertexFile);
  const char* fragmentSource = SourceOf(fragmentFile);
  if (!vertexSource || !fragmentSource) return false;
  table.rows.push_back(
      {table.Keep(name), vertexSource, fragmentSource, table.Keep(line.substr(open + 1, close - open - 1))});
  return true;
}

BUILTINTABLE ReadTable() {
  BUILTINTABLE table;
  const QUORL::EMBEDDED::FILE* list = QUORL::EMBEDDED::Find(ListPath);
  if (!list) {
    QUORL::DEBUG::Print(4, LogSource, "No built-in program list %s", ListPath);
  } else {
    std::istringstream lines(std::string(list->text, list->size));
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') continue;
      ReadRow(line, table);
    }
  }
  table.rows.push_back({nullptr, nullptr, nullptr, nullptr});
  return table;
}

const BUILTINTABLE& Table() {
  static const BUILTINTABLE table = ReadTable();
  return table;
}

}  // namespace

const GRPSHADERLIBRARYROW* GRPSHADERLIBRARY::GetBuiltInTable() { return Table().rows.data(); }

int GRPSHADERLIBRARY::GetBuiltInCount() { return static_cast<int>(Table().rows.size()) - 1; }
