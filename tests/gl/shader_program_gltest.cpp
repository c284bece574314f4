// Older-layer stages and programs against a real context: the compile log
// with the source lines around an error, lazy compiling and linking, a GL
// that gives no program, uniform setters that skip missing uniforms, and the
// current-program record with its temporary switch.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPCOLOR.h"
#include "GRPGL.h"
#include "GRPMATRIX.h"
#include "GRPSHADER.h"
#include "LogCapture.h"
#include "PROFILER.h"
#include "ScopedEntryPoint.h"
#include "platform/winapi/winapi_test.h"

namespace {

// Everything written to the debugger output while it lives.
class DEBUGOUTPUT {
 public:
  // The sink captures this object by address and appends each part it is given, so a line written
  // in several parts still reads as one in text.
  DEBUGOUTPUT() {
    winapi::test::SetDebugOutputSink([this](const std::string& part) { text += part; });
  }
  // Unhooked before text is destroyed; a sink left in place would append to a dead object on the
  // next write.
  ~DEBUGOUTPUT() { winapi::test::SetDebugOutputSink(nullptr); }
  std::string text;
};

// The current-program record starts and ends empty.
class ShaderProgram : public GLFixture {
 protected:
  void SetUp() override {
    // Compile logs are read: a cached stage would come back with none.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // The variable has to be in the environment before the base set-up brings the driver up. A
    // failed ASSERT in the base only returns from that function, so the next line has to ask for
    // it before going on.
    GLFixture::SetUp();
    if (HasFatalFailure()) return;
    GRPCURRENTPROGRAM::Reset();
  }
  void TearDown() override {
    // Cleared before the context goes, so that no later test finds an id or an object pointer
    // belonging to this one.
    GRPCURRENTPROGRAM::Reset();
    GLFixture::TearDown();
  }
};

// The names matter: a_position and modelviewprojectionMat each have a slot in the program's
// location table, and both are used, so the linker keeps them.
const char* const PlainVertex =
    "attribute vec3 a_position;\n"
    "uniform mat4 modelviewprojectionMat;\n"
    "void main() { gl_Position = modelviewprojectionMat * vec4(a_position, 1.0); }\n";
// materialDataMat has a slot in the location table, tint has none and is reached by name only.
// Both feed the output colour, since an unused uniform may be dropped at link time and then has
// location -1.
const char* const PlainFragment =
    "uniform mat4 materialDataMat;\n"
    "uniform vec4 tint;\n"
    "void main() { gl_FragColor = materialDataMat[0] * tint; }\n";

// Twenty numbered lines; line 12 uses a name nothing declares.
std::string BrokenFragment() {
  std::string source;
  for (int line = 1; line <= 20; line++) {
    if (line == 12)
      source += "    gl_FragColor = undeclaredColour;\n";
    else if (line == 11)
      source += "void main() {\n";
    else if (line == 13)
      source += "}\n";
    else
      source += "// line " + std::to_string(line) + "\n";
  }
  return source;
}

// The "\t\t[n] text" lines of a capture, as (number, level) pairs.
std::vector<std::pair<int, int>> SourceLines(const LogCapture& capture) {
  std::vector<std::pair<int, int>> found;
  for (const LogLine& line : capture.From("GRPSHADER::Compile")) {
    // A match at position 0 makes rfind a test for the prefix. The 3 skips the two tabs and the
    // bracket, and atoi stops at the closing bracket, so "\t\t[12] text" gives 12.
    if (line.text.rfind("\t\t[", 0) == 0) found.emplace_back(std::atoi(line.text.c_str() + 3), line.level);
  }
  return found;
}

// ============================================================ compile log

TEST(ShaderErrorLine, ReadsMesaAndClassicPrefixes) {
  // An error's number wins over that of an earlier warning: the third log gives 7, not 1. With
  // only a warning its number is taken, and 0 stands for a log that has no line prefix, even one
  // with a number elsewhere in its text.
  const struct {
    const char* log;
    int line;
  } cases[] = {
      {"0:12(5): error: `undeclaredColour' undeclared\n", 12},
      {"0(12) : error C1008: undefined variable\n", 12},
      {"0:1(12): warning: extension unsupported\n0:7(3): error: syntax error\n", 7},
      {"0:3(1): warning: only a warning\n", 3},
      {"no line number in this log\n", 0},
      {"", 0},
      {"error: 12 is not a prefix\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GRPSHADER::ReadErrorLine(c.log), c.line) << c.log;
}

TEST_F(ShaderProgram, FailedStageLogsTheTwoLinesEachSideOfTheError) {
  LogCapture capture;
  DEBUGOUTPUT output;
  GRPSHADER stage(GRPSHADER::FRAGMENT, BrokenFragment());
  // True here means that the attempt was made and a GL shader exists, not that GLSL accepted the
  // source: this source is broken, and the stage still counts as compiled and keeps its id.
  EXPECT_TRUE(stage.Compile());
  EXPECT_TRUE(stage.IsCompiled());
  EXPECT_NE(stage.GetId(), 0u);

  std::vector<LogLine> lines = capture.From("GRPSHADER::Compile");
  ASSERT_FALSE(lines.empty());
  // The expected text stops after the line number, because the column and the wording that follow
  // are the driver's own.
  const std::string head = "[" + std::to_string(stage.GetId()) + "] Fragment Shader Compilation : 0:12(";
  EXPECT_EQ(lines[0].text.rfind(head, 0), 0u) << lines[0].text;
  EXPECT_EQ(lines[0].level, 1);
  // The window is the error line plus and minus two: 12 - 2 = 10 up to 12 + 2 = 14. Only the error
  // line itself is logged at level 4, the others at 0.
  const std::vector<std::pair<int, int>> expected = {{10, 0}, {11, 0}, {12, 4}, {13, 0}, {14, 0}};
  EXPECT_EQ(SourceLines(capture), expected);
  // Three tabs: one between the source name and the message, then the two that open the message
  // itself. Of the five spaces after the bracket, one belongs to the log and four are the source
  // line's indent.
  EXPECT_NE(output.text.find("GRPSHADER::Compile\t\t\t[12]     gl_FragColor = undeclaredColour;\n"), std::string::npos)
      << output.text;
  EXPECT_NE(output.text.find("GRPSHADER::Compile\t\t\t[10] // line 10\n"), std::string::npos);
  EXPECT_EQ(output.text.find("[9] "), std::string::npos);
  EXPECT_EQ(output.text.find("[15] "), std::string::npos);

  // Compiled once: a second request neither compiles nor logs again.
  const size_t count = capture.lines.size();
  const uint32_t id = stage.GetId();
  EXPECT_TRUE(stage.Compile());
  EXPECT_EQ(stage.GetId(), id);
  EXPECT_EQ(capture.lines.size(), count);
}

// A driver's own log in place of Mesa's.
const char* fakeLog = "";
// Follows GL's contract for the buffer: at most size - 1 characters, a terminator in any case
// (strncpy writes none when the text fills the room), and a length that leaves the terminator out.
// It needs a size of at least 1.
void GLAPIENTRY FakeInfoLog(GLuint, GLsizei size, GLsizei* length, GLchar* log) {
  std::strncpy(log, fakeLog, static_cast<size_t>(size) - 1);
  log[size - 1] = '\0';
  if (length) *length = static_cast<GLsizei>(std::strlen(log));
}

TEST_F(ShaderProgram, LogFormsPickTheLinesShown) {
  const struct {
    const char* log;
    std::vector<std::pair<int, int>> lines;
  } cases[] = {
      {"0(12) : error C0000: syntax error", {{10, 0}, {11, 0}, {12, 4}, {13, 0}, {14, 0}}},
      {"0:1(5): error: at the top", {{1, 4}, {2, 0}, {3, 0}}},
      {"0:20(1): error: at the end", {{18, 0}, {19, 0}, {20, 4}}},
      {"something went wrong", {{1, 0}, {2, 0}}},
  };
  // Only the text of the log is replaced. The stage is still compiled by the real GL and fails
  // there, so the failure path runs for every case.
  ScopedEntryPoint<PFNGLGETSHADERINFOLOGPROC> hook(__glewGetShaderInfoLog, FakeInfoLog);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    fakeLog = c.log;
    // A new capture for each case, so SourceLines sees the lines of this stage alone.
    LogCapture capture;
    GRPSHADER stage(GRPSHADER::FRAGMENT, BrokenFragment());
    stage.Compile();
    EXPECT_EQ(SourceLines(capture), c.lines);
  }
}

TEST_F(ShaderProgram, StageThatCompilesLogsSuccess) {
  LogCapture capture;
  GRPSHADER vertex(GRPSHADER::VERTEX, PlainVertex);
  // The capture has to exist before this call, since asking for the id is what compiles the stage
  // and writes the log.
  const uint32_t id = vertex.GetId();  // compiles on first use
  ASSERT_NE(id, 0u);
  EXPECT_EQ(vertex.GetType(), GRPSHADER::VERTEX);
  std::vector<LogLine> lines = capture.From("GRPSHADER::Compile");
  // A single line: source text is shown for a failed stage only.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "[" + std::to_string(id) + "] Vertex Shader Compilation : Success");
  EXPECT_EQ(lines[0].level, 1);
}

// ============================================================ programs

TEST_F(ShaderProgram, NewProgramIsEmptyAndCompilesOnFirstUse) {
  GRPSHADERPROGRAM program;
  EXPECT_EQ(program.GetName(), "unnasigned");
  EXPECT_STREQ(program.GetFlags(), "---");
  EXPECT_FALSE(program.IsCompiled());
  EXPECT_TRUE(program.IsValid());
  // Before linking every slot reads -1, the value GL uses for a missing name. The two calls after
  // the loop ask one below and one past the table and must give -1 too rather than read outside
  // it.
  for (int slot = 0; slot < GRPSHADERPROGRAM::LOCATIONCOUNT; slot++) EXPECT_EQ(program.GetLocation(slot), -1);
  EXPECT_EQ(program.GetLocation(-1), -1);
  EXPECT_EQ(program.GetLocation(GRPSHADERPROGRAM::LOCATIONCOUNT), -1);
  // Flags are three characters written in place. A longer string is cut at three, a shorter one
  // replaces only as many as it has: "z" over "abc" leaves "zbc".
  program.SetFlags("abcdef");
  EXPECT_STREQ(program.GetFlags(), "abc");
  program.SetFlags("z");
  EXPECT_STREQ(program.GetFlags(), "zbc");

  program.SetName("Plain");
  // The program takes over the stages it is given; nothing here deletes them.
  program.AttachShader(new GRPSHADER(GRPSHADER::VERTEX, PlainVertex));
  program.AttachShader(new GRPSHADER(GRPSHADER::FRAGMENT, PlainFragment));
  EXPECT_FALSE(program.IsCompiled());
  LogCapture capture;
  // GetProgram is the first call that needs a GL id, so it compiles and links. The call after it
  // finds the work done and returns the same id.
  const uint32_t id = program.GetProgram();
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(program.IsCompiled());
  EXPECT_EQ(program.GetProgram(), id);
  std::vector<LogLine> lines = capture.From("GRPSHADERPROGRAM::Compile");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "GRPSHADERPROGRAM::Compile() Plain");
  EXPECT_EQ(lines[1].text, "\t\t...Linking [" + std::to_string(id) + "] : Plain");  // no description: the name

  EXPECT_EQ(program.GetLocation(GRPSHADERPROGRAM::A_POSITION), 0);
  EXPECT_EQ(program.GetLocation(GRPSHADERPROGRAM::A_NORMAL), -1);
  EXPECT_NE(program.GetLocation(GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT), -1);
  EXPECT_NE(program.GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT), -1);
  EXPECT_EQ(program.GetLocation(GRPSHADERPROGRAM::MODELMAT), -1);
  EXPECT_EQ(program.GetLocationCount(), 3);  // a_position and the two matrices
  // tint is not in the table, so it adds nothing to the count of 3; it is looked up in GL by its
  // name.
  EXPECT_EQ(program.GetUniformLocation("tint"), glGetUniformLocation(id, "tint"));

