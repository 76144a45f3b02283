// Window.h — a GLFW window with its own OpenGL context (GlContext's window
// form, on the X display) and Dear ImGui drawn over it through ImGui's GLFW and
// OpenGL 2 backends.
//
//   Window window(1040, 760, "stargarden live");    // current context, GLEW ready
//   while (!window.ShouldClose()) {
//     window.BeginFrame();                          // events, then ImGui::… calls
//     for (int key : window.Keys()) …               // keys ImGui did not take
//     window.EndFrame();                            // the panel drawn, the frame shown
//   }
//
// Throws WindowError with a clear message when there is no display or no window.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GlContext.h"
#include "core/Image.h"
#include "core/Types.h"

struct GLFWwindow;

struct WindowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Mouse state to use instead of the real mouse for one frame (scripted input).
struct Pointer {
  float x, y;  // window pixels from the top left
  bool down;
};

class Window {
 public:
  Window(int width, int height, const std::string& title);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool ShouldClose() const;
  // Polls events and starts an ImGui frame, with pointer in place of the mouse if given.
  void BeginFrame(const Pointer* pointer = nullptr);
  // Keys pressed since the last frame (GLFW_KEY_…) that ImGui's text fields did not take.
  std::vector<int> Keys() const { return keys; }
  // Draws ImGui's frame; Show() then presents everything drawn.
  void EndFrame();
  void Show();
  // Full screen on the monitor the window is mostly on, or back to the window.
  void ToggleFullScreen();
  Size FramebufferSize() const;
  // What has been drawn into the frame not yet shown.
  Image Read() const;

 private:
  static void KeyPressed(GLFWwindow* handle, int key, int scancode, int action, int mods);

  GLFWwindow* handle = nullptr;  // owned by the context's surface
  std::unique_ptr<GlContext> context;
  std::vector<int> keys, pending;
  int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;
};
