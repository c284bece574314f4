// The window and WGL part of the Win32-subset layer, over SDL2 and Mesa.
#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "WIN32.h"
#include "platform/winapi/winapi_test.h"

namespace {
// Drives windows, their procedures and OpenGL contexts through the layer and compares the results
// with Win32 behaviour, with SDL's native window and with pixels read back. The window procedures
// below append a name to this list on WM_USER, so the list shows the order in which a message
// passed through them. The context test follows the two-stage start: a first window and context
// give access to the extended format choice, and a second window receives the chosen format. Tests
// register the window class themselves, so each can run alone.
std::vector<std::string> calls;
// Filled by TestProcedure during CreateWindowExW, before the call has returned the handle.
void* createParam = nullptr;

LRESULT CALLBACK TestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The last parameter points to a CREATESTRUCTW for this message alone; for others it means
  // something else.
  if (message == WM_CREATE) createParam = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
  if (message == WM_USER) calls.push_back("window");
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK FirstSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_USER) calls.push_back("first");
  // Passes the message to the next procedure in the chain. Without this call the procedures behind
  // it would not see it.
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK SecondSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_USER) calls.push_back("second");
  return DefSubclassProc(window, message, wParam, lParam);
}

// Holds the procedure that was installed before. It must be set before a message gets as far as
// ReplacingProcedure, which forwards through it.
WNDPROC replacedProcedure = nullptr;
LRESULT CALLBACK ReplacingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) calls.push_back("replaced");
  return CallWindowProcW(replacedProcedure, window, message, wParam, lParam);
}

void RegisterTestClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  // CS_OWNDC gives each window a device context of its own, so a pixel format and a GL context
  // stay tied to it between calls.
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = TestProcedure;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = u"LayerTest";
  RegisterClassExW(&windowClass);
}

PIXELFORMATDESCRIPTOR PlainFormat() {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  // The title test raises this to 24 to ask for a format the window was not first made with.
  pfd.cDepthBits = 16;
  return pfd;
}
}  // namespace

TEST(WinapiWindow, CreationDeliversTheCreateParameterAndProceduresRunInOrder) {
  RegisterTestClass();
  int marker = 0;
  HWND window = CreateWindowExW(0, u"LayerTest", nullptr, 0x10, 0, 0, 64, 48, nullptr, nullptr, nullptr, &marker);
  ASSERT_NE(window, nullptr);
  // The same address comes back, so the create parameter reached WM_CREATE untouched.
  EXPECT_EQ(createParam, &marker);

  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 64);
  EXPECT_EQ(client.bottom, 48);

  // SetWindowLongW answers the previous value, here the class's own procedure, which the
  // replacement needs for forwarding.
  replacedProcedure =
      reinterpret_cast<WNDPROC>(SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ReplacingProcedure)));
  EXPECT_EQ(replacedProcedure, TestProcedure);
  SetWindowSubclass(window, FirstSubclass, 1, 0);
  SetWindowSubclass(window, SecondSubclass, 2, 0);
  // Drops whatever was recorded earlier, so the list holds the one message sent next.
  calls.clear();
  SendMessageW(window, WM_USER, 0, 0);
  // The subclass added last runs first, then the earlier one, then the replaced procedure, and the
  // class's own comes last.
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "first", "replaced", "window"}));

  // The answer is whether the window was visible before the call: no the first time, yes the
  // second.
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  EXPECT_TRUE(ShowWindow(window, SW_HIDE));
  EXPECT_TRUE(DestroyWindow(window));
  // The handle is dead after the first call, so a repeat is refused.
  EXPECT_FALSE(DestroyWindow(window));
}

