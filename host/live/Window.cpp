/*
 * Opens the live window with its OpenGL context and runs ImGui on top of it. A frame goes through
 * BeginFrame, which polls events and settles the keys, then the drawing of widgets, EndFrame,
 * which renders them, and Show, which swaps the buffers. GLFW finds its way back to the object
 * through the window's user pointer.
 */
#include "live/internal/Window.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>

namespace {

// Filled by GLFW's error callback, which has no object to write to, and read when a WindowError is
// built.
std::string lastGlfwError = "unknown error";

class GlfwSurface : public GlSurface {
 public:
  explicit GlfwSurface(GLFWwindow* window) : window(window) {}
  ~GlfwSurface() override {
    // The window goes first, since glfwTerminate ends the library that destroys it.
    glfwDestroyWindow(window);
    glfwTerminate();
  }
  void MakeCurrent() override { glfwMakeContextCurrent(window); }

 private:
  GLFWwindow* window;
};

// The area two rectangles share.
int Overlap(int x, int y, int w, int h, int x2, int y2, int w2, int h2) {
  int across = std::min(x + w, x2 + w2) - std::max(x, x2), down = std::min(y + h, y2 + h2) - std::max(y, y2);
  // Each side is clamped before multiplying; two negative gaps would otherwise give a positive
  // area. Spans 0 to 100 and 60 to 160 share 40.
  return std::max(across, 0) * std::max(down, 0);
}

}  // namespace

Window::Window(int width, int height, const std::string& title) {
  // Set before glfwInit, which GLFW allows, so that a failing start can also be described.
  glfwSetErrorCallback([](int, const char* description) { lastGlfwError = description; });
  if (!glfwInit()) throw WindowError("cannot open a window: " + lastGlfwError + " (the live mode needs a display)");
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);  // a compatibility context, as the plugins expect
  handle = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (!handle) {
    // No surface owns the window yet, so GLFW has to be ended by hand on this path.
    glfwTerminate();
    throw WindowError("cannot open a window: " + lastGlfwError);
  }
  context = std::make_unique<GlContext>(std::make_unique<GlfwSurface>(handle));
  glfwSwapInterval(0);  // the live loop paces itself
  glfwSetWindowUserPointer(handle, this);
  glfwSetKeyCallback(handle, KeyPressed);  // before ImGui, which calls it from its own

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the working folder
  ImGui_ImplGlfw_InitForOpenGL(handle, true);
  ImGui_ImplOpenGL2_Init();
}

Window::~Window() {
  // The OpenGL backend deletes its GL objects on shutdown and needs their context current. The
  // members, and with them the window, are destroyed only after this body.
  context->MakeCurrent();
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
}

void Window::KeyPressed(GLFWwindow* handle, int key, int, int action, int) {
  // Key repeats and releases are left out, so holding a key counts once.
  if (action == GLFW_PRESS) static_cast<Window*>(glfwGetWindowUserPointer(handle))->pending.push_back(key);
}

bool Window::ShouldClose() const { return glfwWindowShouldClose(handle); }

void Window::BeginFrame(const Pointer* pointer) {
  // Polling runs KeyPressed, so emptying the list first leaves only this frame's keys in it.
  pending.clear();
  glfwPollEvents();
  ImGuiIO& io = ImGui::GetIO();
  // While a text box takes input, the keys belong to it and are withheld from the caller.
  keys = io.WantTextInput ? std::vector<int>{} : pending;
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  if (pointer) {
    // A given pointer has to be in place before ImGui::NewFrame, which works out hovering and
    // clicks from it.
    io.MousePos = ImVec2(pointer->x, pointer->y);
    io.MouseDown[ImGuiMouseButton_Left] = pointer->down;
  }
  ImGui::NewFrame();
}

void Window::EndFrame() {
  ImGui::Render();
  Size size = FramebufferSize();
  glViewport(0, 0, size.width, size.height);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

void Window::Show() { glfwSwapBuffers(handle); }

void Window::ToggleFullScreen() {
  if (glfwGetWindowMonitor(handle)) {
    glfwSetWindowMonitor(handle, nullptr, windowedX, windowedY, windowedWidth, windowedHeight, 0);
    return;
  }
  // The window's place is kept for the way back and also decides which monitor is used.
  glfwGetWindowPos(handle, &windowedX, &windowedY);
  glfwGetWindowSize(handle, &windowedWidth, &windowedHeight);
  // Starting below zero lets a monitor that shares no area still be chosen, so none is chosen only
  // when there are no monitors. On a tie the first one stays.
  int count = 0, best = -1;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  GLFWmonitor* chosen = nullptr;
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    glfwGetMonitorPos(monitors[i], &x, &y);
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
    int shared = Overlap(windowedX, windowedY, windowedWidth, windowedHeight, x, y, mode->width, mode->height);
    if (shared > best) best = shared, chosen = monitors[i];
  }
  if (!chosen) return;
  const GLFWvidmode* mode = glfwGetVideoMode(chosen);
  glfwSetWindowMonitor(handle, chosen, 0, 0, mode->width, mode->height, mode->refreshRate);
}

Size Window::FramebufferSize() const {
  Size size{0, 0};
  glfwGetFramebufferSize(handle, &size.width, &size.height);
  return size;
}

Image Window::Read() const {
  Size size = FramebufferSize();
  Image image(size.width, size.height);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  // The back buffer is undefined after a swap, so this belongs between EndFrame and Show. OpenGL
  // returns the bottom row first.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  return image;
}
