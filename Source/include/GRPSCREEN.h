// The output window of the retained layer: position, size, colour depth,
// full-screen choice, native handle and the viewports that follow its size.
// The platform layer implements the abstract operations (GRPWINDOWSSCREEN).
#pragma once

#include <string>

#include "ZVECTOR.h"

class GRPVIEWPORT;

class GRPSCREEN {
 public:
  GRPSCREEN();
  virtual ~GRPSCREEN();

  virtual void SetPosition(int x, int y);
  virtual void GetPosition(int& x, int& y);
  // Resizes the window's client area; the base only answers true.
  virtual bool Resize(int width, int height);
  virtual int ShowCursor(bool show) = 0;
  virtual bool Show(bool visible) = 0;
  virtual bool Create() = 0;
  virtual bool SwapBuffers() = 0;
  virtual bool Destroy() = 0;
  // Offered for platform screens; does nothing here.
  virtual void SetOption(int) {}
  // The window's name (UTF-8) for the desktop: given to the window when it
  // is made; a platform screen renames a window it already has.
  virtual void SetTitle(const std::string& text) { title = text; }
  const std::string& GetTitle() const { return title; }

  void SetWidth(int value) { width = value; }
  void SetHeight(int value) { height = value; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  int GetBitsPerPixel() const { return bitsPerPixel; }
  void SetBitsPerPixel(int bits) { bitsPerPixel = bits; }
  bool IsFullScreen() const { return fullScreen; }
  void SetFullScreen(bool on) { fullScreen = on; }
  bool IsVisible() const { return visible; }
  void SetVisible(bool on) { visible = on; }
  bool IsCreated() const { return created; }
  void* GetHandle() const { return handle; }
  int GetDisplayModeWidth() const { return displayModeWidth; }
  int GetDisplayModeHeight() const { return displayModeHeight; }
  void SetDPI(float value) { dpi = value; }
  float GetDPI() const { return dpi; }

  // width / height from the unsigned size; stored as the aspect.
  float GetAspect();
  // Stores the size, resizes the viewports and recomputes the aspect.
  bool SetSize(int width, int height);
  // Brings each side within its bound (a bound of 0 or less bounds
  // nothing) before the window is made. When a side changes, one line under
  // `source`: "Window of WxH does not fit <what> (MWxMH): wxh is used".
  // True when the size changed.
  bool FitSize(int maxWidth, int maxHeight, const char* what, const char* source);

  // Gives the viewport the screen's size and lists it (not owned).
  bool AddViewport(GRPVIEWPORT* viewport);
  // Forgets a viewport its owner deletes, so it is never resized afterwards.
  bool RemoveViewport(GRPVIEWPORT* viewport);
  bool ResizeViewports(int width, int height);
  GRPVIEWPORT* GetViewport(int index);
  ZVECTOR<GRPVIEWPORT*>* GetViewports() { return &viewports; }
  bool CopyViewport(int index, GRPVIEWPORT* out);

  // The main window's native handle, for owners of dialogs.
  static void* GetMainWindowHandle();

 protected:
  int x = 0;
  int y = 0;
  int width = 640;
  int height = 400;
  int bitsPerPixel = 32;
  int displayModeWidth = 0;
  int displayModeHeight = 0;
  bool visible = true;
  bool created = false;
  bool fullScreen = false;
  void* handle = nullptr;
  float dpi = 0.0f;
  float aspect = 0.0f;
  std::string title;
  ZVECTOR<GRPVIEWPORT*> viewports;
};
