// Shader objects, framebuffer reports and a whole draw against a real
// context: uniform location -1, link reports, incomplete framebuffers, and a
// triangle of 124-byte vertices drawn into a framebuffer and read back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "GRPGL.h"
#include "LogCapture.h"
#include "PROFILER.h"
#include "ScopedEntryPoint.h"

namespace {

using GrpglShader = GLFixture;

// Runs the GRPGL shader, framebuffer and draw wrappers on a live context and judges them by
// captured log lines, return values and a pixel read back. To count calls or fake a driver answer,
// a test swaps a GLEW function pointer for a local function through ScopedEntryPoint. Such a
// function is a plain pointer and carries no state, so the counter, the real pointers and the fake
// status are file-level variables that a test sets before relying on them.
int uniformCalls = 0;
PFNGLUNIFORM1IPROC realUniform1i = nullptr;
void GLAPIENTRY CountingUniform1i(GLint location, GLint value) {
  uniformCalls++;
  realUniform1i(location, value);
}

// Returns the program whether or not it linked, so the failing-link tests can use it and look at
// the log instead. A compile error marks the test as failed but does not stop the link. The caller
// deletes the program.
unsigned int Program(const char* vertexSource, const char* fragmentSource) {
  unsigned int program = GRPGL::SHADER::CreateProgram();
  for (auto [type, source] :
       {std::pair{GL_VERTEX_SHADER, vertexSource}, std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
    unsigned int shader = GRPGL::SHADER::Create(type);
    GRPGL::SHADER::SetSource(shader, source);
    EXPECT_TRUE(GRPGL::SHADER::Compile(shader)) << GRPGL::SHADER::GetInfoLog(shader);
    GRPGL::SHADER::Attach(program, shader);
    GRPGL::SHADER::Delete(shader);  // kept alive by the program
  }
  GRPGL::SHADER::Link(program);
  return program;
}

// Spreads the colour over three attributes, so a single pixel shows whether each was fetched from
// its own offset. Dividing aMaterialId by 4 brings it into the 0 to 1 range: 2.0 becomes 0.5.
const char* triangleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 7) in vec4 aColor;
layout(location = 9) in float aMaterialId;
layout(location = 10) in vec2 aTextureCoordinates2;
out vec4 colour;
void main() {
  colour = vec4(aColor.r, aMaterialId / 4.0, aTextureCoordinates2.y, aColor.a);
  gl_Position = vec4(aPosition, 1.0);
}
)";

const char* triangleFragment = R"(#version 330 core
in vec4 colour;
out vec4 fragment;
void main() { fragment = colour; }
)";

TEST_F(GrpglShader, UniformAtLocationMinusOneMakesNoCall) {
  // Must come before the hook: glUniform1i is a GLEW macro for the pointer being replaced, so
  // reading it afterwards would yield CountingUniform1i, which would then call itself without end.
  realUniform1i = glUniform1i;
  ScopedEntryPoint<PFNGLUNIFORM1IPROC> hook(__glewUniform1i, CountingUniform1i);
  // The uniform feeds gl_Position to stay active. A linker may drop an unused one, and its
  // location would then be -1, the very case that makes no call.
  unsigned int program = Program(R"(#version 330 core
uniform int shift;
void main() { gl_Position = vec4(float(shift)); }
)",
                                 triangleFragment);
  EXPECT_TRUE(GRPGL::SHADER::Use(program));
  EXPECT_FALSE(GRPGL::SHADER::Use(program));
  uniformCalls = 0;
  GRPGL::SHADER::SetInt(-1, 5);
  EXPECT_EQ(uniformCalls, 0);
  GRPGL::SHADER::SetInt(GRPGL::SHADER::GetUniformLocation(program, "shift"), 5);
  EXPECT_EQ(uniformCalls, 1);
  GRPGL::SHADER::DeleteProgram(program);
}

TEST_F(GrpglShader, FailedLinkReportsItsLog) {
  // Has to exist before Program runs, because the link and its log lines happen inside that call.
  LogCapture capture;
  // The vertex stage calls a function that no stage defines.
  unsigned int program =
      Program("#version 330 core\nvec4 nowhere();\nvoid main() { gl_Position = nowhere(); }\n", triangleFragment);
  std::vector<std::string> lines = capture.TextsFrom("GRPGL::SHADER::Link");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Failed linking program");
  // rfind with position 0 tests for a prefix only; the text after it comes from the driver and
  // differs between vendors.
  EXPECT_EQ(lines[1].rfind("Error linking program : \n ", 0), 0u) << lines[1];
  GRPGL::SHADER::DeleteProgram(program);
}

