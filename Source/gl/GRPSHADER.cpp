// GRPSHADER: one stage of an older-layer program, compiled once on first use.
#include "GRPSHADER.h"

#include <GL/glew.h>

#include <cstdio>

#include "GRPGL.h"
#include "LOG.h"
#include "UTF8.h"

namespace {

const char* const LogSource = "GRPSHADER::Compile";

// Every source is accepted; the hook stays so a check can be added in one place.
bool CheckSource(int32_t, const std::string&) { return true; }

unsigned int StageTarget(int32_t type) {
  if (type == GRPSHADER::VERTEX) return GL_VERTEX_SHADER;
  if (type == GRPSHADER::FRAGMENT) return GL_FRAGMENT_SHADER;
  return 0;
}

// The source line a single log line names: "S:L(C)" first (Mesa), then
// "S(L)"; 0 when it has neither prefix.
int LineOfLogLine(const char* line) {
  int string = 0, number = 0, column = 0;
  if (std::sscanf(line, "%d:%d(%d)", &string, &number, &column) == 3) return number;
  if (std::sscanf(line, "%d(%d)", &string, &number) == 2) return number;
  return 0;
}

}  // namespace

GRPSHADER::GRPSHADER(int32_t stageType, const std::string& text) : type(stageType), source(text) {}

GRPSHADER::~GRPSHADER() {
  if (id != 0) GRPGL::SHADER::Delete(id);
}

uint32_t GRPSHADER::GetId() {
  if (!compiled) Compile();
  return id;
}

int GRPSHADER::ReadErrorLine(const std::string& log) {
  // A failing compile may warn before it errs (an extension directive, say):
  // the line of the first error is the one worth showing.
  int firstNumbered = 0;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    const int number = LineOfLogLine(line.c_str());
    if (number != 0) {
      if (line.find("error") != std::string::npos) return number;
      if (firstNumbered == 0) firstNumbered = number;
    }
    start = end + 1;
  }
  return firstNumbered;
}

bool GRPSHADER::Compile() {
  if (compiled) return true;  // once compiled, never again (and no second GL shader)
  CheckSource(type, source);
  id = GRPGL::SHADER::Create(StageTarget(type));
  GRPGL::SHADER::SetSource(id, source);
  const bool succeeded = GRPGL::SHADER::Compile(id);

  std::string log = GRPGL::SHADER::GetInfoLog(id);
  if (log.empty()) log = "Success";
  const std::u16string log16 = UTF8ToUTF16(log);
  QUORL::DEBUG::PrintW(1, LogSource, u"[%d] %ls Shader Compilation : %ls", static_cast<int>(id),
                       type == FRAGMENT ? u"Fragment" : u"Vertex", log16.c_str());

  if (!succeeded) {
    const int errorLine = ReadErrorLine(log);
    int number = 1;
    size_t start = 0;
    while (start < source.size()) {
      size_t end = source.find('\n', start);
      if (end == std::string::npos) end = source.size();
      if (errorLine - 3 < number && number < errorLine + 3) {
        const std::u16string text = UTF8ToUTF16(source.substr(start, end - start));
        QUORL::DEBUG::PrintW(number == errorLine ? 4 : 0, LogSource, u"\t\t[%d] %ls", number, text.c_str());
      }
      start = end + 1;
      number++;
    }
  }

  compiled = true;
  return true;
}
