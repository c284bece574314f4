// Windows, display settings, pixel formats and WGL over SDL2.
//
// Index:
//   state        - the windows, classes, pixel formats and contexts the layer holds
//   native       - creating SDL windows with a pixel format's GL attributes
//   windows      - class registration, creation, procedures, placement
//   display      - display settings and full-screen mode
//   pixel format - ChoosePixelFormat, SetPixelFormat, wglChoosePixelFormatARB
//   contexts     - wglCreateContext and friends
#include "window.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "text.h"
#include "winapi_test.h"

namespace winapi {

// ---- state ---------------------------------------------------------------------------------

struct PIXELFORMAT {
  // The defaults describe the SDL window CreateWindowExW makes before any format is chosen. A
  // chosen format that equals them in every field lets SetPixelFormat keep that window.
  int colorBits = 32;
  int alphaBits = 8;
  int depthBits = 16;
  int stencilBits = 0;
  int doubleBuffer = 1;
  int sampleBuffers = 0;
  int samples = 0;
  bool operator==(const PIXELFORMAT&) const = default;
};

// A procedure and an id together identify a subclass, so one procedure can be installed several
// times under different ids. The data is handed back to the procedure on each call.
struct SUBCLASS {
  SUBCLASSPROC procedure;
  UINT_PTR id;
  DWORD_PTR data;
};

// An HWND is a plain pointer to this struct, and GetDC hands out the same pointer as the HDC.
// Position, size, style and visibility are kept here so that the SDL window can be made again from
// them.
struct WINDOW {
  bool desktop = false;
  SDL_Window* native = nullptr;
  std::u16string className;
  std::u16string title;  // shown by the window manager (WM_NAME, _NET_WM_NAME)
  WNDPROC procedure = nullptr;
  LONG_PTR userData = 0;
  std::vector<unsigned char> extra;  // the class's cbWndExtra bytes, zeroed
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool fullscreen = false;
  int pixelFormat = 0;       // 0 until SetPixelFormat
  // CreateNative writes this only on success; SetPixelFormat compares it with the wanted format to
  // decide whether the SDL window must be replaced.
  PIXELFORMAT nativeFormat;  // the attributes the SDL window was made with
  std::vector<SUBCLASS> subclasses;
  // wglCreateContext raises this and wglDeleteContext lowers it. While it is above zero,
  // DestroyWindow keeps this struct, because each context points back to it.
  int contexts = 0;          // live GL contexts made on this window
  bool destroyed = false;    // DestroyWindow ran; the native window waits for its contexts
  size_t dispatchDepth = 0;  // index of the next subclass procedure while dispatching
};

struct GLCONTEXT {
  SDL_GLContext native = nullptr;
  WINDOW* window = nullptr;
};

namespace {
std::map<std::u16string, WNDCLASSEXW> classes;
// Owns the windows made by CreateWindowExW. Handles are raw pointers to the elements, so each
// window sits in its own allocation and keeps its address when the vector grows.
std::vector<std::unique_ptr<WINDOW>> windows;
// The desktop is deliberately not in the windows list: IsLive answers false for it, so calls
// guarded by IsLive refuse it, and GetClientRect has to test for it by address.
WINDOW desktopWindow = [] {
  WINDOW desktop;
  desktop.desktop = true;
  return desktop;
}();
// Formats are only appended, so a number once handed out stays valid. Asking twice for the same
// format gives two numbers.
std::vector<PIXELFORMAT> pixelFormats;  // index + 1 is the format number
// The layer's own record of what is current, needed to put the binding back after SDL changes it
// in wglCreateContext.
GLCONTEXT* currentContext = nullptr;
// Every context stays listed until wglDeleteContext: like a WGL context, it
// outlives whatever object made it.
std::vector<std::unique_ptr<GLCONTEXT>> contexts;
int cursorCounter = 0;
// While this is set, fullscreenMode holds an accepted mode, and a popup window created from then
// on starts in full screen with it.
bool fullscreenModeSet = false;
SDL_DisplayMode fullscreenMode{};
int accelerationOverride = -1;  // test switch: 1 accept, 0 refuse, -1 ask the renderer

bool videoStarted = false;

// Compares addresses only and never dereferences the handle, so null or the handle of a freed
// window may be asked about. A destroyed window still waiting for its contexts counts as live;
// callers that must refuse it test the destroyed flag too.
bool IsLive(HWND window) {
  return std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == window; });
}