PFNGLGETPROGRAMIVPROC realGetProgramiv = nullptr;
// The link itself really succeeds; only the answers about it are replaced, with status 0 and log
// length 0. Other queries go to the driver. Compile checks are unaffected, since shader status is
// read through glGetShaderiv.
void GLAPIENTRY FailingWithoutLog(GLuint program, GLenum name, GLint* value) {
  if (name == GL_LINK_STATUS || name == GL_INFO_LOG_LENGTH) {
    *value = 0;
    return;
  }
  realGetProgramiv(program, name, value);
}

TEST_F(GrpglShader, FailedLinkWithAnEmptyLogReportsOneLine) {
  realGetProgramiv = glGetProgramiv;
  ScopedEntryPoint<PFNGLGETPROGRAMIVPROC> hook(__glewGetProgramiv, FailingWithoutLog);
  LogCapture capture;
  unsigned int program = Program(triangleVertex, triangleFragment);
  EXPECT_EQ(capture.TextsFrom("GRPGL::SHADER::Link"), std::vector<std::string>{"Failed linking program"});
  GRPGL::SHADER::DeleteProgram(program);
}

GLenum fakeStatus = 0;
GLenum GLAPIENTRY FakeStatus(GLenum) { return fakeStatus; }

TEST_F(GrpglShader, IncompleteFramebuffersAreNamed) {
  unsigned int framebuffer = GRPGL::RENDERBUFFER::CreateFramebuffer();
  // A new framebuffer has nothing attached, so the driver itself reports the missing attachment
  // and no hook is needed here.
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  {
    LogCapture capture;
    GRPGL::RENDERBUFFER::CheckFramebuffer();
    EXPECT_EQ(capture.TextsFrom("GRPGL::RENDERBUFFER::CheckFramebuffer"),
              std::vector<std::string>{"GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"});
    EXPECT_FALSE(GRPGL::RENDERBUFFER::GetStatus());
  }
  {
    ScopedEntryPoint<PFNGLCHECKFRAMEBUFFERSTATUSPROC> hook(__glewCheckFramebufferStatus, FakeStatus);
    LogCapture capture;
    fakeStatus = GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER;
    GRPGL::RENDERBUFFER::CheckFramebuffer();
    // A complete framebuffer logs nothing, so the two checks in this block leave just the one line
    // from the incomplete status.
    fakeStatus = GL_FRAMEBUFFER_COMPLETE;
    GRPGL::RENDERBUFFER::CheckFramebuffer();
    EXPECT_EQ(capture.TextsFrom("GRPGL::RENDERBUFFER::CheckFramebuffer"), std::vector<std::string>{"Unknown Reason"});
  }
  GRPGL::RENDERBUFFER::BindFramebuffer2();
  EXPECT_EQ(GRPGL::CurrentFramebuffer, 0);
  GRPGL::RENDERBUFFER::DeleteFramebuffer(framebuffer);
}

TEST_F(GrpglShader, DebugMessagesBecomeOneLogLineByLevel) {
  LogCapture capture;
  const char* text = "100%s done %n";  // plain text, never a format
  // Called directly, so the test does not depend on which messages the driver chooses to send.
  MessageCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 7, GL_DEBUG_SEVERITY_HIGH,
                  static_cast<int>(std::string(text).size()), text, nullptr);
  EXPECT_EQ(capture.TextsFrom("MessageCallback"),
            std::vector<std::string>{"OpenGL Debug Message (7): 100%s done %n    Source: API    Type: Error    "
                                     "Severity: High"});
  EXPECT_EQ(capture.LastLevel(), 4);

  // Ignored: notifications and the two noisy ids. An unknown type adds nothing after its label.
  MessageCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 8, GL_DEBUG_SEVERITY_NOTIFICATION, 1, "x", nullptr);
  MessageCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1281, GL_DEBUG_SEVERITY_HIGH, 1, "x", nullptr);
  MessageCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 131218, GL_DEBUG_SEVERITY_HIGH, 1, "x", nullptr);
  MessageCallback(GL_DEBUG_SOURCE_OTHER, 0x1234, 9, GL_DEBUG_SEVERITY_LOW, 1, "y", nullptr);
  std::vector<std::string> lines = capture.TextsFrom("MessageCallback");
  // Five calls, two lines: the notification and ids 1281 and 131218 are dropped, leaving messages
  // 7 and 9.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "OpenGL Debug Message (9): y    Source: Other    Type:     Severity: Low");
  EXPECT_EQ(capture.LastLevel(), 1);
}

