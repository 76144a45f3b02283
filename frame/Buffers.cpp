/*
 * Creates and deletes GL buffers through the caller's name variable, where 0 means no buffer.
 */
#include "Buffers.h"

void CreateBuffer(GLuint& name, GLenum target, size_t bytes) {
  glGenBuffers(1, &name);
  glBindBuffer(target, name);
  glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
  glBindBuffer(target, 0);
}

void DeleteBuffer(GLuint& name) {
  if (name) glDeleteBuffers(1, &name);
  name = 0;
}