// SDL keeps these attributes as global state and reads them when a window is created, so they must
// be set before SDL_CreateWindow.
void ApplyGLAttributes(const PIXELFORMAT& format) {
  // Turns a total colour depth into bits per channel: 24 or 32 gives 8, 16 gives 5, and 8 gives 0,
  // which leaves the choice to the driver.
  int channel = format.colorBits >= 24 ? 8 : format.colorBits >= 15 ? 5 : 0;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, format.sampleBuffers);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, format.samples);
}

// ---- native --------------------------------------------------------------------------------

bool CreateNative(WINDOW* window, const PIXELFORMAT& format) {
  ApplyGLAttributes(format);
  // Visibility comes from the record, so a window that SetPixelFormat makes again appears or stays
  // hidden as its predecessor did.
  Uint32 flags = SDL_WINDOW_OPENGL | (window->visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  if (window->fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
  if (window->style == 0 || (window->style & WS_POPUP)) flags |= SDL_WINDOW_BORDERLESS;
  // SDL gets a size of at least 1 by 1, while the recorded width and height keep what the caller
  // asked for.
  SDL_Window* native = SDL_CreateWindow(ToUTF8(window->title.c_str()).c_str(), window->x, window->y,
                                        std::max(1, window->width), std::max(1, window->height), flags);
  if (!native) return false;
  if (window->fullscreen) SDL_SetWindowDisplayMode(native, &fullscreenMode);
  window->native = native;
  window->nativeFormat = format;
  return true;
}

// Clearing the pointer makes a second release harmless and lets other functions see, by testing
// native, that there is no SDL window at present.
void ReleaseNative(WINDOW* window) {
  if (window->native) SDL_DestroyWindow(window->native);
  window->native = nullptr;
}

// Frees the WINDOW itself, so the handle must not be dereferenced afterwards. The SDL window goes
// first because WINDOW has no destructor that would destroy it once the list entry is erased.
void Forget(WINDOW* window) {
  ReleaseNative(window);
  windows.erase(std::remove_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == window; }),
                windows.end());
}

// The test switch wins over the driver. Otherwise the renderer string of the current GL context is
// searched for the names of Mesa's software rasterizers; no string at all counts as not
// accelerated.
bool RendererIsAccelerated() {
  if (accelerationOverride >= 0) return accelerationOverride == 1;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer) return false;
  std::string name = renderer;
  return name.find("llvmpipe") == std::string::npos && name.find("softpipe") == std::string::npos &&
         name.find("Software") == std::string::npos;
}
}  // namespace

bool EnsureVideo() {
  // Only success is remembered, so after a failure the next call tries again. Five refused tries
  // cost about one second, as each is followed by a 200 ms delay. A video driver already set in
  // the environment is kept, since setenv is told not to overwrite.
  if (videoStarted) return true;
  // GLEW on Debian loads its entry points through GLX, so SDL must use X11.
  setenv("SDL_VIDEODRIVER", "x11", 0);
  // A display server busy accepting many programs' connections at once
  // (test programs sharing one virtual display) can refuse one: a few tries
  // a moment apart before giving up.
  for (int attempt = 0; attempt < 5; attempt++) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      videoStarted = true;
      return true;
    }
    SDL_Delay(200);
  }
  return false;
}

::SDL_Window* NativeWindow(HWND window) { return window && !window->desktop ? window->native : nullptr; }