  // A direct second compile makes a second GL program and reads the table again.
  EXPECT_TRUE(program.Compile());
  EXPECT_NE(program.GetProgram(), id);
  EXPECT_EQ(program.GetLocationCount(), 3);
}

TEST_F(ShaderProgram, CreateTakesBothStagesAndCompilesAtOnce) {
  GRPSHADERPROGRAM program;
  GRPSHADER vertex(GRPSHADER::VERTEX, PlainVertex);
  // A refused Create must leave the stage with its caller: vertex lives on the stack and is
  // destroyed here, so a program that had kept it would delete it a second time.
  EXPECT_FALSE(program.Create(&vertex, nullptr, "x"));
  EXPECT_FALSE(program.Create(nullptr, &vertex, "x"));
  EXPECT_FALSE(program.IsCompiled());

  static const char description[] = "Plain colour";
  GRPSHADERPROGRAM created;
  LogCapture capture;
  EXPECT_TRUE(created.Create(new GRPSHADER(GRPSHADER::VERTEX, PlainVertex),
                             new GRPSHADER(GRPSHADER::FRAGMENT, PlainFragment), description));
  EXPECT_TRUE(created.IsCompiled());
  EXPECT_EQ(created.GetDescription(), description);
  EXPECT_EQ(created.GetVertexShader(), created.GetShader(GRPSHADER::VERTEX));
  EXPECT_EQ(created.GetFragmentShader(), created.GetShader(GRPSHADER::FRAGMENT));
  std::vector<LogLine> lines = capture.From("GRPSHADERPROGRAM::Compile");
  ASSERT_EQ(lines.size(), 2u);
  // A description, when there is one, takes the place of the name in the linking line.
  EXPECT_EQ(lines[1].text, "\t\t...Linking [" + std::to_string(created.GetProgram()) + "] : Plain colour");
}