// The whole path of the entity layer: a mesh of 124-byte vertices, its
// attribute layout, an element draw into a framebuffer with a depth-stencil
// render buffer, and the colour read back.
TEST_F(GrpglShader, TriangleOf124ByteVerticesDrawsIntoAFramebuffer) {
  const int size = 16;
  unsigned int framebuffer = GRPGL::RENDERBUFFER::CreateFramebuffer();
  GRPGL::RENDERBUFFER::BindFramebuffer(framebuffer);
  unsigned int target = GRPGL::TEXTURE::Create(GL_TEXTURE_2D, size, size, 32, nullptr);
  GRPGL::RENDERBUFFER::AttachColor(target, GL_TEXTURE_2D, 0);
  // Opened before the render buffer is made, so a complaint logged by CheckFramebuffer during that
  // call would be caught.
  LogCapture capture;
  unsigned int depth = GRPGL::RENDERBUFFER::Create(size, size);
  EXPECT_TRUE(capture.TextsFrom("GRPGL::RENDERBUFFER::CheckFramebuffer").empty());
  ASSERT_TRUE(GRPGL::RENDERBUFFER::GetStatus());

  GRPGL::PushViewport(0, 0, size, size);
  GRPGL::SetClearColor(0, 0, 0, 1);
  GRPGL::Clear(GRPGL::ClearAllBits);

  unsigned int program = Program(triangleVertex, triangleFragment);
  GRPGL::SHADER::Use(program);

  // Counter-clockwise, so back-face culling keeps it; it covers the centre.
  std::array<GRPGLVERTEX124, 3> vertices{};
  // The long edge runs along x + y = 2 and touches the corner (1, 1), so this one triangle covers
  // the whole viewport. Depth stays at the zero from the initialiser, which maps to 0.5 and lies
  // in front of the cleared 1.0.
  const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
  for (int i = 0; i < 3; i++) {
    vertices[i].position[0] = corners[i][0];
    vertices[i].position[1] = corners[i][1];
    // Red and alpha through location 7, green through 9, blue through 10;
    // the fields around them hold values that would show if an offset slipped.
    vertices[i].color[0] = 1.0f;
    vertices[i].color[1] = 0.9f;
    vertices[i].color[3] = 1.0f;
    vertices[i].unused[0] = vertices[i].unused[1] = 0.9f;
    vertices[i].materialId = 2.0f;
    vertices[i].texCoord2[0] = 0.9f;
    vertices[i].texCoord2[1] = 0.25f;
  }
  const std::array<std::uint32_t, 3> indices = {0, 1, 2};
  GRPGL::BUFFER::MESH mesh =
      GRPGL::BUFFER::CreateMesh(vertices.data(), sizeof(vertices), indices.data(), sizeof(indices));
  // Attribute pointers are stored in the bound vertex array and refer to the buffer bound at that
  // moment, so the layout must follow CreateMesh, before anything else is bound.
  GRPGL::ApplyVertexLayout124();
  GRPGL::DrawElements(GL_TRIANGLES, 3, GRPGL::IndexType);
  EXPECT_EQ(GRPPROFILER::DrawCalls, 1);

  std::array<unsigned char, 4> pixel{};
  // Reads the centre pixel (8, 8) from the framebuffer that is still bound, so this has to precede
  // BindFramebuffer2.
  GRPGL::ReadPixels(size / 2, size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel[0], 255);
  // 2.0 / 4 is 0.5, and 0.5 * 255 = 127.5 may round either way, hence the tolerance. Blue is 0.25
  // * 255 = 63.75, about 64. A slip onto a neighbouring 0.9 would read about 230.
  EXPECT_NEAR(pixel[1], 128, 1);
  EXPECT_NEAR(pixel[2], 64, 1);
  EXPECT_EQ(pixel[3], 255);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  GRPGL::PopViewport();
  GRPGL::BUFFER::UnbindVertexArray();
  GRPGL::BUFFER::DeleteVertexArray(mesh.vertexArray);
  // Only queues the buffer; the GL object goes in a later ProcessDeletes, once the frame number
  // has moved on far enough.
  GRPGL::BUFFER::Delete(mesh.vertexBuffer);
  GRPGL::BUFFER::Delete(mesh.indexBuffer);
  GRPGL::RENDERBUFFER::BindFramebuffer2();
  GRPGL::RENDERBUFFER::Delete(depth);
  GRPGL::RENDERBUFFER::DeleteFramebuffer(framebuffer);
  GRPGL::TEXTURE::Delete(target);
  GRPGL::SHADER::DeleteProgram(program);
}

}  // namespace