// Maps the window id in an SDL event back to a handle. Destroyed windows are skipped, so late
// events for a window that only waits for its contexts find nothing.
HWND WindowFromNativeId(uint32_t id) {
  for (auto& w : windows)
    if (w->native && SDL_GetWindowID(w->native) == id && !w->destroyed) return w.get();
  return nullptr;
}

int WindowCount() {
  return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](const auto& w) { return !w->destroyed; }));
}

// The index counts only windows that are not destroyed, matching WindowCount. With a destroyed
// window followed by A and B, index 1 gives B; an index out of range gives null.
HWND WindowAt(int index) {
  for (auto& w : windows) {
    if (w->destroyed) continue;
    if (index-- == 0) return w.get();
  }
  return nullptr;
}

LRESULT DispatchToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window || window->desktop) return 0;
  // A procedure may send another message while it handles one. The inner dispatch has to start at
  // the first subclass again, and the saved depth lets the outer message go on where it was: an
  // outer depth of 1 becomes 0 for the inner message and is 1 again afterwards.
  size_t saved = window->dispatchDepth;
  window->dispatchDepth = 0;
  LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  window->dispatchDepth = saved;
  return result;
}

}  // namespace winapi

using winapi::WINDOW;

// ---- windows -----------------------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  if (!windowClass || !windowClass->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name = windowClass->lpszClassName;
  if (winapi::classes.count(name)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  // The structure is copied, so later changes to the caller's own do not affect windows created
  // from the class.
  winapi::classes[name] = *windowClass;
  // The size is taken after the insertion, so the first class gets 0xC001 and 0 stays free to mean
  // failure.
  return static_cast<ATOM>(0xC000 + winapi::classes.size());
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID createParam) {
  auto found = className ? winapi::classes.find(className) : winapi::classes.end();
  if (found == winapi::classes.end()) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  if (!winapi::EnsureVideo()) {
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  auto window = std::make_unique<WINDOW>();
  window->className = className;
  if (title) window->title = title;
  window->procedure = found->second.lpfnWndProc;
  // A negative cbWndExtra counts as none. The size is fixed here, and SetWindowLongW and
  // GetWindowLongW check their offsets against it.
  window->extra.assign(static_cast<size_t>(std::max(0, found->second.cbWndExtra)), 0);
  window->style = style;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
  // Full screen is decided at creation, so ChangeDisplaySettingsW with CDS_FULLSCREEN has to come
  // before the popup window is made.
  window->fullscreen = (style & WS_POPUP) && winapi::fullscreenModeSet;
  // The SDL window is made at once with the default format; SetPixelFormat replaces it later if
  // another one is chosen.
  if (!winapi::CreateNative(window.get(), winapi::PIXELFORMAT{})) {
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  HWND handle = window.get();
  // The window must be listed before WM_CREATE is sent, since functions the procedure may call on
  // it, such as SetWindowLongW, refuse a handle that IsLive does not find.
  winapi::windows.push_back(std::move(window));

  // The members are filled by position, with height before width and y before x, so the order of
  // these values matters.
  CREATESTRUCTW create{createParam, instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                       title,       className, exStyle};
  // A procedure that answers -1 refuses the creation: the window is freed without a WM_DESTROY and
  // the caller gets null.
  if (winapi::DispatchToWindow(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    winapi::Forget(handle);
    return nullptr;
  }
  return handle;
}

BOOL DestroyWindow(HWND window) {
  if (!winapi::IsLive(window) || window->destroyed) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return FALSE;
  }
  // The destroyed flag is still false while WM_DESTROY runs, so the handler can use the window as
  // usual. If it deletes the last context there, wglDeleteContext does not free the window; the
  // Forget below does.
  winapi::DispatchToWindow(window, WM_DESTROY, 0, 0);
  window->destroyed = true;
  // A context made on this window keeps its drawable until it is deleted, as
  // a WGL context outlives its window; the native window goes with the last one.
  if (window->contexts > 0) {
    if (window->native) SDL_HideWindow(window->native);
  } else {
    winapi::Forget(window);
  }
  return TRUE;
}

namespace winapi {
namespace {
// A non-negative index is a byte offset into the window's extra bytes; the
// whole value must fit.
bool InExtraBytes(const WINDOW* window, int index) {
  // The end of the value is checked, not just its start: with 16 extra bytes and an 8-byte
  // LONG_PTR, index 8 is the last that fits and 9 is refused. Negative indexes are rejected before
  // the cast could turn them into huge offsets.
  return index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= window->extra.size();
}
}  // namespace
}  // namespace winapi

LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value) {
  if (!winapi::IsLive(window)) {
    SetLastError(1400);
    return 0;
  }
  LONG_PTR previous = 0;
  if (index >= 0) {
    if (!winapi::InExtraBytes(window, index)) {
      SetLastError(1413);  // ERROR_INVALID_INDEX
      return 0;
    }
    // An offset need not be aligned for a LONG_PTR, so the value is copied bytewise instead of
    // through a cast pointer.
    std::memcpy(&previous, window->extra.data() + index, sizeof(LONG_PTR));
    std::memcpy(window->extra.data() + index, &value, sizeof(LONG_PTR));
    // The previous value may itself be 0, which is also the failure answer. Clearing the last
    // error lets the caller tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return previous;
  }
  switch (index) {
    case GWL_WNDPROC:
      previous = reinterpret_cast<LONG_PTR>(window->procedure);
      window->procedure = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_USERDATA:
      previous = window->userData;
      window->userData = value;
      break;
    case GWL_STYLE:
      previous = window->style;
      window->style = static_cast<DWORD>(value);
      // Follows the same rule as CreateNative: style 0 or a popup has no border. A full-screen
      // window only has its style recorded.
      if (window->native && !window->fullscreen)
        SDL_SetWindowBordered(window->native, window->style == 0 || (window->style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return previous;
}

// Failures answer 0 and leave the last error untouched, unlike SetWindowLongW.
LONG_PTR GetWindowLongW(HWND window, int index) {
  if (!winapi::IsLive(window)) return 0;
  if (index >= 0) {
    LONG_PTR value = 0;
    if (winapi::InExtraBytes(window, index)) std::memcpy(&value, window->extra.data() + index, sizeof(LONG_PTR));
    return value;
  }
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWL_USERDATA: return window->userData;
    case GWL_STYLE: return window->style;
    default: return 0;
  }
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  if (!winapi::IsLive(window)) return FALSE;
  if (!(flags & SWP_NOMOVE)) {
    window->x = x;
    window->y = y;
    if (window->native) SDL_SetWindowPosition(window->native, x, y);
  }
  if (!(flags & SWP_NOSIZE)) {
    // The record may hold 0 while SDL gets at least 1: after a call with cx 0, GetClientRect
    // reports width 0 although the SDL window is one pixel wide.
    window->width = std::max(0, cx);
    window->height = std::max(0, cy);
    if (window->native) SDL_SetWindowSize(window->native, std::max(1, cx), std::max(1, cy));
  }
  return TRUE;
}

BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!winapi::IsLive(window) || window->destroyed) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return FALSE;
  }
  window->title = text ? text : u"";
  if (window->native) SDL_SetWindowTitle(window->native, winapi::ToUTF8(window->title.c_str()).c_str());
  return TRUE;
}