TEST_F(ShaderProgram, ProgramWithAFailedStageIsStillLinkedAndUsed) {
  GRPSHADERPROGRAM program;
  LogCapture capture;
  // A broken stage does not turn the result to false: the stage has a GL id, is attached, and the
  // program is linked all the same. The failure shows in the log and in GL's link status.
  EXPECT_TRUE(program.CompileWithLog(PlainVertex, BrokenFragment()));
  EXPECT_TRUE(program.IsCompiled());
  EXPECT_GT(UseProgram(&program), 0);
  // Starts as GL_TRUE so that only an answer from GL can make the check below pass.
  GLint linked = GL_TRUE;
  glGetProgramiv(program.GetProgram(), GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_FALSE);
  EXPECT_FALSE(capture.From("GRPGL::SHADER::Link").empty());
  EXPECT_EQ(SourceLines(capture).size(), 5u);
  // GL has no uniforms to offer for a program that did not link, so the table stays at -1 and
  // setters given that location do nothing.
  EXPECT_EQ(program.GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT), -1);
}

// Zero is what glCreateProgram returns when it cannot make a program.
GLuint GLAPIENTRY NoProgram() { return 0; }

TEST_F(ShaderProgram, NoGLProgramLeavesItUncompiledAndTheNextUseTriesAgain) {
  GRPSHADERPROGRAM program;
  program.AttachShader(new GRPSHADER(GRPSHADER::VERTEX, PlainVertex));
  program.AttachShader(new GRPSHADER(GRPSHADER::FRAGMENT, PlainFragment));
  {
    ScopedEntryPoint<PFNGLCREATEPROGRAMPROC> hook(__glewCreateProgram, NoProgram);
    LogCapture capture;
    // Compile is the first attempt and GetProgram the second, which gives the two log lines;
    // IsCompiled only reports. UseProgram below tries a third time, after the lines are counted,
    // and returns 0, where a null program would give -1.
    EXPECT_FALSE(program.Compile());
    EXPECT_EQ(program.GetProgram(), 0u);
    EXPECT_FALSE(program.IsCompiled());
    EXPECT_EQ(capture.lines.size(), 2u);  // the first line of each attempt, nothing more
    EXPECT_EQ(UseProgram(&program), 0);   // GL program 0
  }
  // The real entry point is back and the stages are still attached after the failed attempts, so
  // this one succeeds.
  EXPECT_NE(program.GetProgram(), 0u);
  EXPECT_TRUE(program.IsCompiled());
}

