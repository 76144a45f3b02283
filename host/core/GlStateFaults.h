// GlStateFaults.h — the OpenGL state a plugin must leave after every call, as
// one list per FFGL generation, read back with glGet. The host's tests, the
// Windows test host and `stargarden check` all compare against these lists.
//
// FFGL 1.5: OpenGL's defaults (identity matrices with the modelview selected,
// no texture enabled or bound on units 0 and 1 with unit 0 active, no blending
// with the default function and equation, no depth test or culling, hints at
// GL_DONT_CARE, point size and line width 1, polygons filled, no smoothing, no
// program, no buffer, no client or attribute array) with the host's
// framebuffer and viewport.
// FFGL 2: what the FFGL 2 SDK's debug builds assert around every call: no
// program, texture unit 0 active, no texture bound on any unit for any
// target, no buffer or vertex array bound, polygons filled, no culling with
// counter-clockwise front faces, no blending with ADD and ONE/ZERO, depth
// writes on with the test off and LESS, every colour channel written; plus
// the host's framebuffer bound for drawing and reading, its viewport, and no
// GL error pending.
//
//   for (const std::string& fault : Ffgl2StateFaults(fbo, 640, 360)) …
//
// Depends on OpenGL (through GLEW) only, so the Windows test host builds it too.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

// What differs from the list, one line each; empty when nothing does.
std::vector<std::string> Ffgl1StateFaults(GLuint framebuffer, const int viewport[4]);
std::vector<std::string> Ffgl2StateFaults(GLuint framebuffer, int width, int height);
// The GL errors pending, cleared as they are read: "0x502 (GL_INVALID_OPERATION)".
std::vector<std::string> PendingGlErrors();
