// The debug-output handler: turns a driver message into one log line whose
// level follows the message's severity. The message is plain text, never a
// format.
#include <GL/glew.h>

#include <cstring>
#include <string>

#include "GRPGL.h"
#include "LOG.h"

namespace {

const char* SourceName(GLenum source) {
  switch (source) {
    case GL_DEBUG_SOURCE_API: return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "Window System";
    case GL_DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY: return "Third Party";
    case GL_DEBUG_SOURCE_APPLICATION: return "Application";
    case GL_DEBUG_SOURCE_OTHER: return "Other";
    default: return "";
  }
}

const char* TypeName(GLenum type) {
  switch (type) {
    case GL_DEBUG_TYPE_ERROR: return "Error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "Deprecated Behavior";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "Undefined Behavior";
    case GL_DEBUG_TYPE_PORTABILITY: return "Portability";
    case GL_DEBUG_TYPE_PERFORMANCE: return "Performance";
    case GL_DEBUG_TYPE_OTHER: return "Other";
    case GL_DEBUG_TYPE_MARKER: return "Marker";
    default: return "";
  }
}

const char* SeverityName(GLenum severity) {
  switch (severity) {
    case GL_DEBUG_SEVERITY_HIGH: return "High";
    case GL_DEBUG_SEVERITY_MEDIUM: return "Medium";
    case GL_DEBUG_SEVERITY_LOW: return "Low";
    default: return "";
  }
}

int SeverityLevel(GLenum severity) {
  switch (severity) {
    case GL_DEBUG_SEVERITY_HIGH: return 4;
    case GL_DEBUG_SEVERITY_MEDIUM: return 3;
    case GL_DEBUG_SEVERITY_LOW: return 1;
    default: return 0;
  }
}

}  // namespace

void MessageCallback(unsigned int source, unsigned int type, unsigned int id, unsigned int severity, int length,
                     const char* message, const void*) {
  // 1281 (invalid value) and 131218 (shader recompiled) are too frequent to be news.
  if (id == 1281 || id == 131218 || severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
  std::string text = "OpenGL Debug Message (" + std::to_string(id) + "): ";
  if (message) {
    // The length excludes the terminator; never read past either.
    text += length >= 0 ? std::string(message, strnlen(message, static_cast<std::size_t>(length))) : message;
  }
  text += "    Source: ";
  text += SourceName(source);
  text += "    Type: ";
  text += TypeName(type);
  text += "    Severity: ";
  text += SeverityName(severity);
  QUORL::LOG::GetInstance()->Write(SeverityLevel(severity), text.c_str(), "MessageCallback");
}