int GetWindowTextW(HWND window, LPWSTR text, int capacity) {
  if (!winapi::IsLive(window) || !text || capacity <= 0) return 0;
  // Cut to the buffer, the terminating zero included.
  const size_t length = std::min(window->title.size(), static_cast<size_t>(capacity - 1));
  // A title of 10 units and a capacity of 5 copies 4 units, then the zero, and returns 4. The
  // capacity was checked to be positive, so the subtraction above cannot go below zero.
  std::copy_n(window->title.begin(), length, text);
  text[length] = u'\0';
  return static_cast<int>(length);
}

// Our windows have no frame (style 0 or a popup), so the client rectangle is
// the window rectangle.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

BOOL GetClientRect(HWND window, RECT* rect) {
  if (!rect) return FALSE;
  // The desktop's size is that of SDL's first display. Other windows answer with their recorded
  // size, without asking SDL.
  if (window == &winapi::desktopWindow) {
    SDL_Rect bounds{0, 0, 0, 0};
    if (!winapi::EnsureVideo() || SDL_GetDisplayBounds(0, &bounds) != 0) return FALSE;
    *rect = RECT{0, 0, bounds.w, bounds.h};
    return TRUE;
  }
  if (!winapi::IsLive(window)) return FALSE;
  *rect = RECT{0, 0, window->width, window->height};
  return TRUE;
}

