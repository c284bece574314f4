// GRPGL's context set-up: the defaults forced on every new context, the
// driver's information and limits, and the small process-wide tables.
#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "GRPGL.h"
#include "GRPSHADER.h"
#include "LOADBUDGET.h"
#include "LOG.h"
#include "PROFILER.h"

namespace {

std::thread::id glThread;
std::atomic<bool> contextReady{false};
std::set<std::string> extensions;
std::map<int, unsigned int> textureFormats;
std::map<std::string, int> nameCounts;

std::string GLString(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

void ComputeCubeFaceViews() {
  struct FACE {
    GRPVECTOR target, up;
  };
  static const FACE faces[6] = {
      {{1, 0, 0}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
      {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}},  {{0, 0, -1}, {0, -1, 0}},
  };
  const GRPVECTOR eye(0, 0, 0);
  for (int face = 0; face < 6; face++) GRPGL::CubeFaceViews[face].LookAtUp(eye, faces[face].target, faces[face].up);
}

}  // namespace

void GRPGL::Init() {
  glThread = std::this_thread::get_id();
  contextReady = true;
  ContextGeneration++;

  Vendor = GLString(GL_VENDOR);
  Renderer = GLString(GL_RENDERER);
  Version = GLString(GL_VERSION);
  ShadingLanguageVersion = GLString(GL_SHADING_LANGUAGE_VERSION);
  MajorVersion = 0;
  MinorVersion = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &MajorVersion);
  glGetIntegerv(GL_MINOR_VERSION, &MinorVersion);

  QUORL::LOG::GetInstance()->Print("GRPGL::Init", 0, "GPU %s %s", Vendor.c_str(), Renderer.c_str());
  QUORL::LOG::GetInstance()->Print("GRPGL::Init", 0, "Opengl %s  Shader Language %s", Version.c_str(),
                                   ShadingLanguageVersion.c_str());
  QUORL::DEBUG::Print(1, "GRPGL::Init", "GPU %s %s", Vendor.c_str(), Renderer.c_str());
  QUORL::DEBUG::Print(1, "GRPGL::Init", "Opengl %s  Shader Language %s", Version.c_str(),
                      ShadingLanguageVersion.c_str());

  ForgetContextState();

  // Each switch is first set to the opposite of its default so that the
  // setter reaches GL whatever the previous context left in the cache.
  StencilTest = true;
  SetStencilTest(false);
  Dither = true;
  SetDither(false);
  PolygonOffsetFill = true;
  SetPolygonOffsetFill(false);
  PolygonOffset = false;  // the same capability, now off
  SetAlphaToCoverage(false);
  ScissorTest = true;
  SetScissor(false, 0, 0, 0, 0);  // a pop on the empty stack turns the test off
  DepthTest = false;
  SetDepthTest(true);
  DepthWrites = false;
  SetDepthMask(true);
  SetClearDepth(1.0f);
  SetDepthFunc(GL_LESS);
  Culling = false;
  FrontFace = 0;
  SetCulling(true, GL_BACK, GL_CCW);
  ColorWrites = false;
  SetColorMask(true, true, true, true, true);
  Blending = true;
  SetBlending(false, 6);
  BlendMode = 6;
  AlphaToCoverage = true;
  SetAlphaToCoverage(false);
  Multisampling = true;
  SetMultisample(true);
  Wireframe = true;
  SetWireframe(false);
  PointSprites = true;
  DisablePointSprites();

  ReadLimits();
  ReadMaxVertexAttribs();

  SeamlessCubemap = false;
  SetSeamlessCubemap(true);

  for (ATTRIBSTATE& attribute : VertexAttribs) attribute = ATTRIB_OFF;
  unsigned int units = MaxTextureImageUnits > 0 ? static_cast<unsigned int>(MaxTextureImageUnits) : 0;
  if (units > TableSize) units = TableSize;
  for (unsigned int unit = 0; unit < units; unit++) TEXTURE::Units[unit] = {};

  ReadExtensions();
  ComputeCubeFaceViews();
}

// The cache outlives contexts: what it remembers of the previous one is
// wrong for a new one. Bindings go back to "none recorded" and values that
// Init does not force become unknown, so their next setter reaches GL.
void GRPGL::ForgetContextState() {
  const float unknown = std::nanf("");
  LineWidth = unknown;
  PointSize = unknown;
  PolygonOffsetFactor = unknown;
  PolygonOffsetUnits = unknown;
  ClearRed = ClearGreen = ClearBlue = ClearAlpha = unknown;
  BlendSource = BlendDestination = BlendEquation = Unknown;
  StencilFace = StencilFail = StencilDepthFail = StencilPass = Unknown;
  StencilFunc = Unknown;
  StencilWriteMask = Unknown;
  UnpackAlignment = 0;
  Capability = false;
  CurrentProgram = -1;
  // The shader layer's record of its current program names a program of the
  // old context: a new program with the same GL id would never be made current.
  GRPCURRENTPROGRAM::Reset();
  CurrentFramebuffer = -1;
  TEXTURE::ActiveUnit = Unknown;
  BUFFER::CurrentVertexArray = -1;
  RENDERBUFFER::Current = -1;
  UNIFORMBUFFER::Current = -1;
  UNIFORMBUFFER::WritePosition = 0;
  BUFFER::ClearBindings();
  // Ids queued on another context would name this context's buffers.
  BUFFER::DropPendingDeletes();
  ForgetStacks();
}

void GRPGL::Shutdown() {
  contextReady = false;
  BUFFER::ClearBindings();
  BUFFER::DropPendingDeletes();  // the context took its buffers with it
  nameCounts.clear();
}

void GRPGL::ReadExtensions() {
  extensions.clear();
  std::istringstream names(GLString(GL_EXTENSIONS));
  std::string name;
  while (names >> name) extensions.insert(name);
}

bool GRPGL::HasExtension(const std::string& name) { return extensions.count(name) != 0; }

void GRPGL::ReadLimits() {
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &MaxTextureImageUnits);
  glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &MaxVertexTextureImageUnits);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &MaxCombinedTextureImageUnits);
  // Pictures are refused from their headers past the side this context
  // takes, rather than decoded for an upload that must fail.
  GLint textureSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
  QUORL::LOADBUDGET::SetLargestTextureSide(uint64_t(std::max(textureSide, 0)));
}

void GRPGL::ReadMaxVertexAttribs() { glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &MaxVertexAttribs); }

bool GRPGL::HasContext() { return contextReady; }

bool GRPGL::IsGLThread() { return std::this_thread::get_id() == glThread; }

bool GRPGL::GetError() {
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

void GRPGL::Finish() {
  if (GRPPROFILER::FinishCount == 0) glFinish();
  GRPPROFILER::FinishCount++;
}

void GRPGL::Flush() {
  glFlush();
  GRPPROFILER::FlushCount++;
}

void GRPGL::ReadPixels(int x, int y, int width, int height, unsigned int format, unsigned int type, void* pixels) {
  glReadPixels(x, y, width, height, format, type, pixels);
}

void GRPGL::SetTextureFormat(int code, unsigned int glFormat) { textureFormats[code] = glFormat; }

unsigned int GRPGL::GetTextureFormat(int code) { return textureFormats[code]; }

int GRPGL::CountName(const std::string& name) { return ++nameCounts[name]; }
