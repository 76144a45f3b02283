// Ffgl2State.h — the OpenGL state an FFGL 2 plugin must find and leave, as the
// FFGL 2 SDK's debug builds assert it around every call: no program, texture
// unit 0 active, no texture bound on any unit for any target, no buffer or
// vertex array bound, polygons filled, no culling with counter-clockwise front
// faces, no blending with ADD and ONE/ZERO, depth writes on with the test off
// and LESS, every colour channel written. Plus what every FFGL host expects:
// its framebuffer bound for drawing and reading, its viewport, no GL error.
// One list for the Linux test bed and the Windows test host.
#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

// What differs from that state, one line each; empty when nothing does.
std::vector<std::string> Ffgl2StateFaults(GLuint framebuffer, int width, int height);
