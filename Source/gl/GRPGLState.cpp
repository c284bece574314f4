// The cached setters of GRPGL: each compares the request with the cache and
// calls GL only on a change. Calls marked "counted" add one to the profiler's
// state-change count for every GL call they make.
//
// Sections: switches, depth and culling, blending, colour, stencil,
// vertex attributes, draws.
#include <GL/glew.h>

#include "GRPGL.h"
#include "PROFILER.h"

namespace {

void CountStateChange() { GRPPROFILER::StateChanges++; }

// Leaves the cache alone: the setters compare and record their own flag before calling it.
void SetGLCapability(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

// ============================================================ switches

void GRPGL::SetMultisample(bool on) {
  if (Multisampling == on) return;
  Multisampling = on;
  SetGLCapability(GL_MULTISAMPLE, on);
}

void GRPGL::SetWireframe(bool on) {
  if (Wireframe == on) return;
  Wireframe = on;
  GLenum mode = on ? GL_LINE : GL_FILL;
  glPolygonMode(GL_FRONT, mode);
  glPolygonMode(GL_BACK, mode);
}

// The switch and the two values are handled apart: new values reach GL even while the offset is
// off, ready for when it is turned on.
void GRPGL::SetPolygonOffset(bool on, float factor, float units) {
  if (PolygonOffset != on) {
    PolygonOffset = on;
    SetGLCapability(GL_POLYGON_OFFSET_FILL, on);
  }
  // Values forgotten for a new context are NaN, which differs from every number, so the first
  // request always gets through.
  if (factor != PolygonOffsetFactor || units != PolygonOffsetUnits) {
    PolygonOffsetFactor = factor;
    PolygonOffsetUnits = units;
    glPolygonOffset(factor, units);
  }
}

void GRPGL::SetPolygonOffsetFill(bool on) {
  if (PolygonOffsetFill == on) return;
  PolygonOffsetFill = on;
  SetGLCapability(GL_POLYGON_OFFSET_FILL, on);
}

// One flag stands for both capabilities, the point size written by the vertex shader and the
// sprite coordinates across a point, so they must be switched together.
void GRPGL::EnablePointSprites() {
  if (PointSprites) return;
  PointSprites = true;
  glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
  glEnable(GL_POINT_SPRITE);
}

void GRPGL::DisablePointSprites() {
  if (!PointSprites) return;
  PointSprites = false;
  glDisable(GL_POINT_SPRITE);
  glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
}

void GRPGL::SetLineWidth(float width) {
  // A forgotten width is NaN and equals nothing, so the first call on a new context is not
  // skipped.
  if (width == LineWidth) return;
  LineWidth = width;
  glLineWidth(width);
}

void GRPGL::SetPointSize(float size) {
  if (size == PointSize) return;
  PointSize = size;
  glPointSize(size);
}

void GRPGL::SetDither(bool on) {
  if (Dither == on) return;
  Dither = on;
  SetGLCapability(GL_DITHER, on);
}

void GRPGL::SetSeamlessCubemap(bool on) {
  if (SeamlessCubemap == on) return;
  SeamlessCubemap = on;
  SetGLCapability(GL_TEXTURE_CUBE_MAP_SEAMLESS, on);
}

void GRPGL::SetCapability(bool on, unsigned int capability) {
  if (Capability == on) return;
  Capability = on;
  SetGLCapability(capability, on);
  CountStateChange();
}

void GRPGL::SetAlphaToCoverage(bool on) {
  if (AlphaToCoverage == on) return;
  AlphaToCoverage = on;
  SetGLCapability(GL_SAMPLE_ALPHA_TO_COVERAGE, on);
}

// ============================================================ depth and culling

void GRPGL::SetDepthTest(bool on) {
  if (DepthTest == on) return;
  DepthTest = on;
  SetGLCapability(GL_DEPTH_TEST, on);
  CountStateChange();
}

// The mask governs clears too: with depth writes off, Clear leaves the depth buffer as it was,
// whatever bits it is given.
void GRPGL::SetDepthMask(bool on) {
  if (DepthWrites == on) return;
  DepthWrites = on;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  CountStateChange();
}

void GRPGL::SetDepthFunc(unsigned int function) {
  if (DepthFunc == function) return;
  DepthFunc = function;
  glDepthFunc(function);
  CountStateChange();
}

void GRPGL::SetClearDepth(float depth) {
  if (ClearDepth == depth) return;
  ClearDepth = depth;
  glClearDepth(depth);
  CountStateChange();
}

void GRPGL::SetCulling(bool on, unsigned int cullFace, unsigned int frontFace) {
  if (!on) {
    // The faces are neither compared nor recorded while turning off.
    if (Culling) {
      Culling = false;
      glDisable(GL_CULL_FACE);
      CountStateChange();
    }
    return;
  }
  // The switch and the two faces are compared one by one. Going from GL_BACK, GL_CCW to GL_FRONT,
  // GL_CCW with culling already on makes one GL call, glCullFace. GL keeps the faces while culling
  // is off, so the cached ones still hold here.
  if (!Culling) {
    Culling = true;
    glEnable(GL_CULL_FACE);
    CountStateChange();
  }
  if (CullFace != cullFace) {
    CullFace = cullFace;
    glCullFace(cullFace);
    CountStateChange();
  }
  if (FrontFace != frontFace) {
    FrontFace = frontFace;
    glFrontFace(frontFace);
    CountStateChange();
  }
}

// ============================================================ blending

void GRPGL::SetBlending(bool on, int mode) {
  // The mode matters only when turning on. Turning off leaves BlendMode, the factors and the
  // equation as recorded, which is also what GL still holds.
  if (on) {
    if (Blending && BlendMode == mode) return;
    if (!Blending) {
      // Blending must be recorded as on before SetBlendMode runs, because SetBlendFunc and
      // SetBlendEquation do nothing while it is off.
      glEnable(GL_BLEND);
      Blending = true;
    }
    SetBlendMode(mode);
    CountStateChange();
    return;
  }
  if (Blending) {
    Blending = false;
    glDisable(GL_BLEND);
    CountStateChange();
  }
}

void GRPGL::SetBlendMode(int mode) {
  struct ROW {
    GLenum source, destination, equation;
  };
  static constexpr ROW rows[] = {
      {GL_ZERO, GL_ZERO, GL_FUNC_ADD},                      // 1 writes black
      {GL_ONE, GL_ONE, GL_FUNC_ADD},                        // 2 additive
      {GL_DST_COLOR, GL_ONE, GL_FUNC_ADD},                  // 3 multiply-add
      {GL_ONE, GL_ONE, GL_FUNC_SUBTRACT},                   // 4 subtractive
      {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},        // 5 premultiplied alpha
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},  // 6 alpha
  };
  // Modes count from 1, so mode 5 takes rows[4]. Any other number, such as 0 or 7, leaves the
  // factors and equation alone and is only recorded.
  if (mode >= 1 && mode <= 6) {
    const ROW& row = rows[mode - 1];
    SetBlendFunc(row.source, row.destination);
    SetBlendEquation(row.equation);
  }
  BlendMode = mode;
}

void GRPGL::SetBlendFunc(unsigned int source, unsigned int destination) {
  // A request made while blending is off is dropped, not kept for later; SetBlending applies its
  // mode's factors when it turns blending on.
  if (!Blending) return;
  // One GL call sets both factors, so a change in either sends the pair.
  if (BlendSource == source && BlendDestination == destination) return;
  BlendSource = source;
  BlendDestination = destination;
  glBlendFunc(source, destination);
  CountStateChange();
}

void GRPGL::SetBlendEquation(unsigned int equation) {
  if (!Blending || BlendEquation == equation) return;
  BlendEquation = equation;
  glBlendEquation(equation);
  CountStateChange();
}

// ============================================================ colour

void GRPGL::SetColorMask(bool on, bool red, bool green, bool blue, bool alpha) {
  // The four channel flags are applied only on the step from off to on. While writes are already
  // on, a further call with on set changes nothing.
  if (on && !ColorWrites) {
    glColorMask(red, green, blue, alpha);
    ColorMaskRed = red;
    ColorMaskGreen = green;
    ColorMaskBlue = blue;
    ColorMaskAlpha = alpha;
    ColorWrites = true;
    CountStateChange();
  } else if (!on && ColorWrites) {
    // The recorded channel flags stay as last applied; ColorWrites alone says that all four are
    // now masked.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    ColorWrites = false;
    CountStateChange();
  }
}

void GRPGL::SetClearColor(float red, float green, float blue, float alpha) {
  // One differing component resends all four. After ForgetContextState they are NaN, so the first
  // colour always reaches GL.
  if (red == ClearRed && green == ClearGreen && blue == ClearBlue && alpha == ClearAlpha) return;
  ClearRed = red;
  ClearGreen = green;
  ClearBlue = blue;
  ClearAlpha = alpha;
  glClearColor(red, green, blue, alpha);
}

void GRPGL::Clear(unsigned int mask) {
  if (mask != 0) glClear(mask);
}

void GRPGL::SetDrawBuffer(unsigned int buffer) { glDrawBuffer(buffer); }
void GRPGL::SetReadBuffer(unsigned int buffer) { glReadBuffer(buffer); }

// ============================================================ stencil

void GRPGL::SetStencilTest(bool on) {
  if (StencilTest == on) return;
  StencilTest = on;
  SetGLCapability(GL_STENCIL_TEST, on);
}

void GRPGL::SetStencilOp(unsigned int face, unsigned int fail, unsigned int depthFail, unsigned int pass) {
  if (StencilFace == face && StencilFail == fail && StencilDepthFail == depthFail && StencilPass == pass) return;
  StencilFace = face;
  StencilFail = fail;
  StencilDepthFail = depthFail;
  StencilPass = pass;
  glStencilOp(fail, depthFail, pass);
}

void GRPGL::SetStencilFunc(unsigned int function, int reference) {
  // ForgetContextState resets only the function. That is enough, as an unknown function fails the
  // comparison whatever the reference is.
  if (StencilFunc == function && StencilReference == reference) return;
  StencilFunc = function;
  StencilReference = reference;
  // The mask is fixed: only the low eight bits of the reference and of the stored value are
  // compared.
  glStencilFunc(function, reference, 0xFF);
}

// Limits which stencil bits are written, by a stencil clear as well as by draws.
void GRPGL::SetStencilMask(unsigned int mask) {
  if (StencilWriteMask == mask) return;
  StencilWriteMask = mask;
  glStencilMask(mask);
}

// ============================================================ vertex attributes

void GRPGL::EnableVertexAttrib(unsigned int index) {
  // An index past the table has no entry to compare with, so it goes to GL and is counted on every
  // call.
  if (index >= TableSize) {
    glEnableVertexAttribArray(index);
    CountStateChange();
    return;
  }
  if (VertexAttribs[index] == ATTRIB_ON) return;
  glEnableVertexAttribArray(index);
  VertexAttribs[index] = ATTRIB_ON;
  CountStateChange();
}

void GRPGL::DisableVertexAttrib(unsigned int index) {
  if (index >= TableSize) {
    glDisableVertexAttribArray(index);
    CountStateChange();
    return;
  }
  if (VertexAttribs[index] == ATTRIB_OFF) return;
  glDisableVertexAttribArray(index);
  VertexAttribs[index] = ATTRIB_OFF;
  CountStateChange();
}

// Enables without asking the table. GL keeps the enabled arrays in the bound vertex array object,
// while the table is one for all, so an entry left on under another array would make
// EnableVertexAttrib skip the call.
void GRPGL::EnableVertexAttribRaw(unsigned int index) {
  glEnableVertexAttribArray(index);
  if (index < TableSize) VertexAttribs[index] = ATTRIB_ON;
}

// GL ties the attribute to the buffer bound to GL_ARRAY_BUFFER at this moment, so that buffer must
// be bound first; byteOffset counts from its start. An index out of range is dropped without a
// word.
void GRPGL::SetVertexAttribPointer(unsigned int index, int components, unsigned int type, bool normalised, int stride,
                                   std::size_t byteOffset) {
  // MaxVertexAttribs is -1 until read, which as unsigned limits nothing.
  if (index >= static_cast<unsigned int>(MaxVertexAttribs) || index >= TableSize) return;
  // Adds its own count only if the attribute was off, so this method counts one or two changes.
  EnableVertexAttrib(index);
  glVertexAttribPointer(index, components, type, normalised ? GL_TRUE : GL_FALSE, stride,
                        reinterpret_cast<const void*>(byteOffset));
  CountStateChange();
}

// The position is given in floats and turned into bytes: firstFloat 3 becomes byte 12.
void GRPGL::SetVertexAttribFloat32(unsigned int location, int components, int firstFloat) {
  SetVertexAttribPointer(location, components, GL_FLOAT, false, GRPGLLAYOUT::Stride32,
                         static_cast<std::size_t>(firstFloat) * sizeof(float));
}

void GRPGL::SetVertexAttribFloat124(unsigned int location, int components, int firstFloat) {
  // SetVertexAttribPointer makes the same check, but too late for the line below:
  // EnableVertexAttrib would pass an index beyond the table straight to GL.
  if (location >= static_cast<unsigned int>(MaxVertexAttribs) || location >= TableSize) return;
  EnableVertexAttrib(location);
  SetVertexAttribPointer(location, components, GL_FLOAT, false, GRPGLLAYOUT::Stride124,
                         static_cast<std::size_t>(firstFloat) * sizeof(float));
}

// With 0 the attribute advances for each vertex, with 1 for each instance, with 2 for every second
// instance. Not cached or counted.
void GRPGL::SetVertexAttribDivisor(unsigned int location, unsigned int divisor) {
  glVertexAttribDivisor(location, divisor);
}

// The vertex buffer must be bound already, since each pointer set here refers to it.
void GRPGL::ApplyVertexLayout32() {
  for (const GRPGLATTRIBUTE& attribute : GRPGLLAYOUT::Vertex32) {
    SetVertexAttribFloat32(attribute.location, attribute.components, attribute.firstFloat);
  }
}

void GRPGL::ApplyVertexLayout124() {
  for (const GRPGLATTRIBUTE& attribute : GRPGLLAYOUT::Vertex124) {
    // Comes first because it enables the attribute in the bound vertex array whatever the table
    // says; the enables inside the next call then find it on and add no state change.
    EnableVertexAttribRaw(attribute.location);
    SetVertexAttribFloat124(attribute.location, attribute.components, attribute.firstFloat);
  }
}

// ============================================================ draws

void GRPGL::DrawElements(unsigned int mode, int count, unsigned int indexType) {
  // The null pointer is offset 0 in the bound index buffer, so drawing starts at its first index.
  // The count is of indices, not triangles: two separate triangles need 6.
  glDrawElements(mode, count, indexType, nullptr);
  GRPPROFILER::DrawCalls++;
}

void GRPGL::DrawArrays(unsigned int mode, int count) { glDrawArrays(mode, 0, count); }

// Each instance draws the same count vertices from first; attributes with a divisor of 0 start
// over for each one.
void GRPGL::DrawArraysInstanced(unsigned int mode, int first, int count, int instances) {
  glDrawArraysInstanced(mode, first, count, instances);
}