TEST(WinapiWindow, ExtraBytesAreTheWindowsOwnAndBoundedByTheClass) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  // Room for two values, at offset 0 and at offset sizeof(LONG_PTR).
  windowClass.cbWndExtra = 2 * sizeof(LONG_PTR);
  windowClass.lpszClassName = u"ExtraBytesTest";
  RegisterClassExW(&windowClass);
  HWND first = CreateWindowExW(0, u"ExtraBytesTest", nullptr, 0x10, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExW(0, u"ExtraBytesTest", nullptr, 0x10, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(first && second);

  EXPECT_EQ(GetWindowLongW(first, 0), 0) << "extra bytes start zeroed";
  EXPECT_EQ(SetWindowLongW(first, 0, 111), 0);
  EXPECT_EQ(SetWindowLongW(first, sizeof(LONG_PTR), 222), 0);
  EXPECT_EQ(SetWindowLongW(first, 0, 333), 111) << "answers the previous value";
  EXPECT_EQ(GetWindowLongW(first, 0), 333);
  EXPECT_EQ(GetWindowLongW(first, sizeof(LONG_PTR)), 222);
  EXPECT_EQ(GetWindowLongW(second, 0), 0) << "each window has its own";

  // An offset whose value would not fit whole is refused.
  EXPECT_EQ(SetWindowLongW(first, sizeof(LONG_PTR) + 1, 444), 0);
  // With 8-byte values the class has 16 extra bytes, and a value at offset 9 would end at 17. An
  // answer of 0 may also be a previous value, so the last error is what tells a refusal.
  EXPECT_EQ(GetLastError(), 1413u);
  EXPECT_EQ(GetWindowLongW(first, sizeof(LONG_PTR)), 222);
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST(WinapiWindow, TwoStageContextFallsBackToThePlainerList) {
  RegisterTestClass();
  // Forces the answer that there is no acceleration, so the first list below fails on any machine.
  winapi::test::SetAccelerationAvailable(0);

  HWND first = CreateWindowExW(0, u"LayerTest", nullptr, 0x10, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  HDC firstDC = GetDC(first);
  PIXELFORMATDESCRIPTOR pfd = PlainFormat();
  int format = ChoosePixelFormat(firstDC, &pfd);
  // ChoosePixelFormat answers 0 on failure; valid formats start at 1.
  ASSERT_GT(format, 0);
  ASSERT_TRUE(SetPixelFormat(firstDC, format, &pfd));
  HGLRC firstContext = wglCreateContext(firstDC);
  ASSERT_NE(firstContext, nullptr);
  // Creating a context does not make it current.
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  ASSERT_TRUE(wglMakeCurrent(firstDC, firstContext));
  glewExperimental = GL_TRUE;
  // Needs a current context. It loads the pointer behind wglChoosePixelFormatARB, which is the
  // reason for the first window and context.
  ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));

  // Attribute and value pairs, ended by a zero. Full acceleration is the entry that cannot be met
  // here.
  const int accelerated[] = {WGL_DRAW_TO_WINDOW_ARB,
                             1,
                             WGL_SUPPORT_OPENGL_ARB,
                             1,
                             WGL_ACCELERATION_ARB,
                             WGL_FULL_ACCELERATION_ARB,
                             WGL_COLOR_BITS_ARB,
                             32,
                             WGL_DEPTH_BITS_ARB,
                             16,
                             0,
                             0};
  const float noFloats[] = {0, 0};
  int chosen = 0;
  UINT count = 0;
  // Finding no match is not an error: the call succeeds and the count is 0. A caller must look at
  // the count before using the chosen format.
  EXPECT_TRUE(wglChoosePixelFormatARB(firstDC, accelerated, noFloats, 1, &chosen, &count));
  EXPECT_EQ(count, 0u);

  // Leaves acceleration out and asks for 24 depth and 8 stencil bits, which are read back from the
  // final context below.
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
  ASSERT_TRUE(wglChoosePixelFormatARB(firstDC, plainer, noFloats, 1, &chosen, &count));
  // The chosen format has a meaning only now that the count is 1.
  ASSERT_EQ(count, 1u);

  // The first window goes; its context stays usable until it is deleted.
  ASSERT_TRUE(DestroyWindow(first));
  // The old context is still current although its window has gone; the clear and the error check
  // show that it still takes commands.
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  HWND second = CreateWindowExW(0, u"LayerTest", nullptr, 0x10, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  HDC secondDC = GetDC(second);
  // The format was chosen through the first window's device context and is set on a new window,
  // because Win32 lets a window's pixel format be set once.
  ASSERT_TRUE(SetPixelFormat(secondDC, chosen, &pfd));
  // The first context is still current here. Deleting it releases it, and the new one is made
  // current after its creation.
  EXPECT_TRUE(wglDeleteContext(firstContext));
  HGLRC context = wglCreateContext(secondDC);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(wglMakeCurrent(secondDC, context));
  EXPECT_EQ(wglGetCurrentContext(), context);
  // Run again because the function pointers were loaded for the context just deleted.
  ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));

  GLint depth = 0, stencil = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(stencil, 8);

  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  std::array<unsigned char, 4> pixel{};
  // Read before the swap, since the back buffer's contents are undefined afterwards. As bytes, 0.2
  // x 255 = 51 and 0.6 x 255 = 153.
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel[0], 51);
  EXPECT_EQ(pixel[2], 153);
  EXPECT_TRUE(SwapBuffers(secondDC));

  // The context is released before it is deleted, and both happen before its window goes.
  EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
  EXPECT_TRUE(wglDeleteContext(context));
  EXPECT_TRUE(DestroyWindow(second));
  winapi::test::SetAccelerationAvailable(-1);
}

