#include "GLTestWindow.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <cstdlib>

GLTestWindow::GLTestWindow(int width, int height) {
  // GLEW on Debian is a GLX build: SDL must talk to X11, not Wayland.
  setenv("SDL_VIDEODRIVER", "x11", 0);
  // The virtual display, shared by every test program running at once, can
  // refuse a connection while it accepts many: a few tries a moment apart.
  bool video = false;
  for (int attempt = 0; attempt < 5 && !video; attempt++) {
    video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video) SDL_Delay(200);
  }
  if (!video) {
    error = std::string("SDL video: ") + SDL_GetError();
    return;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  window = SDL_CreateWindow("quorl test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    error = std::string("window: ") + SDL_GetError();
    return;
  }
  context = SDL_GL_CreateContext(window);
  if (!context) {
    error = std::string("context: ") + SDL_GetError();
    return;
  }
  glewExperimental = GL_TRUE;
  GLenum status = glewInit();
  if (status != GLEW_OK) {
    error = std::string("glew: ") + reinterpret_cast<const char*>(glewGetErrorString(status));
    return;
  }
  glGetError();  // GLEW's probing may leave an error behind
  ready = true;
}

GLTestWindow::~GLTestWindow() {
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(window);
  // SDL's video part stays up for the process: its X11 driver cannot be
  // started a second time after a shut-down.
}

void GLTestWindow::Swap() {
  if (window) SDL_GL_SwapWindow(window);
}
