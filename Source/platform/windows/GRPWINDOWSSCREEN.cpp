// The Windows screen window and its two-stage OpenGL context.
#include "platform/windows/GRPWINDOWSSCREEN.h"

#include <GL/glew.h>

#include "GRPGL.h"
#include "LOG.h"

// Points at the window member of the screen that was created last, not at a copy of the handle, so
// it must be cleared before that screen's memory goes; Destroy does so.
HWND* MainWindowHandle = nullptr;
void SetMainWindowHandle(void* handle);

using QUORL::DEBUG::Print;

namespace {
// Where each screen window keeps its screen: the first of its extra bytes
// (the user data belongs to the keyboard that hooks the window).
constexpr int SCREEN_SLOT = 0;
}  // namespace

// ---- screen ------------------------------------------------------------------------------------

GRPWINDOWSSCREEN::GRPWINDOWSSCREEN() : className(u"QuorlScreen") {
  windowClass.cbSize = 48;
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = WindowProcedure;
  // Room for one pointer-sized value at SCREEN_SLOT; WindowProcedure has nowhere to keep its
  // screen without it.
  windowClass.cbWndExtra = sizeof(LONG_PTR);
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // Only the pointer is stored, so className has to stay unchanged for as long as windowClass is
  // used.
  windowClass.lpszClassName = className.Get();

  // A new screen has the desktop's size.
  displaySettings.dmSize = 220;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &displaySettings)) {
    width = static_cast<int>(displaySettings.dmPelsWidth);
    height = static_cast<int>(displaySettings.dmPelsHeight);
    displayModeWidth = width;
    displayModeHeight = height;
  }
  // The desktop's rectangle, when available, overrides the size taken from the display settings,
  // while displayModeWidth and displayModeHeight keep the settings' values until a window is
  // created. Settings of 1920 and a desktop 1600 wide give a width of 1600 and a displayModeWidth
  // of 1920.
  RECT desktop{};
  if (GetClientRect(GetDesktopWindow(), &desktop)) {
    width = desktop.right - desktop.left;
    height = desktop.bottom - desktop.top;
  }
}

GRPWINDOWSSCREEN::~GRPWINDOWSSCREEN() {
  Destroy();
  windowClass = WNDCLASSEXW{};
}

