/*
 * Takes the shader-object entry points from GLEW into the table and turns the completeness of each
 * group into one flag. Run before glewInit, it would find null pointers and leave both flags
 * false.
 */
#include "FFGLExtensions.h"

namespace {
template <class... P>
bool AllResolved(P... pointers) {
  return ((pointers != nullptr) && ...);
}
}  // namespace

void FFGLExtensions::Initialize() {
  // These three are tested but have no slot in the table, so the flag vouches for GLEW's own
  // pointers.
  multitexture = AllResolved(glActiveTexture, glClientActiveTexture, glMultiTexCoord2f);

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
  // One missing entry point clears the flag, even if the rest of the group resolved.
  shaderObjects = AllResolved(CreateShader, ShaderSource, CompileShader, GetShaderiv, GetShaderInfoLog, CreateProgram,
                              AttachShader, DetachShader, BindAttribLocation, LinkProgram, GetProgramiv,
                              GetProgramInfoLog, UseProgram, GetUniformLocation, DeleteShader, DeleteProgram);
}
