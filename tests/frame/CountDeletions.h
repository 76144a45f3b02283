// CountDeletions.h — counts the framebuffer and renderbuffer deletions made
// through each generation's entry points (EXT's and the core ones) while it
// lives, passing each on to the real call.
#pragma once

#include <GL/glew.h>

class CountDeletions {
 public:
  CountDeletions() {
    ext = core = 0;
    saved = {__glewDeleteFramebuffersEXT, __glewDeleteRenderbuffersEXT, __glewDeleteFramebuffers,
             __glewDeleteRenderbuffers};
    __glewDeleteFramebuffersEXT = [](GLsizei n, const GLuint* names) { ++ext, saved.extFramebuffers(n, names); };
    __glewDeleteRenderbuffersEXT = [](GLsizei n, const GLuint* names) { ++ext, saved.extRenderbuffers(n, names); };
    __glewDeleteFramebuffers = [](GLsizei n, const GLuint* names) { ++core, saved.coreFramebuffers(n, names); };
    __glewDeleteRenderbuffers = [](GLsizei n, const GLuint* names) { ++core, saved.coreRenderbuffers(n, names); };
  }
  ~CountDeletions() {
    __glewDeleteFramebuffersEXT = saved.extFramebuffers;
    __glewDeleteRenderbuffersEXT = saved.extRenderbuffers;
    __glewDeleteFramebuffers = saved.coreFramebuffers;
    __glewDeleteRenderbuffers = saved.coreRenderbuffers;
  }
  CountDeletions(const CountDeletions&) = delete;
  CountDeletions& operator=(const CountDeletions&) = delete;

  static inline int ext = 0, core = 0;

 private:
  struct Calls {
    PFNGLDELETEFRAMEBUFFERSPROC extFramebuffers;
    PFNGLDELETERENDERBUFFERSPROC extRenderbuffers;
    PFNGLDELETEFRAMEBUFFERSPROC coreFramebuffers;
    PFNGLDELETERENDERBUFFERSPROC coreRenderbuffers;
  };
  static inline Calls saved{};
};
