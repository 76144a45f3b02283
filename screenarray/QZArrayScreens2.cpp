/*
 * Draws the screen grid with a GLSL 4.10 program, a vertex array and an index buffer. InitGL has
 * to succeed first: it links the program, ties the vertex layout to the buffer and creates the
 * history. A frame then sets the aspect, opens the pass, binds the program and sets the matrices
 * before the inherited PrepareScreens fills in the rest and the quads are drawn. The history's
 * write index moves last.
 */
#include "QZArrayScreens2.h"

#include "Buffers.h"
#include "Projection.h"
#include "StartUp.h"

namespace {

// QZArrayScreens' program in GLSL 4.10: the same sums and the same depth fade
// of the opacity, the centre read with w = 1 as the colour array gives it.
const char* const kVertexSource = R"(#version 410
uniform mat4 projection;
uniform mat4 modelview;
uniform mat4 rotate;
uniform float frontDepth;
uniform float backDepth;
uniform float brt;
uniform float brtFade;
layout(location = 0) in vec3 corner;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec3 centre;
layout(location = 3) in float frameAttr;
out vec3 historyCoord;
out float brtm;
void main() {
  gl_Position = projection * (modelview * vec4(corner, 1.0) + rotate * vec4(centre, 1.0));
  historyCoord = vec3(texCoord, frameAttr);
  if ((backDepth != frontDepth) && (brtFade > 0.0)) {
    float zNorm = (centre.z - frontDepth) / (backDepth - frontDepth);
    float depth = pow(pow(2.0, brtFade * 10.0), -(zNorm + 0.01) * 2.0) + 0.05;
    brtm = min(1.0, brt * depth);
  } else {
    brtm = brt;
  }
})";
// The third coordinate picks the moment in the history. Only alpha is scaled by brtm, so how the
// fade looks depends on the blend function in force.
const char* const kFragmentSource = R"(#version 410
uniform sampler3D inputTexture;
in vec3 historyCoord;
in float brtm;
out vec4 fragColor;
void main() {
  vec4 c = texture(inputTexture, historyCoord);
  c.a = c.a * brtm;
  fragColor = c;
})";

}  // namespace

FFResult QZArrayScreens2::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(false) != FF_SUCCESS || !core.Create()) return FF_FAIL;
  if (!SetUpShader(extensions, shader,
                   {kVertexSource, kFragmentSource, nullptr, nullptr,
                    {{"inputTexture", &inputTextureLocation, 0},
                     {"brt", &brtLocation},
                     {"brtFade", &brtFadeLocation},
                     {"frontDepth", &frontDepthLocation},
                     {"backDepth", &backDepthLocation},
                     {"rotate", &rotateLocation},
                     {"projection", &quads.projectionLocation},
                     {"modelview", &quads.modelviewLocation}}}))
    return FF_FAIL;

  // The attribute pointers take the buffer bound to GL_ARRAY_BUFFER at the time of the call, so
  // the bind must come before them, and both belong between Begin and End.
  if (!quads.Begin(screenarray::kMaxScreens)) return FF_FAIL;
  glGenBuffers(1, &vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  // Reserves room for all 125,000 screens at once, without contents, so a change of the counts
  // needs no new storage.
  glBufferData(GL_ARRAY_BUFFER, screenarray::kVertexBufferBytes, nullptr, GL_STREAM_DRAW);
  const GLsizei stride = sizeof(screenarray::ScreenVertex);
  // The locations 0 to 3 must match the layout qualifiers in the vertex shader. The byte offsets
  // are 0, 12, 20 and 32 in a stride of 36.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(screenarray::ScreenVertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(screenarray::ScreenVertex, s)));
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(screenarray::ScreenVertex, cx)));
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(screenarray::ScreenVertex, r)));
  for (GLuint attribute = 0; attribute < 4; ++attribute) glEnableVertexAttribArray(attribute);
  quads.End();

  const bool created =
      core.CreateHistory(history, kHistoryWidth, kHistoryHeight, kHistoryDepth, GL_LINEAR, GL_MIRRORED_REPEAT);
  return created ? FF_SUCCESS : FF_FAIL;
}

FFResult QZArrayScreens2::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame)) return FF_FAIL;
  const FFGLTextureStruct& input = *frame->inputTextures[0];
  // The casts keep the fraction: 640 by 360 gives 1.78, where integer division would give 1. The
  // projection below already reads this value.
  grid.aspect = static_cast<float>(input.Width) / static_cast<float>(input.Height);
  CoreVideoPass pass(core, *frame, {&history, Capture::kQuad, &multisample, smoothEdges});

  Matrix4 modelview;
  ApplyModelview(modelview);
  shader.BindShader();
  quads.SetMatrices(ProjectionMatrixAspect(fov, grid.aspect), modelview);
  PrepareScreens(NearPlane(fov));
  quads.Draw(grid.countX * grid.countY * grid.countZ);

  // In mode 0 the index stays put, so there is no walk through the history. The step follows the
  // draw and takes effect from the next frame.
  if (delayPattern.mode != 0) history.AdvanceWriteIndex();
  return FF_SUCCESS;
}
