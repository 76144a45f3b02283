// On Windows: a hidden window's WGL context. A core context is made as
// FFGL 2 hosts make theirs, from a compatibility context that lends
// wglCreateContextAttribsARB.
#include <GL/glew.h>
#include <GL/wglew.h>
#include <windows.h>

#include <stdexcept>

#include "core/GlContext.h"

namespace {

// Owns the window, its device context and one GL context, which the constructor leaves current on
// the calling thread. With kCore41 the first context serves just long enough to create the second.
class HiddenWindowWgl : public GlSurface {
 public:
  explicit HiddenWindowWgl(GlProfile profile) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "stargarden";
    RegisterClassA(&windowClass);  // fails harmlessly when an earlier context registered it
    window = CreateWindowA("stargarden", "stargarden", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
    if (!window) throw std::runtime_error("cannot create a hidden window for an OpenGL context");
    dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    // wglCreateContext needs a pixel format on the device context, so this has to come first.
    SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
    context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) Fail("cannot create an OpenGL compatibility context");
    if (profile == GlProfile::kCore41) MakeCore();
  }
  ~HiddenWindowWgl() override { Release(); }
  void MakeCurrent() override { wglMakeCurrent(dc, context); }

 private:
  void MakeCore() {
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, WGL_CONTEXT_MINOR_VERSION_ARB, 1,
                              WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                              WGL_CONTEXT_FLAGS_ARB, WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB, 0};
    // glewInit looks up entry points through the current context, so the compatibility context
    // must still be current here. If either test fails, core stays null and Fail reports it below.
    const bool lends = glewInit() == GLEW_OK && WGLEW_ARB_create_context;
    HGLRC core = lends ? wglCreateContextAttribsARB(dc, nullptr, attributes) : nullptr;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    // Stored before the check: on failure Release then finds null and does not delete the old
    // context a second time.
    context = core;
    if (!context || !wglMakeCurrent(dc, context)) Fail("cannot create an OpenGL 4.1 core forward-compatible context");
  }
  // A constructor that throws never reaches its destructor, so everything acquired so far is
  // released here first.
  [[noreturn]] void Fail(const char* why) {
    Release();
    throw std::runtime_error(why);
  }
  void Release() {
    // The context is detached before it is deleted, and the device context is given back while its
    // window still exists.
    wglMakeCurrent(nullptr, nullptr);
    if (context) wglDeleteContext(context);
    context = nullptr;
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }

  HWND window;
  HDC dc;
  HGLRC context = nullptr;
};

}  // namespace

std::unique_ptr<GlSurface> HeadlessSurface(GlProfile profile) { return std::make_unique<HiddenWindowWgl>(profile); }
