// The Windows screen: one top-level window, windowed or full screen, with its
// own device context; and the WGL context made on it in two stages.
#pragma once

#include "GRPCONTEXT.h"
#include "GRPSCREEN.h"
#include "GRPSTRING.h"
#include "WIN32.h"

// The window handle of the last screen whose window was created; the input
// devices hook into that window and the file dialog uses it as owner.
extern HWND* MainWindowHandle;

class GRPWINDOWSSCREEN : public GRPSCREEN {
 public:
  GRPWINDOWSSCREEN();
  ~GRPWINDOWSSCREEN() override;

  void SetPosition(int x, int y) override;
  // Sizes the window so that its client area is width x height, then stores
  // the size and resizes the viewports.
  bool Resize(int width, int height) override;
  bool SetSize(int width, int height) { return Resize(width, height); }
  int ShowCursor(bool show) override;
  bool Show(bool visible) override;
  void SetTitle(const std::string& text) override;
  bool Create() override;
  bool SwapBuffers() override;
  bool Destroy() override;
  bool Close() { return Destroy(); }

  bool CreateWIN32Window();
  void ChooseValidPixelFormat();
  void Recreate();
  HDC GetDeviceContext() const { return deviceContext; }
  HWND GetWindow() const { return window; }
  void SetChosenPixelFormat(int format) { chosenPixelFormat = format; }
  int GetChosenPixelFormat() const { return chosenPixelFormat; }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  GRPSTRING className;
  WNDCLASSEXW windowClass{};
  HINSTANCE module = nullptr;
  HWND window = nullptr;
  HDC deviceContext = nullptr;
  PIXELFORMATDESCRIPTOR pixelFormat{};
  int chosenPixelFormat = 0;
  DEVMODEW displaySettings{};
};

class GRPWINDOWSCONTEXT : public GRPCONTEXT {
 public:
  GRPWINDOWSCONTEXT() = default;
  ~GRPWINDOWSCONTEXT() override = default;

  bool Create(GRPSCREEN* screen) override;
  bool Destroy() override;
  bool IsLost() override;

 private:
  HGLRC context = nullptr;
};