// ============================================================ uniform setters

int uniformCalls = 0;
GLboolean lastTranspose = GL_TRUE;
float lastMatrix[16] = {};
void GLAPIENTRY CountUniform1i(GLint, GLint) { uniformCalls++; }
void GLAPIENTRY CountUniform1f(GLint, GLfloat) { uniformCalls++; }
void GLAPIENTRY CountUniform2f(GLint, GLfloat, GLfloat) { uniformCalls++; }
void GLAPIENTRY CountUniform3f(GLint, GLfloat, GLfloat, GLfloat) { uniformCalls++; }
void GLAPIENTRY CountUniform4f(GLint, GLfloat, GLfloat, GLfloat, GLfloat) { uniformCalls++; }
void GLAPIENTRY CountUniform4fv(GLint, GLsizei, const GLfloat*) { uniformCalls++; }
void GLAPIENTRY CountUniformMatrix4fv(GLint, GLsizei, GLboolean transpose, const GLfloat* values) {
  uniformCalls++;
  lastTranspose = transpose;
  // Copies one matrix of 16 floats whatever the count says, so a call that gets here must bring at
  // least that many.
  std::memcpy(lastMatrix, values, sizeof(lastMatrix));
}

class UniformSetters : public ShaderProgram {
 protected:
  void SetUp() override {
    ShaderProgram::SetUp();
    if (HasFatalFailure()) return;
    program = std::make_unique<GRPSHADERPROGRAM>();
    ASSERT_TRUE(program->CreateFromSources(PlainVertex, PlainFragment));
    // Done while the real entry points are still in place, since the hooks below replace the
    // uniform calls for whoever makes them.
    UseProgram(program.get());
    // After the window: GLEW fills its entry points when it starts.
    hooks = std::make_unique<HOOKS>();
    // The counter is a global shared by the tests, so each starts it again from zero, after all
    // the set-up.
    uniformCalls = 0;
  }
  void TearDown() override {
    // The reverse of the set-up: the real entry points come back first, then the program goes, and
    // the context last.
    hooks.reset();
    program.reset();  // its stages go while the context is there
    ShaderProgram::TearDown();
  }
  struct HOOKS {
    // GLEW's gl names are macros over these pointers, so swapping a pointer also redirects the
    // calls made inside the program class. Each is put back when the struct is destroyed.
    ScopedEntryPoint<PFNGLUNIFORM1IPROC> uniform1i{__glewUniform1i, CountUniform1i};
    ScopedEntryPoint<PFNGLUNIFORM1FPROC> uniform1f{__glewUniform1f, CountUniform1f};
    ScopedEntryPoint<PFNGLUNIFORM2FPROC> uniform2f{__glewUniform2f, CountUniform2f};
    ScopedEntryPoint<PFNGLUNIFORM3FPROC> uniform3f{__glewUniform3f, CountUniform3f};
    ScopedEntryPoint<PFNGLUNIFORM4FPROC> uniform4f{__glewUniform4f, CountUniform4f};
    ScopedEntryPoint<PFNGLUNIFORM4FVPROC> uniform4fv{__glewUniform4fv, CountUniform4fv};
    ScopedEntryPoint<PFNGLUNIFORMMATRIX4FVPROC> uniformMatrix4fv{__glewUniformMatrix4fv, CountUniformMatrix4fv};
  };
  std::unique_ptr<GRPSHADERPROGRAM> program;
  std::unique_ptr<HOOKS> hooks;
};