HWND GetDesktopWindow() { return &winapi::desktopWindow; }

BOOL ShowWindow(HWND window, int command) {
  if (!winapi::IsLive(window)) return FALSE;
  BOOL wasVisible = window->visible ? TRUE : FALSE;
  // Any command but SW_HIDE shows the window. The flag is also what SetForegroundWindow and
  // SetFocus consult before raising it.
  window->visible = command != SW_HIDE;
  if (window->native) {
    if (window->visible)
      SDL_ShowWindow(window->native);
    else
      SDL_HideWindow(window->native);
  }
  return wasVisible;
}

int ShowCursor(BOOL show) {
  // Calls balance as on Windows: two hides give -2, one show gives -1 and the cursor stays hidden,
  // and a second show gives 0 and brings it back. The count is kept even before video has started.
  winapi::cursorCounter += show ? 1 : -1;
  if (winapi::videoStarted) SDL_ShowCursor(winapi::cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return winapi::cursorCounter;
}

BOOL SetForegroundWindow(HWND window) {
  if (!winapi::IsLive(window)) return FALSE;
  if (window->native && window->visible) SDL_RaiseWindow(window->native);
  return TRUE;
}

// Null is returned in every case; the window that had the focus before is not reported.
HWND SetFocus(HWND window) {
  // Without a window manager (Xvfb) focus requests are ignored; the layer's
  // input part treats the only window as the focused one.
  if (winapi::IsLive(window) && window->native && window->visible) SDL_RaiseWindow(window->native);
  return nullptr;
}

// The resource name's pointer itself serves as the cursor handle; nothing is loaded.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) { return const_cast<char16_t*>(name); }

// The offset keeps the handle from being null even for object 0, which becomes 0x100. It is only a
// token and points to nothing.
HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x100 + object)); }

LRESULT DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  if (!winapi::IsLive(window) || !procedure) return FALSE;
  // Installing the same procedure and id again only replaces the data; the subclass keeps its
  // place in the chain.
  for (auto& sub : window->subclasses) {
    if (sub.procedure == procedure && sub.id == id) {
      sub.data = data;
      return TRUE;
    }
  }
  // The newest subclass runs first.
  window->subclasses.insert(window->subclasses.begin(), winapi::SUBCLASS{procedure, id, data});
  return TRUE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  if (!winapi::IsLive(window)) return FALSE;
  auto& subs = window->subclasses;
  auto it =
      std::find_if(subs.begin(), subs.end(), [&](const auto& s) { return s.procedure == procedure && s.id == id; });
  if (it == subs.end()) return FALSE;
  subs.erase(it);
  return TRUE;
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window || window->desktop) return 0;
  // dispatchDepth is the cursor through the chain. With subclasses A and B, a dispatch calls A
  // with the depth at 1; when A calls DefSubclassProc, B runs with the depth at 2; when B does so,
  // the chain is used up and the window procedure gets the message.
  size_t index = window->dispatchDepth;
  if (index < window->subclasses.size()) {
    // A copy, not a reference: the procedure may add or remove subclasses while it runs, which can
    // move or erase the vector's elements.
    winapi::SUBCLASS sub = window->subclasses[index];
    window->dispatchDepth = index + 1;
    LRESULT result = sub.procedure(window, message, wParam, lParam, sub.id, sub.data);
    // Puts the cursor back where the caller had it, so a procedure that passes a message on twice
    // reaches the same successor both times.
    window->dispatchDepth = index;
    return result;
  }
  return CallWindowProcW(window->procedure, window, message, wParam, lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!winapi::IsLive(window)) return 0;
  return winapi::DispatchToWindow(window, message, wParam, lParam);
}

