// The open deck browser over a fight as one kept picture (DECKCOVER.h).
#include "DECKCOVER.h"

#include <GL/glew.h>

#include "GRPGL.h"
#include "STILLIMAGE.h"

namespace {

// The browser's columns: its panel's left and right edges as shares of the
// screen's width (DECKSCENE.cpp lays the panel and the cards out there).
constexpr float ColumnsLeft = 0.1f;
constexpr float ColumnsRight = 0.85f;

// The kept picture: a colour render buffer of the screen's size on a
// framebuffer of its own, made on the GL context of that generation.
struct COVER {
  GLuint framebuffer = 0, colour = 0;
  uint32_t generation = 0;
  int32_t width = 0, height = 0;
  bool kept = false;
};
COVER cover;

bool HasPicture() { return cover.framebuffer != 0 && cover.generation == GRPGL::GetContextGeneration(); }

// A picture of the size on the current context. The names of another
// context went with it: they are only forgotten.
bool Prepare(int32_t width, int32_t height) {
  if (HasPicture() && cover.width == width && cover.height == height) return true;
  if (HasPicture()) {
    glDeleteFramebuffers(1, &cover.framebuffer);
    glDeleteRenderbuffers(1, &cover.colour);
  }
  cover = COVER();
  glGenRenderbuffers(1, &cover.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, cover.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &cover.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, cover.framebuffer);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, cover.colour);
  const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  cover.generation = GRPGL::GetContextGeneration();
  cover.width = width;
  cover.height = height;
  return complete;
}

GLint DrawnInto() {
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  return target;
}

void Blit(GLuint from, GLuint to, const DECKCOVER::RECTANGLE& r) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace

namespace DECKCOVER {

RECTANGLE Columns(float width, float height) {
  return {static_cast<int32_t>(width * ColumnsLeft), 0, static_cast<int32_t>(width * ColumnsRight),
          static_cast<int32_t>(height)};
}

void Forget() { cover.kept = false; }

bool IsKept(float width, float height) {
  return cover.kept && HasPicture() && cover.width == static_cast<int32_t>(width) &&
         cover.height == static_cast<int32_t>(height);
}

bool Keep(float width, float height) {
  cover.kept = false;
  // A kept picture that waits to be copied belongs under the browser.
  QUORL::STILLIMAGE::FinishFrame();
  const GLint target = DrawnInto();
  // A copy cannot go back into a multisampled target: the browser is then
  // drawn whole every frame.
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  if (samples > 0) return false;
  const bool made = Prepare(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (made) {
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissored) glDisable(GL_SCISSOR_TEST);
    Blit(static_cast<GLuint>(target), cover.framebuffer, Columns(width, height));
    if (scissored) glEnable(GL_SCISSOR_TEST);
  }
  GRPGL::RENDERBUFFER::BindFramebuffer(static_cast<unsigned int>(target));
  cover.kept = made;
  return made;
}

void CopyBack() {
  if (!HasPicture()) return;
  const GLint target = DrawnInto();
  const bool scissored = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  if (scissored) glDisable(GL_SCISSOR_TEST);
  Blit(cover.framebuffer, static_cast<GLuint>(target), Columns(float(cover.width), float(cover.height)));
  GRPGL::RENDERBUFFER::BindFramebuffer(static_cast<unsigned int>(target));
  if (scissored) glEnable(GL_SCISSOR_TEST);
  Mask();
}

void Mask() {
  const RECTANGLE r = Columns(float(cover.width), float(cover.height));
  GRPGL::SetScissor(true, r.x0, r.y0, r.x1, r.y1);
  // A clear writes depth only where the mask lets it (the last blended
  // entity turned it off).
  GRPGL::SetDepthMask(true);
  const float depth = GRPGL::ClearDepth;
  GRPGL::SetClearDepth(0.0f);
  GRPGL::Clear(GRPGL::ClearDepthBit | GRPGL::ClearStencilBit);
  GRPGL::SetClearDepth(depth);
  GRPGL::SetScissor(false, 0, 0, 0, 0);
}

}  // namespace DECKCOVER
