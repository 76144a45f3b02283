/*
 * Builds one GL program from GLSL sources, reaching GL through the extension table. Attributes are
 * registered first, because Compile binds their names just before linking. A nonzero program marks
 * a successful build, and binding, uniform lookup and release all test it. Compiling and releasing
 * need the GL context that owns the objects to be current.
 */
#include "FFGLShader.h"

#include <cstdio>

GLint FFGLShader::RegisterAttribute(const char* name) {
  if (attributeCount == kMaxAttributes) return -1;
  attributes[attributeCount++] = name;
  // The count after the increment equals the array position plus one, the same i + 1 that Compile
  // binds.
  return attributeCount;
}

bool FFGLShader::CompileStage(GLenum stage, const char* source, GLuint& shader) {
  // The name goes back through the reference even when compilation fails, so that Compile can
  // still attach and delete the shader.
  shader = extensions->CreateShader(stage);
  extensions->ShaderSource(shader, 1, &source, nullptr);
  extensions->CompileShader(shader);
  GLint ok = GL_FALSE;
  extensions->GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = "";
    extensions->GetShaderInfoLog(shader, sizeof log, nullptr, log);
    const char* name = stage == GL_VERTEX_SHADER ? "Vertex" : stage == GL_GEOMETRY_SHADER ? "Geometry" : "Fragment";
    fprintf(stderr, "%s shader did not compile: %s\n", name, log);
  }
  return ok;
}

GLuint FFGLShader::Compile(const char* vertexSource, const char* fragmentSource, const char* geometrySource) {
  if (!extensions || !extensions->shaderObjects) return 0;
  // Releases the program of an earlier Compile, whose names would otherwise be overwritten and
  // lost.
  FreeGLResources();
  program = extensions->CreateProgram();
  // The single & runs both stages even if the first fails, so both logs are printed and both
  // shader names are set before they are attached.
  bool compiled = CompileStage(GL_VERTEX_SHADER, vertexSource, vertexShader) &
                  CompileStage(GL_FRAGMENT_SHADER, fragmentSource, fragmentShader);
  extensions->AttachShader(program, vertexShader);
  extensions->AttachShader(program, fragmentShader);
  if (geometrySource) {
    compiled &= CompileStage(GL_GEOMETRY_SHADER, geometrySource, geometryShader);
    extensions->AttachShader(program, geometryShader);
  }
  GLint linked = GL_FALSE;
  if (compiled) {
    // A binding takes effect only at the next link, so this must come before LinkProgram.
    for (int i = 0; i < attributeCount; ++i) extensions->BindAttribLocation(program, i + 1, attributes[i]);
    extensions->LinkProgram(program);
    extensions->GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
      char log[2048] = "";
      extensions->GetProgramInfoLog(program, sizeof log, nullptr, log);
      fprintf(stderr, "Program did not link: %s\n", log);
    }
  }
  // A broken program is deleted at once, so it can never be bound.
  if (!linked) FreeGLResources();
  // FreeGLResources has zeroed program if anything failed, which makes this the 0 that callers
  // test.
  return program;
}

void FFGLShader::BindShader() {
  if (program) extensions->UseProgram(program);
}

void FFGLShader::UnbindShader() {
  // Tests the entry point rather than program, so unbinding still works after the program is gone.
  if (extensions && extensions->UseProgram) extensions->UseProgram(0);
}

GLint FFGLShader::FindUniform(const char* name) {
  return program ? extensions->GetUniformLocation(program, name) : -1;
}

void FFGLShader::FreeGLResources() {
  // Makes a repeated release harmless, and spares the table pointer when nothing was ever built.
  if (!program) return;
  extensions->DetachShader(program, vertexShader);
  extensions->DetachShader(program, fragmentShader);
  extensions->DeleteShader(vertexShader);
  extensions->DeleteShader(fragmentShader);
  if (geometryShader) {
    extensions->DetachShader(program, geometryShader);
    extensions->DeleteShader(geometryShader);
  }
  extensions->DeleteProgram(program);
  program = vertexShader = fragmentShader = geometryShader = 0;
}
