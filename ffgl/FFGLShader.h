// FFGLShader.h — one GLSL program built through the kit's extension table.
//
//   shader.SetExtensions(&extensions);
//   GLint frameLocation = shader.RegisterAttribute("frame");  // 1
//   shader.Compile(vertexSource, fragmentSource);
//   shader.BindShader(); GLint u = shader.FindUniform("inputTexture"); shader.UnbindShader();
//   ...
//   shader.FreeGLResources();
//
// Attribute names are kept by pointer: pass texts that outlive the shader.
#pragma once

#include "FFGLExtensions.h"

class FFGLShader {
 public:
  static constexpr int kMaxAttributes = 10;

  void SetExtensions(FFGLExtensions* table) { extensions = table; }
  // Records a name to bind before linking; returns its location, 1 for the first
  // name, 2 for the second, ..., or -1 when the table is full.
  GLint RegisterAttribute(const char* name);
  // Creates, compiles, attaches and links (with a geometry stage between the
  // two when geometrySource is given); returns the program name when it
  // linked. Otherwise the compiler's or linker's messages go to standard error,
  // the objects are deleted and the answer is 0: no broken program is ever bound.
  GLuint Compile(const char* vertexSource, const char* fragmentSource, const char* geometrySource = nullptr);
  void BindShader();
  void UnbindShader();
  GLint FindUniform(const char* name);
  void FreeGLResources();

 private:
  bool CompileStage(GLenum stage, const char* source, GLuint& shader);

  FFGLExtensions* extensions = nullptr;
  const char* attributes[kMaxAttributes] = {};
  int attributeCount = 0;
  GLuint program = 0;
  GLuint vertexShader = 0;
  GLuint fragmentShader = 0;
  GLuint geometryShader = 0;
};