TEST_F(UniformSetters, MissingUniformsMakeNoGLCall) {
  GRPMATRIX matrix;
  const float values[32] = {};
  program->SetUniformInt(-1, 1);
  program->SetUniformFloat(-1, 1.0f);
  program->SetUniformVector2(-1, 1.0f, 2.0f);
  program->SetUniformVector3(-1, 1.0f, 2.0f, 3.0f);
  program->SetUniformMatrix(-1, matrix);
  program->SetUniformMatrixIfPresent(-1, matrix);
  program->SetUniformMatrixTransposed(-1, matrix);
  program->SetUniformMatrixv(-1, 2, values);
  program->SetUniformMatrixv(program->GetLocation(GRPSHADERPROGRAM::MODELVIEWPROJECTIONMAT), 1, nullptr);
  EXPECT_EQ(uniformCalls, 0);

  EXPECT_FALSE(program->SetFloat("missing", 1.0f));
  EXPECT_FALSE(program->SetVector2("missing", 1.0f, 2.0f));
  EXPECT_FALSE(program->SetVector3("missing", 1.0f, 2.0f, 3.0f));
  EXPECT_FALSE(program->SetVector4("missing", 1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_FALSE(program->SetInt("missing", 1));
  EXPECT_FALSE(program->SetVector4v("missing", values));
  EXPECT_FALSE(program->SetColor("missing", GRPCOLOR(1, 1, 1, 1)));
  EXPECT_FALSE(program->SetMatrix("missing", matrix));
  // A null name is treated as a missing uniform.
  EXPECT_FALSE(program->SetFloat(nullptr, 1.0f));
  EXPECT_EQ(uniformCalls, 0);

  // Present ones reach GL, once per call.
  EXPECT_TRUE(program->SetVector4("tint", 1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_TRUE(program->SetColor("tint", GRPCOLOR(1, 1, 1, 1)));
  EXPECT_TRUE(program->SetVector4v("tint", values));
  EXPECT_TRUE(program->SetMatrix("materialDataMat", matrix));
  EXPECT_EQ(uniformCalls, 4);
}

TEST_F(UniformSetters, MatricesGoColumnMajorAndUntransposed) {
  GRPMATRIX matrix;
  // Sixteen different values, so a transposed copy could not pass: its second element would be 4
  // instead of 1.
  for (int i = 0; i < 16; i++) matrix.elements[i] = static_cast<float>(i);
  const int32_t location = program->GetLocation(GRPSHADERPROGRAM::MATERIALDATAMAT);
  ASSERT_NE(location, -1);
  using SEND = void (GRPSHADERPROGRAM::*)(int32_t, const GRPMATRIX&);
  // Both send the elements in the order they are stored with GL's transpose flag off, the one
  // named Transposed included.
  const SEND senders[] = {&GRPSHADERPROGRAM::SetUniformMatrixIfPresent, &GRPSHADERPROGRAM::SetUniformMatrixTransposed};
  for (SEND send : senders) {
    // Both records are spoiled before each call, so what the previous sender left cannot satisfy
    // the checks.
    lastTranspose = GL_TRUE;
    std::memset(lastMatrix, 0, sizeof(lastMatrix));
    ((*program).*send)(location, matrix);
    EXPECT_EQ(lastTranspose, GL_FALSE);
    EXPECT_EQ(std::memcmp(lastMatrix, matrix.elements, sizeof(lastMatrix)), 0);
  }
  lastTranspose = GL_TRUE;
  program->SetUniformMatrix(location, matrix);
  EXPECT_EQ(lastTranspose, GL_FALSE);
  EXPECT_EQ(uniformCalls, 3);
}

// ============================================================ the program in use

GLint CurrentGLProgram() {
  // GL does not report -1 as a program, so a query that wrote nothing would show.
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  return current;
}

TEST_F(ShaderProgram, UseProgramSwitchesOnlyWhenTheIdChanges) {
  GRPSHADERPROGRAM first, second;
  ASSERT_TRUE(first.CreateFromSources(PlainVertex, PlainFragment));
  second.AttachShader(new GRPSHADER(GRPSHADER::VERTEX, PlainVertex));
  second.AttachShader(new GRPSHADER(GRPSHADER::FRAGMENT, PlainFragment));
  // Creating the first program compiled it, and compiling makes a program current. Without the
  // reset its first use below would find the id already recorded and count no switch.
  GRPCURRENTPROGRAM::Reset();
  GRPPROFILER::Reset();

  EXPECT_EQ(UseProgram(nullptr), -1);
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 0);

  const int32_t firstId = UseProgram(&first);
  EXPECT_EQ(firstId, static_cast<int32_t>(first.GetProgram()));
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, &first);
  EXPECT_EQ(GRPGL::CurrentProgram, firstId);
  EXPECT_EQ(CurrentGLProgram(), firstId);
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 1);
  EXPECT_EQ(UseProgram(&first), firstId);
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 1);

  // The first use of an uncompiled program compiles it; compiling already
  // makes it current, so the switch is counted once.
  const int32_t secondId = UseProgram(&second);
  EXPECT_TRUE(second.IsCompiled());
  EXPECT_EQ(secondId, static_cast<int32_t>(second.GetProgram()));
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, &second);
  EXPECT_EQ(CurrentGLProgram(), secondId);
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 2);

  // By id: the object is forgotten, so the same object switches back by id.
  EXPECT_EQ(UseProgramId(first.GetProgram()), firstId);
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, nullptr);
  EXPECT_EQ(UseProgramId(first.GetProgram()), firstId);
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 3);
  UseProgram(&first);  // same id: recorded as the object, no switch
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, &first);
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 3);

  // A reset makes the next use reach GL.
  GRPCURRENTPROGRAM::Reset();
  // Changes GL without telling the record. Had the record still named first, UseProgram would have
  // skipped the GL call and left program 0 in use.
  glUseProgram(0);
  UseProgram(&first);
  EXPECT_EQ(CurrentGLProgram(), firstId);
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 4);
}