void DragAcceptFiles(HWND window, BOOL accept) {
  if (!winapi::IsLive(window) || !winapi::EnsureVideo()) return;
  // SDL's event switches apply to the whole program, so the latest call decides for all windows,
  // whichever handle it named.
  SDL_EventState(SDL_DROPFILE, accept ? SDL_ENABLE : SDL_DISABLE);
  SDL_EventState(SDL_DROPBEGIN, accept ? SDL_ENABLE : SDL_DISABLE);
  SDL_EventState(SDL_DROPCOMPLETE, accept ? SDL_ENABLE : SDL_DISABLE);
}

// ---- display -------------------------------------------------------------------------------

BOOL EnumDisplaySettingsW(LPCWSTR, DWORD mode, DEVMODEW* settings) {
  if (!settings || mode != ENUM_CURRENT_SETTINGS || !winapi::EnsureVideo()) return FALSE;
  SDL_DisplayMode current{};
  if (SDL_GetCurrentDisplayMode(0, &current) != 0) return FALSE;
  settings->dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  settings->dmPelsWidth = static_cast<DWORD>(current.w);
  settings->dmPelsHeight = static_cast<DWORD>(current.h);
  // SDL counts only the used bits of a pixel, so the common 32-bit layout without alpha reports
  // 24. It is given as 32, the figure Windows uses for such a mode.
  settings->dmBitsPerPel = SDL_BITSPERPIXEL(current.format) == 24 ? 32 : SDL_BITSPERPIXEL(current.format);
  settings->dmDisplayFrequency = static_cast<DWORD>(current.refresh_rate);
  return TRUE;
}

LONG ChangeDisplaySettingsW(DEVMODEW* settings, DWORD flags) {
  if (!winapi::EnsureVideo()) return DISP_CHANGE_FAILED;
  if (!settings) {
    // Back to the desktop's own mode.
    winapi::fullscreenModeSet = false;
    // Windows in full screen are brought back and their flag cleared, so an SDL window made again
    // for one of them later is an ordinary one.
    for (auto& w : winapi::windows) {
      if (w->fullscreen && w->native) SDL_SetWindowFullscreen(w->native, 0);
      w->fullscreen = false;
    }
    return DISP_CHANGE_SUCCESSFUL;
  }
  // Only a mode the display really offers is accepted; SDL would otherwise
  // scale, which full screen on Windows never does.
  int count = SDL_GetNumDisplayModes(0);
  // SDL reports an error as a negative count; the loop then does not run and the answer is
  // DISP_CHANGE_BADMODE.
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    // Only width and height are compared, and the first match is taken; depth and refresh rate in
    // the request have no influence.
    if (mode.w == static_cast<int>(settings->dmPelsWidth) && mode.h == static_cast<int>(settings->dmPelsHeight)) {
      // Without CDS_FULLSCREEN the call only tests whether the size is offered. Even with it the
      // display is not switched here: the mode is stored for the next popup window.
      if (flags & CDS_FULLSCREEN) {
        winapi::fullscreenMode = mode;
        winapi::fullscreenModeSet = true;
      }
      return DISP_CHANGE_SUCCESSFUL;
    }
  }
  return DISP_CHANGE_BADMODE;
}

