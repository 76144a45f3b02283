// CorePass.h — what the FFGL 2.1 forms of the effects draw with in an OpenGL
// 4.1 core-profile context, where the 1.5 forms' fixed-function quad, EXT
// framebuffer calls and client arrays do not exist.
//
//   CorePass core;                                          // a member of the effect
//   core.Create(); core.CreateHistory(history, 512, 256, 128, GL_LINEAR, 0);   // InitGL
//   {
//     CoreVideoPass pass(core, *frame, {&history, Capture::kQuad, &multisample, smoothEdges});
//     ...bind the effect's program and vertex array, draw...
//   }                                                       // ProcessOpenGL
//
// The history, the multisample target and the copy of the input are the 1.5
// forms' (FrameHistory, MultisampleTarget), made with the core framebuffer
// calls; the input reaches the history's write slice through a GLSL 4.10 quad
// with the texture coordinates of the fixed-function one, or through a blit
// where the 1.5 form blits (Capture::kBlit). The pass, the history, the target
// and CoreQuads release their GL objects when the effect is destroyed, each
// with the calls it was made with: DeInitGL names none of them.
#pragma once

#include <GL/glew.h>

#include "FFGL.h"
#include "FFGLShader.h"
#include "FrameHistory.h"
#include "Matrix.h"
#include "MultisampleTarget.h"
#include "VideoPass.h"

class CorePass {
 public:
  CorePass() = default;
  ~CorePass();
  CorePass(const CorePass&) = delete;
  CorePass& operator=(const CorePass&) = delete;

  // Builds the capture program; false when it does not compile or link.
  bool Create();

  // wrapST as FrameHistory takes it; GL_CLAMP, which the core profile lacks,
  // becomes GL_CLAMP_TO_BORDER: the same texels for coordinates within 0..1
  // (linear filtering at the edge meets the transparent black border); a
  // program that can sample beyond clamps its coordinates to 0..1 first.
  bool CreateHistory(FrameHistory& history, int width, int height, int depth, GLint filter, GLint wrapST);
  // CreateHistory in two steps, for a history re-shaped on the same names.
  void GenerateNames(FrameHistory& history);
  // A new all-zero image on the history's names (FrameHistory::ShapeHistory's
  // counterpart); the capture attaches the write slice each frame.
  bool ShapeHistory(FrameHistory& history, int width, int height, int depth, GLint filter, GLint wrapST);

 private:
  friend class CoreVideoPass;
  void Capture(FrameHistory& history, const FFGLTextureStruct& input);
  // Capture::kBlit: the input's pixels scaled into the write slice by a linear blit.
  void Blit(FrameHistory& history, const FFGLTextureStruct& input);

  FFGLExtensions extensions;
  FFGLShader captureShader;
  GLint inputTextureLocation = -1, extentLocation = -1;
  GLuint emptyVertexArray = 0;  // the core profile draws only with a vertex array bound
  GLuint inputSampler = 0;      // the capture's filters, leaving the host's texture as it is
  GLuint readFramebuffer = 0;   // the blit's source: the host's texture, attached for the blit only
  bool compatibility = false;   // a host's compatibility-profile context, not a core one
};

// VideoPass for the core profile: the same steps around the effect's drawing.
// On exit the state an FFGL 2 host expects back: no program, vertex array,
// buffer, texture or sampler bound, unit 0 active, no blending, depth test or
// culling, the default blend and depth functions, depth writes and the colour
// mask on, polygons filled, point size 1, multisampling on; the multisample target resolved, HostFBO and the
// host's viewport bound again.
class CoreVideoPass {
 public:
  CoreVideoPass(CorePass& core, const ProcessOpenGLStruct& frame, const PassSetup& setup);
  ~CoreVideoPass();
  CoreVideoPass(const CoreVideoPass&) = delete;
  CoreVideoPass& operator=(const CoreVideoPass&) = delete;

  bool Multisampled() const { return target != nullptr; }
  int ViewportWidth() const { return viewport[2]; }
  int ViewportHeight() const { return viewport[3]; }
  // For points of whole-pixel sizes whose program reads no gl_PointCoord, in
  // a pass that is not multisampled: in a compatibility context they are drawn
  // as squares around their rounded centres (sprites off) with the viewport
  // 1/256 pixel lower left, which covers exactly the pixels the sprites cover
  // where positions are snapped to 1/256 pixel, as in Mesa's llvmpipe; there
  // such squares are filled as rectangles, sprites as pairs of triangles at
  // several times the cost. The core profile has sprites only.
  void FastSquarePoints();

 private:
  GLuint hostFramebuffer;
  bool pointSprites;  // turned on for the pass in a compatibility context
  GLint viewport[4] = {};
  MultisampleTarget* target = nullptr;
};

// GLSL 4.10 for a fragment shader, the round points the 1.5 forms smooth:
//   void CutToDisc()
// drops the fragments of the point's square outside its disc.
extern const char* const kRoundPointGlsl;

// The size for glPointSize that gives a point of the 1.5 forms here, where in
// the core profile every point is a sprite of exactly its size: plain points
// come out rounded to whole pixels (at least one), smoothed ones at their size,
// and those cut to discs (smoothed, not multisampled) at least 2 pixels across.
float CorePointSize(float size, bool smoothed, bool disc);

// Six indices per quad of four vertices, two triangles each: (0, 1, 2) and
// (0, 2, 3), the split GL_QUADS is drawn with.
void QuadTriangleIndices(int quadCount, GLuint* indices);

// The vertex array a form draws its quads from, with the index buffer that
// splits them into triangles and the program's projection and modelview
// uniforms (the program's setup finds them into the two locations):
//
//   if (!quads.Begin(kMaxQuads)) return FF_FAIL;   // InitGL: binds the vertex array
//   ...bind the vertex buffers, set and enable the attributes...
//   quads.End();
//   quads.SetMatrices(projection, modelview); quads.Draw(quadCount);   // ProcessOpenGL, program bound
class CoreQuads {
 public:
  CoreQuads() = default;
  ~CoreQuads();
  CoreQuads(const CoreQuads&) = delete;
  CoreQuads& operator=(const CoreQuads&) = delete;

  // Makes the index buffer for quadCount quads and binds a new vertex array
  // with it; false, with nothing bound, when the indices do not fit in memory.
  bool Begin(int quadCount);
  // Unbinds the vertex array and the array buffer.
  void End();
  void SetMatrices(const Matrix4& projection, const Matrix4& modelview) const;
  void Draw(int quadCount) const;

  GLint projectionLocation = -1, modelviewLocation = -1;

 private:
  GLuint vertexArray = 0;
  GLuint indexBuffer = 0;
};