TEST_F(ShaderProgram, TemporarySwitchLeavesTheRecordAndRestoreReturnsToIt) {
  GRPSHADERPROGRAM kept, other;
  ASSERT_TRUE(kept.CreateFromSources(PlainVertex, PlainFragment));
  ASSERT_TRUE(other.CreateFromSources(PlainVertex, PlainFragment));
  GRPCURRENTPROGRAM::Reset();
  const int32_t keptId = UseProgram(&kept);
  GRPPROFILER::Reset();

  // Returns the recorded id, the one RestoreProgram will go back to, and leaves that record as it
  // was.
  EXPECT_EQ(UseProgramTemporary(other.GetProgram()), keptId);
  EXPECT_EQ(CurrentGLProgram(), static_cast<GLint>(other.GetProgram()));
  EXPECT_EQ(GRPCURRENTPROGRAM::TemporaryId, static_cast<int32_t>(other.GetProgram()));
  EXPECT_EQ(GRPCURRENTPROGRAM::Id, keptId);
  // The record still names the kept one: using it changes nothing, even in GL.
  EXPECT_EQ(UseProgram(&kept), keptId);
  EXPECT_EQ(CurrentGLProgram(), static_cast<GLint>(other.GetProgram()));
  EXPECT_EQ(RestoreProgram(), keptId);
  EXPECT_EQ(CurrentGLProgram(), keptId);
  // The temporary switch and the restore count one each; the UseProgram between them matched the
  // record and counted nothing.
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 2);

  // A temporary switch to the current id reaches no GL but still counts.
  glUseProgram(other.GetProgram());
  UseProgramTemporary(keptId);
  EXPECT_EQ(CurrentGLProgram(), static_cast<GLint>(other.GetProgram()));
  RestoreProgram();
  EXPECT_EQ(CurrentGLProgram(), static_cast<GLint>(other.GetProgram()));
  EXPECT_EQ(GRPPROFILER::ShaderSwitches, 4);

  // With nothing recorded, restoring leaves no program in use.
  GRPCURRENTPROGRAM::Reset();
  UseProgramTemporary(other.GetProgram());
  // The empty record reads -1, but GL is given 0. The error check at the end confirms this, as
  // glUseProgram raises an error for an id that is no program.
  EXPECT_EQ(RestoreProgram(), -1);
  EXPECT_EQ(CurrentGLProgram(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgram, DestroyedProgramIsNoLongerTheCurrentObject) {
  auto program = std::make_unique<GRPSHADERPROGRAM>();
  ASSERT_TRUE(program->CreateFromSources(PlainVertex, PlainFragment));
  UseProgram(program.get());
  ASSERT_EQ(GRPCURRENTPROGRAM::Program, program.get());
  // The destructor takes the object out of the record, which would otherwise go on pointing at
  // freed memory.
  program.reset();
  EXPECT_EQ(GRPCURRENTPROGRAM::Program, nullptr);
}

}  // namespace