void GRPWINDOWSSCREEN::SetPosition(int px, int py) {
  SetWindowPos(window, nullptr, px, py, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  GRPSCREEN::SetPosition(px, py);
}

// The size asked for is that of the client area. AdjustWindowRect adds the frame that the current
// style needs, and the differences give the outer size: a frame of 8 on each side would turn
// 0..800 into -8..808, so 816 is passed on. The base class still gets the client size.
bool GRPWINDOWSSCREEN::Resize(int newWidth, int newHeight) {
  RECT rect{};
  GetClientRect(window, &rect);
  rect.right = rect.left + newWidth;
  rect.bottom = rect.top + newHeight;
  AdjustWindowRect(&rect, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE);
  SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
  return GRPSCREEN::SetSize(newWidth, newHeight);
}

int GRPWINDOWSSCREEN::ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

// The wish is kept in visible so that Recreate can apply it to the new window. The result follows
// ShowWindow, which in Win32 tells whether the window was visible before, not whether the call
// worked.
bool GRPWINDOWSSCREEN::Show(bool show) {
  visible = show;
  return ShowWindow(window, show ? SW_SHOW : SW_HIDE) != FALSE;
}

// Works without a window too: the text goes to the base class first, and the native title is
// touched only when there is a window.
void GRPWINDOWSSCREEN::SetTitle(const std::string& text) {
  GRPSCREEN::SetTitle(text);
  if (window) SetWindowTextW(window, GRPSTRING(text.c_str()).Get());
}

bool GRPWINDOWSSCREEN::Create() {
  Print(0, "GRPWINDOWSSCREEN::Create", "Creating Window");
  windowClass.lpfnWndProc = WindowProcedure;
  return CreateWIN32Window();
}

bool GRPWINDOWSSCREEN::SwapBuffers() {
  ::SwapBuffers(deviceContext);
  return true;
}

// May be called repeatedly, as the handles are nulled and a null window is skipped. The display
// mode goes back to the desktop's own before the full-screen window is taken down.
bool GRPWINDOWSSCREEN::Destroy() {
  if (fullScreen) ChangeDisplaySettingsW(nullptr, 0);
  if (window) {
    // Forgotten first: nothing the window still receives reaches this screen.
    SetWindowLongW(window, SCREEN_SLOT, 0);
    DestroyWindow(window);
  }
  // Another screen created later has taken over the main handle, and destroying this one must then
  // leave it alone.
  if (MainWindowHandle == &window) {
    MainWindowHandle = nullptr;
    SetMainWindowHandle(nullptr);
  }
  window = nullptr;
  deviceContext = nullptr;
  handle = nullptr;
  created = false;
  return true;
}

// Fits the size to the desktop before anything is made, so the display mode, the window and the
// later resize all use the same width and height. The device context is fetched last, and only
// then does the screen count as created and become the main window.
bool GRPWINDOWSSCREEN::CreateWIN32Window() {
  const char* source = "GRPWINDOWSSCREEN::CreateWIN32Window";
  RegisterClassExW(&windowClass);  // a second registration fails harmlessly

  RECT desktop{};
  if (GetClientRect(GetDesktopWindow(), &desktop)) {
    displayModeWidth = desktop.right - desktop.left;
    displayModeHeight = desktop.bottom - desktop.top;
  }

  // A window larger than the screen is never seen whole, and its buffers
  // cost what the screen cannot show; a full screen larger than the display
  // is a mode it does not have.
  FitSize(displayModeWidth, displayModeHeight, "the screen", source);
  const GRPSTRING windowTitle(title.c_str());
  if (fullScreen) {
    Print(0, source, "Entering Fullscreen MODE");
    DEVMODEW mode{};
    mode.dmSize = 220;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    if (ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) return false;
    Print(0, source, "Creating Window");
    // The last argument carries this screen to WM_CREATE, where WindowProcedure stores it in the
    // window's slot. A failure is not returned at once, because the display mode set above has to
    // be undone first.
    window = CreateWindowExW(0, className.Get(), windowTitle.Get(), WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | 0x10,
                             0, 0, width, height, nullptr, nullptr, module, this);
    Print(0, source, "Resizing Window");
    if (window) Resize(width, height);
  } else {
    Print(0, source, "Entering Windowed mode");
    window = CreateWindowExW(0, className.Get(), windowTitle.Get(), 0x10, 0, 0, width, height, nullptr, nullptr, module,
                             this);
    if (!window) {
      Print(0, source, "Create Window Failed");
      return false;
    }
    // Must come before Resize, which reads the style back to work out the frame.
    SetWindowLongW(window, GWL_STYLE, 0);
    Resize(width, height);
  }
  GetAspect();
  // Only the full-screen path can arrive here without a window; the windowed path has already
  // returned.
  if (!window) {
    // A full screen whose mode was set but whose window failed goes back to
    // the desktop's own mode.
    ChangeDisplaySettingsW(nullptr, 0);
    return false;
  }

  handle = window;
  SetForegroundWindow(window);
  SetPosition(x, y);
  SetFocus(window);
  DragAcceptFiles(window, TRUE);
  deviceContext = GetDC(window);
  // The window member stays set on this failure, so Destroy can still remove the window.
  if (!deviceContext) {
    Print(0, source, "Invalid Device Context");
    return false;
  }
  created = true;
  MainWindowHandle = &window;
  SetMainWindowHandle(window);
  return true;
}

// Describes the plain format of the first stage and applies the nearest match; a result of 0 means
// there is none. The descriptor stays in pixelFormat, and Recreate passes it along again with the
// chosen format.
void GRPWINDOWSSCREEN::ChooseValidPixelFormat() {
  pixelFormat = PIXELFORMATDESCRIPTOR{};
  pixelFormat.nSize = 40;
  pixelFormat.nVersion = 1;
  pixelFormat.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pixelFormat.iPixelType = PFD_TYPE_RGBA;
  pixelFormat.cColorBits = static_cast<BYTE>(bitsPerPixel);
  pixelFormat.cDepthBits = 16;
  pixelFormat.iLayerType = PFD_MAIN_PLANE;
  int format = ChoosePixelFormat(deviceContext, &pixelFormat);
  if (format) {
    SetPixelFormat(deviceContext, format, &pixelFormat);
  } else {
    Print(4, "GRPWINDOWSSCREEN::ChooseValidPixelFormat", "Unable to find a suitable pixel format!!");
  }
}

// Needs SetChosenPixelFormat to have been called. The format is set here, before the caller makes
// its context, because WGL takes a context's format from the window's device context.
void GRPWINDOWSSCREEN::Recreate() {
  windowClass.lpfnWndProc = WindowProcedure;
  CreateWIN32Window();
  Show(visible);
  SetPixelFormat(deviceContext, chosenPixelFormat, &pixelFormat);
}

LRESULT CALLBACK GRPWINDOWSSCREEN::WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The screen rides in the window's creation parameter; each window keeps
  // its own, so several screens may live at once.
  if (message == WM_CREATE)
    SetWindowLongW(hwnd, SCREEN_SLOT,
                   reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  // The extra bytes start zeroed, so messages that come before WM_CREATE find no screen and get
  // only the default handling.
  auto* screen = reinterpret_cast<GRPWINDOWSSCREEN*>(GetWindowLongW(hwnd, SCREEN_SLOT));
  // While CreateWindowExW is still running, the screen's window member does not yet hold this
  // handle, so a paint arriving then is not swapped.
  if (message == WM_PAINT && screen && screen->window == hwnd) screen->SwapBuffers();
  if (message == WM_DESTROY) SetWindowLongW(hwnd, SCREEN_SLOT, 0);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---- context -----------------------------------------------------------------------------------

bool GRPWINDOWSCONTEXT::Create(GRPSCREEN* target) {
  const char* source = "GRPWINDOWSCONTEXT::Create";
  Print(0, source, "Creating OpenGL context");
  // Gives null for a null target as well as for a screen of another type; the screen member is
  // then left unchanged.
  auto* windowsScreen = dynamic_cast<GRPWINDOWSSCREEN*>(target);
  if (!windowsScreen) return false;
  screen = target;

  // First stage: a plain window and context, only to reach the pixel-format extension.
  if (!windowsScreen->Create()) return false;
  windowsScreen->ChooseValidPixelFormat();
  context = wglCreateContext(windowsScreen->GetDeviceContext());
  wglMakeCurrent(windowsScreen->GetDeviceContext(), context);

  // Has to be set before glewInit, and glewInit needs a current context to look up the GL
  // functions, hence the wglMakeCurrent above.
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    Print(4, source, "GL init failed!");
    return false;
  }

  // Pairs of attribute and value, ended by a zero. A multisampling of 4 asks for one sample buffer
  // with 4 samples, while 0 asks for neither.
  const int accelerated[] = {WGL_DRAW_TO_WINDOW_ARB,
                             1,
                             WGL_SUPPORT_OPENGL_ARB,
                             1,
                             WGL_ACCELERATION_ARB,
                             WGL_FULL_ACCELERATION_ARB,
                             WGL_COLOR_BITS_ARB,
                             32,
                             WGL_ALPHA_BITS_ARB,
                             8,
                             WGL_DEPTH_BITS_ARB,
                             16,
                             WGL_STENCIL_BITS_ARB,
                             8,
                             WGL_DOUBLE_BUFFER_ARB,
                             1,
                             WGL_PIXEL_TYPE_ARB,
                             WGL_TYPE_RGBA_ARB,
                             WGL_SAMPLE_BUFFERS_ARB,
                             multisampling != 0 ? 1 : 0,
                             WGL_SAMPLES_ARB,
                             multisampling,
                             0,
                             0};
  const float noFloats[] = {0.0f, 0.0f};
  int format = 0;
  UINT found = 0;
  // The call can succeed and still match nothing, so the count is tested as well.
  bool valid = wglChoosePixelFormatARB(windowsScreen->GetDeviceContext(), accelerated, noFloats, 1, &format, &found) &&
               found >= 1;
  if (!valid) {
    Print(4, source, "Invalid Pixel Format! Try back...");
    // Drops the demands for full acceleration, alpha bits and multisampling, but asks for 24 depth
    // bits instead of 16.
    const int plainer[] = {WGL_DRAW_TO_WINDOW_ARB,
                           1,
                           WGL_SUPPORT_OPENGL_ARB,
                           1,
                           WGL_DOUBLE_BUFFER_ARB,
                           1,
                           WGL_PIXEL_TYPE_ARB,
                           WGL_TYPE_RGBA_ARB,
                           WGL_COLOR_BITS_ARB,
                           32,
                           WGL_DEPTH_BITS_ARB,
                           24,
                           WGL_STENCIL_BITS_ARB,
                           8,
                           0};
    valid =
        wglChoosePixelFormatARB(windowsScreen->GetDeviceContext(), plainer, noFloats, 1, &format, &found) && found >= 1;
    if (!valid) {
      Print(4, source, "\n\n\n\nInvalid Pixel Format!");
      return false;
    }
  }

  // The window's buffers, and the passes' targets made at its size, must be
  // within what the GL implementation draws to.
  GLint textureSide = 0, renderbufferSide = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSide);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // The smaller of two limits, where a value of zero or less counts as unknown: 16384 and 8192
  // give 8192, and so do 0 and 8192 in either order.
  const auto least = [](GLint a, GLint b) { return a > 0 && (b <= 0 || a < b) ? a : b; };
  const GLint side = least(textureSide, renderbufferSide);
  // Done while the first context can still answer the queries and before Recreate uses the size. A
  // side of 16384 with a viewport of 32768 by 8192 allows 16384 by 8192.
  windowsScreen->FitSize(least(side, viewport[0]), least(side, viewport[1]), "the GL limits", source);

  // Second stage: a new window with the chosen format, and the final context.
  windowsScreen->SetChosenPixelFormat(format);
  // Win32 lets a window's pixel format be set only once, so the chosen one needs a fresh window.
  windowsScreen->Close();
  windowsScreen->Recreate();

  GRPGL::Init();
  Print(4, source, "Valid Opengl %d.%d", GRPGL::MajorVersion, GRPGL::MinorVersion);
  // Deletes the first-stage context and shuts GRPGL down with it, which is why GRPGL is
  // initialised again once the final context is current.
  Destroy();

  context = wglCreateContext(windowsScreen->GetDeviceContext());
  wglMakeCurrent(windowsScreen->GetDeviceContext(), context);
  int px = 0, py = 0;
  windowsScreen->GetPosition(px, py);
  windowsScreen->SetPosition(px, py);

  // On Windows, GL function addresses belong to a context, so they are loaded anew for the final
  // one.
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    Print(4, source, "GL init failed!");
    return false;
  }
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  Print(4, source, "Requested version: %d.%d \n", major, minor);
  GRPGL::Init();
  return true;
}

// Nulling the handle makes a second call do nothing, so GRPGL is shut down once for each context
// deleted here.
bool GRPWINDOWSCONTEXT::Destroy() {
  if (context) {
    wglDeleteContext(context);
    context = nullptr;
    GRPGL::Shutdown();
  }
  return true;
}

// Asks whether the calling thread has any current context; it does not compare that one with this
// object's own.
bool GRPWINDOWSCONTEXT::IsLost() { return wglGetCurrentContext() == nullptr; }