// ---- pixel format ------------------------------------------------------------------------

HDC GetDC(HWND window) { return winapi::IsLive(window) && !window->destroyed ? window : nullptr; }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
  if (!winapi::IsLive(dc) || !descriptor) return 0;
  if (!(descriptor->dwFlags & PFD_SUPPORT_OPENGL) || descriptor->iPixelType != PFD_TYPE_RGBA) return 0;
  winapi::PIXELFORMAT format;
  format.colorBits = descriptor->cColorBits ? descriptor->cColorBits : 32;
  // A colour depth of 32 or more implies 8 alpha bits whatever the descriptor says; at 24 or 16
  // the descriptor's own alpha count is used.
  format.alphaBits = format.colorBits >= 32 ? 8 : descriptor->cAlphaBits;
  format.depthBits = descriptor->cDepthBits;
  format.stencilBits = descriptor->cStencilBits;
  format.doubleBuffer = (descriptor->dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0;
  // The request is recorded without asking the driver; whether it can be met shows only when
  // SetPixelFormat creates a window with it.
  winapi::pixelFormats.push_back(format);
  return static_cast<int>(winapi::pixelFormats.size());
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
  if (!winapi::IsLive(dc) || format < 1 || format > static_cast<int>(winapi::pixelFormats.size())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dc->pixelFormat != 0) {
    // A window's pixel format is set once.
    SetLastError(2000);  // ERROR_INVALID_PIXEL_FORMAT
    return dc->pixelFormat == format ? TRUE : FALSE;
  }
  const winapi::PIXELFORMAT& wanted = winapi::pixelFormats[format - 1];
  // SDL fixes the GL attributes when a window is created, so a different format needs a new SDL
  // window. Its pointer and SDL id change while the HWND stays the same, so a value from
  // NativeWindow must not be kept across this call.
  if (!(dc->nativeFormat == wanted)) {
    winapi::ReleaseNative(dc);
    if (!winapi::CreateNative(dc, wanted)) {
      SetLastError(2000);
      return FALSE;
    }
  }
  dc->pixelFormat = format;
  return TRUE;
}

BOOL wglChoosePixelFormatARB(HDC dc, const int* intAttributes, const float*, UINT maxFormats, int* formats,
                             UINT* formatCount) {
  // The count is cleared first because a format that cannot be matched is reported as TRUE with a
  // count of 0, not as FALSE. Callers must look at both.
  if (formatCount) *formatCount = 0;
  if (!winapi::IsLive(dc) || !intAttributes || !formats || !formatCount || maxFormats == 0) return FALSE;
  winapi::PIXELFORMAT format;
  // Here alpha must be asked for explicitly; the other fields keep the struct's defaults when the
  // list does not mention them.
  format.alphaBits = 0;
  // The list holds key and value pairs and ends at a zero key. For example, colour bits 24,
  // samples 4, 0 sets two fields and leaves the rest. Unknown keys are skipped.
  for (const int* a = intAttributes; a[0] != 0; a += 2) {
    int value = a[1];
    switch (a[0]) {
      case WGL_DRAW_TO_WINDOW_ARB:
      case WGL_SUPPORT_OPENGL_ARB:
        if (value != 1) return TRUE;  // nothing matches
        break;
      case WGL_ACCELERATION_ARB:
        // Refusing here lets the caller come back with a list that does not demand full
        // acceleration.
        if (value == WGL_FULL_ACCELERATION_ARB && !winapi::RendererIsAccelerated()) return TRUE;
        break;
      case WGL_PIXEL_TYPE_ARB:
        if (value != WGL_TYPE_RGBA_ARB) return TRUE;
        break;
      case WGL_COLOR_BITS_ARB: format.colorBits = value; break;
      case WGL_ALPHA_BITS_ARB: format.alphaBits = value; break;
      case WGL_DEPTH_BITS_ARB: format.depthBits = value; break;
      case WGL_STENCIL_BITS_ARB: format.stencilBits = value; break;
      case WGL_DOUBLE_BUFFER_ARB: format.doubleBuffer = value; break;
      case WGL_SAMPLE_BUFFERS_ARB: format.sampleBuffers = value; break;
      case WGL_SAMPLES_ARB: format.samples = value; break;
      default: break;
    }
    if (a[1] == 0 && a[0] == 0) break;
  }
  winapi::pixelFormats.push_back(format);
  // At most one format is offered, however many the caller has room for.
  formats[0] = static_cast<int>(winapi::pixelFormats.size());
  *formatCount = 1;
  return TRUE;
}

