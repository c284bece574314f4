// GRPGL::SHADER: shader and program objects, the cached program selection
// and the uniform setters. Ids are GL names.
#include <GL/glew.h>

#include <vector>

#include "GRPGL.h"
#include "LOG.h"

// ============================================================ shader objects

unsigned int GRPGL::SHADER::Create(unsigned int stageType) { return glCreateShader(stageType); }

// GL copies the text during the call, so source need not outlive it. The null length array makes
// GL read up to the first zero byte, and anything after an embedded zero is not seen.
void GRPGL::SHADER::SetSource(unsigned int shader, const std::string& source) {
  const GLchar* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
}

// Asking for the status makes the driver finish the compile, so the answer is final. On false the
// reason is read with GetInfoLog while the shader still exists.
bool GRPGL::SHADER::Compile(unsigned int shader) {
  glCompileShader(shader);
  GLint status = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  return status != 0;
}

std::string GRPGL::SHADER::GetInfoLog(unsigned int shader) {
  // Zeroed first, so that the result is an empty string when GL writes nothing.
  char log[500] = {};
  glGetShaderInfoLog(shader, sizeof(log), nullptr, log);  // at most 499 characters and the terminator
  return log;
}

// A shader still attached to a program is only marked here; GL frees it once it is detached or the
// program goes.
void GRPGL::SHADER::Delete(unsigned int shader) { glDeleteShader(shader); }

// ============================================================ programs

unsigned int GRPGL::SHADER::CreateProgram() { return glCreateProgram(); }

void GRPGL::SHADER::Attach(unsigned int program, unsigned int shader) { glAttachShader(program, shader); }

void GRPGL::SHADER::Detach(unsigned int program, unsigned int shader) { glDetachShader(program, shader); }

// The binding takes effect at the next Link, so it must be made before linking; a program already
// linked keeps its locations.
void GRPGL::SHADER::BindAttribLocation(unsigned int program, unsigned int location, const std::string& name) {
  glBindAttribLocation(program, location, name.c_str());
}

int GRPGL::SHADER::GetAttribLocation(unsigned int program, const std::string& name) {
  return glGetAttribLocation(program, name.c_str());
}

// Failure is only logged: nothing is returned, so a caller that must know has to ask GL for the
// link status itself.
void GRPGL::SHADER::Link(unsigned int program) {
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) return;
  QUORL::DEBUG::PrintLineW(1, "GRPGL::SHADER::Link", u"Failed linking program");
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  // The length counts the terminator, so 1 is an empty log and 0 is none.
  if (length < 2) return;
  std::vector<char> log(static_cast<std::size_t>(length) + 1, '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  QUORL::DEBUG::Print(1, "GRPGL::SHADER::Link", "Error linking program : \n %s\n", log.data());
}

void GRPGL::SHADER::DeleteProgram(unsigned int program) { glDeleteProgram(program); }

// True only when the program really changed. After ForgetContextState the cache is -1, which
// differs even from program 0, so the first call reaches GL.
bool GRPGL::SHADER::Use(unsigned int program) {
  if (CurrentProgram == static_cast<int>(program)) return false;
  UseProgram(program);
  return true;
}

// Selects without comparing, but still records the program: a glUseProgram that bypassed the
// record would make Use skip a change it needs.
void GRPGL::SHADER::UseProgram(unsigned int program) {
  CurrentProgram = static_cast<int>(program);
  glUseProgram(program);
}

// ============================================================ uniforms

int GRPGL::SHADER::GetUniformLocation(unsigned int program, const std::string& name) {
  return glGetUniformLocation(program, name.c_str());
}

// Like the setters below, this writes to the program in use, so Use must come first. Values are
// not cached.
void GRPGL::SHADER::SetInt(int location, int value) {
  if (location == -1) return;
  glUniform1i(location, value);
}

void GRPGL::SHADER::SetInt2(int location, int a, int b) { glUniform2i(location, a, b); }
void GRPGL::SHADER::SetInt3(int location, int a, int b, int c) { glUniform3i(location, a, b, c); }
void GRPGL::SHADER::SetInt4(int location, int a, int b, int c, int d) { glUniform4i(location, a, b, c, d); }
void GRPGL::SHADER::SetFloat(int location, float value) { glUniform1f(location, value); }
void GRPGL::SHADER::SetVector2(int location, float x, float y) { glUniform2f(location, x, y); }
void GRPGL::SHADER::SetVector3(int location, float x, float y, float z) { glUniform3f(location, x, y, z); }
void GRPGL::SHADER::SetVector4(int location, float x, float y, float z, float w) { glUniform4f(location, x, y, z, w); }
// The count is in array elements, not bytes: 4 reads four floats.
void GRPGL::SHADER::SetFloatv(int location, int count, const float* values) { glUniform1fv(location, count, values); }
void GRPGL::SHADER::SetIntv(int location, int count, const int* values) { glUniform1iv(location, count, values); }
void GRPGL::SHADER::SetVector4v(int location, const float* xyzw) { glUniform4fv(location, 1, xyzw); }
// GL_FALSE means the floats are taken column by column: m16[4] is the top of the second column.
void GRPGL::SHADER::SetMatrix4(int location, const float* m16) { glUniformMatrix4fv(location, 1, GL_FALSE, m16); }
// Reads 16 floats for each matrix, so a count of 3 needs 48.
void GRPGL::SHADER::SetMatrix4v(int location, int count, const float* matrices) {
  glUniformMatrix4fv(location, count, GL_FALSE, matrices);
}
