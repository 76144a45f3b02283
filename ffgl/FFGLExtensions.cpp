#include "FFGLExtensions.h"

// libGL's own resolver; it answers for any name without a display.
extern "C" void (*glXGetProcAddressARB(const GLubyte* name))();

namespace {
template <class... P>
bool AllResolved(P... pointers) {
  return ((pointers != nullptr) && ...);
}
}  // namespace

void FFGLExtensions::Initialize() {
  ActiveTexture = glActiveTexture;
  ClientActiveTexture = glClientActiveTexture;
  MultiTexCoord2f = glMultiTexCoord2f;
  multitexture = AllResolved(ActiveTexture, ClientActiveTexture, MultiTexCoord2f);

  CreateShader = glCreateShader;
  ShaderSource = glShaderSource;
  CompileShader = glCompileShader;
  GetShaderiv = glGetShaderiv;
  GetShaderInfoLog = glGetShaderInfoLog;
  CreateProgram = glCreateProgram;
  AttachShader = glAttachShader;
  DetachShader = glDetachShader;
  BindAttribLocation = glBindAttribLocation;
  LinkProgram = glLinkProgram;
  GetProgramiv = glGetProgramiv;
  GetProgramInfoLog = glGetProgramInfoLog;
  UseProgram = glUseProgram;
  GetUniformLocation = glGetUniformLocation;
  DeleteShader = glDeleteShader;
  DeleteProgram = glDeleteProgram;
  shaderObjects = AllResolved(CreateShader, ShaderSource, CompileShader, GetShaderiv, GetShaderInfoLog, CreateProgram,
                              AttachShader, DetachShader, BindAttribLocation, LinkProgram, GetProgramiv,
                              GetProgramInfoLog, UseProgram, GetUniformLocation, DeleteShader, DeleteProgram);

  GenFramebuffersEXT = glGenFramebuffersEXT;
  BindFramebufferEXT = glBindFramebufferEXT;
  DeleteFramebuffersEXT = glDeleteFramebuffersEXT;
  FramebufferTexture2DEXT = glFramebufferTexture2DEXT;
  CheckFramebufferStatusEXT = glCheckFramebufferStatusEXT;
  GenRenderbuffersEXT = glGenRenderbuffersEXT;
  BindRenderbufferEXT = glBindRenderbufferEXT;
  DeleteRenderbuffersEXT = glDeleteRenderbuffersEXT;
  RenderbufferStorageEXT = glRenderbufferStorageEXT;
  FramebufferRenderbufferEXT = glFramebufferRenderbufferEXT;
  framebufferObjects = AllResolved(GenFramebuffersEXT, BindFramebufferEXT, DeleteFramebuffersEXT,
                                   FramebufferTexture2DEXT, CheckFramebufferStatusEXT, GenRenderbuffersEXT,
                                   BindRenderbufferEXT, DeleteRenderbuffersEXT, RenderbufferStorageEXT,
                                   FramebufferRenderbufferEXT);

  SwapInterval = reinterpret_cast<SwapIntervalProc>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
  swapInterval = SwapInterval != nullptr;
}
