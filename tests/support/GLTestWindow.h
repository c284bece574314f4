// A hidden SDL window with an OpenGL context of the driver's default
// (compatibility) profile and GLEW initialised: the base of every drawing test.
// Under Xvfb this renders through Mesa for real; tests read pixels back.
#pragma once

#include <string>

struct SDL_Window;

class GLTestWindow {
 public:
  GLTestWindow(int width = 64, int height = 64);
  ~GLTestWindow();
  GLTestWindow(const GLTestWindow&) = delete;
  GLTestWindow& operator=(const GLTestWindow&) = delete;

  // False when no display or no context could be had; `Error` says why.
  bool IsReady() const { return ready; }
  const std::string& Error() const { return error; }
  SDL_Window* Window() const { return window; }
  void Swap();

 private:
  SDL_Window* window = nullptr;
  void* context = nullptr;
  bool ready = false;
  std::string error;
};