TEST(WinapiWindow, FullScreenModeTheDisplayLacksIsRefused) {
  DEVMODEW current{};
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current));
  EXPECT_GT(current.dmPelsWidth, 0u);
  DEVMODEW odd{};
  odd.dmSize = sizeof(odd);
  odd.dmPelsWidth = 641;
  odd.dmPelsHeight = 479;
  odd.dmBitsPerPel = 32;
  // Names the members that count in the request: width, height and colour depth.
  odd.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  EXPECT_NE(ChangeDisplaySettingsW(&odd, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  // A null mode asks for the default display settings, and succeeds here though the mode was not
  // changed.
  EXPECT_EQ(ChangeDisplaySettingsW(nullptr, 0), DISP_CHANGE_SUCCESSFUL);

  RECT desktop{};
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  EXPECT_EQ(desktop.right, static_cast<LONG>(current.dmPelsWidth));
}

// The title is what the desktop shows: it reaches the native window at its
// creation, follows a rename, and stays when setting a pixel format makes the
// native window again.
TEST(WinapiWindow, TheTitleReachesTheNativeWindowAndOutlivesItsRemaking) {
  RegisterTestClass();
  // Looks up the native window on each call. A pointer kept from before SetPixelFormat could refer
  // to a window that has been replaced.
  auto nativeTitle = [](HWND window) { return std::string(SDL_GetWindowTitle(winapi::NativeWindow(window))); };
  HWND window = CreateWindowExW(0, u"LayerTest", u"Lámpara", 0x10, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(nativeTitle(window), "Lámpara");

  EXPECT_TRUE(SetWindowTextW(window, u"Gloam"));
  EXPECT_EQ(nativeTitle(window), "Gloam");
  // Filled with a letter, so the terminating zero has to be written by the call for the comparison
  // to hold.
  WCHAR text[4] = {u'x', u'x', u'x', u'x'};
  // A buffer of 4 leaves 3 characters and the zero: "Gloam" becomes "Glo", and the answer leaves
  // the zero out.
  EXPECT_EQ(GetWindowTextW(window, text, 4), 3) << "cut to the buffer, its zero included";
  EXPECT_EQ(std::u16string(text), u"Glo");

  // A depth the first native window was not made with remakes it.
  PIXELFORMATDESCRIPTOR pfd = PlainFormat();
  pfd.cDepthBits = 24;
  HDC dc = GetDC(window);
  const int format = ChoosePixelFormat(dc, &pfd);
  ASSERT_GT(format, 0);
  ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
  // The title set by the rename must be carried over, not the one given at creation.
  EXPECT_EQ(nativeTitle(window), "Gloam");

  // A null title counts as an empty one.
  EXPECT_TRUE(SetWindowTextW(window, nullptr));
  EXPECT_EQ(nativeTitle(window), "");
  EXPECT_EQ(GetWindowTextW(window, text, 4), 0);
  // Even with nothing to copy the buffer gets its zero, which replaces the "G" of the earlier
  // read.
  EXPECT_EQ(text[0], u'\0');
  EXPECT_TRUE(DestroyWindow(window));
  // The handle no longer names a window, so the call fails and leaves 1400 as the last error.
  EXPECT_FALSE(SetWindowTextW(window, u"gone"));
  EXPECT_EQ(GetLastError(), 1400u);
}