BOOL SwapBuffers(HDC dc) {
  if (!winapi::IsLive(dc) || !dc->native) return FALSE;
  SDL_GL_SwapWindow(dc->native);
  return TRUE;
}

// ---- contexts ------------------------------------------------------------------------------

HGLRC wglCreateContext(HDC dc) {
  // A pixel format must have been set first: SetPixelFormat may replace the SDL window, and a
  // context has to be made on the final one.
  if (!winapi::IsLive(dc) || dc->destroyed || dc->pixelFormat == 0 || !dc->native) {
    SetLastError(2000);
    return nullptr;
  }
  // The driver's default context: no version and no profile are requested.
  SDL_GLContext native = SDL_GL_CreateContext(dc->native);
  if (!native) {
    SetLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  // SDL makes a new context current; WGL does not.
  if (winapi::currentContext)
    SDL_GL_MakeCurrent(winapi::currentContext->window->native, winapi::currentContext->native);
  else
    SDL_GL_MakeCurrent(dc->native, nullptr);
  // From here on DestroyWindow only hides the window, until wglDeleteContext has brought this
  // count back to 0.
  dc->contexts++;
  winapi::contexts.push_back(std::make_unique<winapi::GLCONTEXT>(winapi::GLCONTEXT{native, dc}));
  return winapi::contexts.back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  // A null context releases the current one, and the device context is ignored. SDL is given the
  // window the context was created on.
  if (!context) {
    if (winapi::currentContext) SDL_GL_MakeCurrent(winapi::currentContext->window->native, nullptr);
    winapi::currentContext = nullptr;
    return TRUE;
  }
  if (!winapi::IsLive(dc) || !dc->native) return FALSE;
  if (SDL_GL_MakeCurrent(dc->native, context->native) != 0) return FALSE;
  // Recorded only after SDL has agreed, so a failed switch leaves the previous context on record.
  winapi::currentContext = context;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
  auto listed =
      std::find_if(winapi::contexts.begin(), winapi::contexts.end(), [&](const auto& c) { return c.get() == context; });
  // The handle is looked up by address before it is used, so deleting a context twice is refused
  // instead of touching freed memory.
  if (!context || listed == winapi::contexts.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The context is unbound and the record cleared before deletion, so currentContext does not
  // point to a freed entry.
  if (winapi::currentContext == context) {
    SDL_GL_MakeCurrent(context->window->native, nullptr);
    winapi::currentContext = nullptr;
  }
  SDL_GL_DeleteContext(context->native);
  // The window pointer is taken out first, because erasing the list entry frees the context that
  // holds it.
  WINDOW* window = context->window;
  winapi::contexts.erase(listed);
  // The count drops only if the window is still listed. For a destroyed window with two contexts,
  // the first deletion leaves 1 and changes nothing else; the second reaches 0 and frees the
  // window.
  if (winapi::IsLive(window) && --window->contexts == 0 && window->destroyed) winapi::Forget(window);
  return TRUE;
}

HGLRC wglGetCurrentContext() { return winapi::currentContext; }

namespace winapi::test {
void SetAccelerationAvailable(int available) { accelerationOverride = available; }
}  // namespace winapi::test
