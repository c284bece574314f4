// The viewport and scissor stacks of GRPGL. The top entry of each is what GL
// holds; readers take the current viewport from the top.
#include <GL/glew.h>

#include <algorithm>
#include <vector>

#include "GRPGL.h"

namespace {

std::vector<GRPGLVIEWPORT> viewports;
std::vector<GRPGLSCISSOR> scissors;

void ApplyScissor(const GRPGLSCISSOR& box) { glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0); }

// The four-value forms carry the top's target size (or the viewport's own
// size on an empty stack): the viewport lies in the same render target.
GRPGLVIEWPORT FourValues(int x, int y, unsigned int width, unsigned int height) {
  GRPGLVIEWPORT entry{static_cast<float>(x),      static_cast<float>(y),     static_cast<float>(width),
                      static_cast<float>(height), static_cast<float>(width), static_cast<float>(height)};
  if (!viewports.empty()) {
    entry.targetWidth = viewports.back().targetWidth;
    entry.targetHeight = viewports.back().targetHeight;
  }
  return entry;
}

bool SameRectangle(const GRPGLVIEWPORT& a, const GRPGLVIEWPORT& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void ApplyViewport(const GRPGLVIEWPORT& entry) {
  glViewport(static_cast<GLint>(entry.x), static_cast<GLint>(entry.y), static_cast<GLsizei>(entry.width),
             static_cast<GLsizei>(entry.height));
}

// glViewport when the stack is empty or the rectangle differs from the top.
void ApplyIfChanged(const GRPGLVIEWPORT& entry) {
  if (viewports.empty() || !SameRectangle(viewports.back(), entry)) ApplyViewport(entry);
}

void ReplaceTop(const GRPGLVIEWPORT& entry) {
  if (viewports.empty()) {
    viewports.push_back(entry);
  } else {
    viewports.back() = entry;
  }
}

}  // namespace

// ============================================================ scissor

bool GRPGL::SetScissor(bool push, int x0, int y0, int x1, int y1) {
  if (push) {
    if (!scissors.empty()) {
      const GRPGLSCISSOR& top = scissors.back();
      x0 = std::max(x0, top.x0);
      y0 = std::max(y0, top.y0);
      x1 = std::min(x1, top.x1);
      y1 = std::min(y1, top.y1);
    } else if (!ScissorTest) {
      glEnable(GL_SCISSOR_TEST);
      ScissorTest = true;
    }
    // A rectangle outside the top entry becomes an empty box rather than a
    // negative size, which GL would refuse, leaving the old box in force.
    x1 = std::max(x1, x0);
    y1 = std::max(y1, y0);
    scissors.push_back({x0, y0, x1, y1});
    ApplyScissor(scissors.back());
    return true;
  }
  if (!scissors.empty()) {
    scissors.pop_back();
    if (!scissors.empty()) {
      ApplyScissor(scissors.back());
      return true;
    }
  }
  if (ScissorTest) {
    glDisable(GL_SCISSOR_TEST);
    ScissorTest = false;
  }
  return false;
}

void GRPGL::ClearScissor() {
  scissors.clear();
  if (ScissorTest) {
    glDisable(GL_SCISSOR_TEST);
    ScissorTest = false;
  }
}

int GRPGL::GetScissorCount() { return static_cast<int>(scissors.size()); }

GRPGLSCISSOR GRPGL::GetScissor() { return scissors.empty() ? GRPGLSCISSOR{} : scissors.back(); }

// ============================================================ viewport

void GRPGL::SetViewport(int x, int y, unsigned int width, unsigned int height) {
  GRPGLVIEWPORT entry = FourValues(x, y, width, height);
  ApplyIfChanged(entry);
  ReplaceTop(entry);
}

void GRPGL::SetViewportEx(int x, int y, unsigned int width, unsigned int height, unsigned int targetWidth,
                          unsigned int targetHeight) {
  GRPGLVIEWPORT entry{static_cast<float>(x),      static_cast<float>(y),           static_cast<float>(width),
                      static_cast<float>(height), static_cast<float>(targetWidth), static_cast<float>(targetHeight)};
  ApplyIfChanged(entry);
  ReplaceTop(entry);
}

void GRPGL::PushViewport(int x, int y, unsigned int width, unsigned int height) {
  GRPGLVIEWPORT entry = FourValues(x, y, width, height);
  ApplyViewport(entry);
  viewports.push_back(entry);
}

void GRPGL::PushViewportEx(int x, int y, unsigned int width, unsigned int height, unsigned int targetWidth,
                           unsigned int targetHeight) {
  GRPGLVIEWPORT entry{static_cast<float>(x),      static_cast<float>(y),           static_cast<float>(width),
                      static_cast<float>(height), static_cast<float>(targetWidth), static_cast<float>(targetHeight)};
  ApplyIfChanged(entry);
  viewports.push_back(entry);
}

void GRPGL::PopViewport() {
  if (viewports.size() <= 1) return;
  viewports.pop_back();
  ApplyViewport(viewports.back());
}

int GRPGL::GetViewportCount() { return static_cast<int>(viewports.size()); }

GRPGLVIEWPORT GRPGL::GetViewport() { return viewports.empty() ? GRPGLVIEWPORT{} : viewports.back(); }

// ============================================================ reset on a new context

void GRPGL::ForgetStacks() {
  viewports.clear();
  scissors.clear();
}
