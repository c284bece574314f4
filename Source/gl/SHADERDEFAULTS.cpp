// QUORL::SHADER: the built-in programs of the entity layer.
//
// The GLSL lives in Source/gl/shaders/entity and is built into the engine;
// "entity/programs.txt" lists the registrations in order, one per line:
//   <name> <vertex file> <fragment file> [<geometry file>]
// Stage files begin with "#version 330 core" followed by include lines
//   #include "common/<file>.glsl"
// which are replaced here by the text of that file (no nesting).
#include <map>
#include <sstream>

#include "EMBEDDED.h"
#include "LOG.h"
#include "SHADER.h"

namespace QUORL {

namespace {

const char* const builtInFolder = "entity/";

const EMBEDDED::FILE* FindBuiltIn(const std::string& file) { return EMBEDDED::Find((builtInFolder + file).c_str()); }

// The quoted path of an include line, or empty when the line is none.
std::string IncludedPath(const std::string& line) {
  const std::string directive = "#include";
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, directive.size(), directive) != 0) return std::string();
  const size_t open = line.find('"', at + directive.size());
  const size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
  if (close == std::string::npos) return std::string();
  return line.substr(open + 1, close - open - 1);
}

}  // namespace

std::string SHADER::ReadBuiltInSource(const std::string& file) {
  const EMBEDDED::FILE* stage = FindBuiltIn(file);
  if (!stage) {
    DEBUG::Print(4, "QUORL::SHADER::ReadBuiltInSource", "Missing built-in shader source %s", file.c_str());
    return std::string();
  }

  std::istringstream lines(std::string(stage->text, stage->size));
  std::string expanded;
  std::string line;
  while (std::getline(lines, line)) {
    const std::string path = IncludedPath(line);
    if (path.empty()) {
      expanded += line;
      expanded += '\n';
      continue;
    }
    const EMBEDDED::FILE* snippet = FindBuiltIn(path);
    if (!snippet) {
      DEBUG::Print(4, "QUORL::SHADER::ReadBuiltInSource", "Missing include %s of built-in shader source %s",
                   path.c_str(), file.c_str());
      return std::string();
    }
    expanded.append(snippet->text, snippet->size);
    if (snippet->size == 0 || snippet->text[snippet->size - 1] != '\n') expanded += '\n';
  }
  return expanded;
}

std::vector<SHADER::BUILTIN> SHADER::ReadBuiltInList() {
  std::vector<BUILTIN> list;
  const EMBEDDED::FILE* programs = FindBuiltIn("programs.txt");
  if (!programs) {
    DEBUG::Print(4, "QUORL::SHADER::ReadBuiltInList", "Missing built-in program list %sprograms.txt", builtInFolder);
    return list;
  }

  std::istringstream lines(std::string(programs->text, programs->size));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    BUILTIN entry;
    if (!(words >> entry.name) || entry.name[0] == '#') continue;
    if (!(words >> entry.vertex >> entry.fragment)) {
      DEBUG::Print(4, "QUORL::SHADER::ReadBuiltInList", "Built-in program %s names no stage files", entry.name.c_str());
      continue;
    }
    words >> entry.geometry;
    list.push_back(entry);
  }
  return list;
}

void SHADER::RegisterDefaults() {
  // Held until every built-in is in: a second thread waits, then finds them.
  std::lock_guard<std::recursive_mutex> held(RegistryLock());
  if (defaultsRegistered) return;
  defaultsRegistered = true;

  // Several programs share a stage: expand each file once.
  std::map<std::string, std::string> expanded;
  const auto source = [&expanded](const std::string& file) -> const std::string& {
    auto found = expanded.find(file);
    if (found == expanded.end()) found = expanded.emplace(file, ReadBuiltInSource(file)).first;
    return found->second;
  };

  for (const BUILTIN& entry : ReadBuiltInList()) {
    if (entry.geometry.empty())
      CreateFromSources(entry.name, source(entry.vertex), source(entry.fragment));
    else
      CreateFromSourcesGS(entry.name, source(entry.vertex), source(entry.fragment), source(entry.geometry));
  }
}

}  // namespace QUORL
