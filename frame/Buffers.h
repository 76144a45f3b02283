// Buffers.h — the vertex and index buffers the effects draw from.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>

// A byte offset into the bound buffer, where GL takes a pointer.
inline const void* BufferOffset(size_t bytes) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(bytes)); }

// A buffer of target's kind with room for bytes (0 where each upload sizes it),
// left unbound: a host drawing from client arrays must not find it bound.
void CreateBuffer(GLuint& name, GLenum target, size_t bytes);
// Deletes the buffer if there is one, so it copes with a start-up that stopped early.
void DeleteBuffer(GLuint& name);
