/*
 * Runs the fountain in a core-profile context on top of the base class's simulation and camera.
 * InitGL builds the program, records the vertex layout in the vertex array that quads owns and
 * ends in the base's StartScreens, which calls back into ReshapeHistory so the history is shaped
 * through core. Each frame applies pending "Freeze" changes, captures the input, sets the
 * matrices, lets PrepareScreens simulate and upload, then draws indexed triangles.
 */
#include "QZFontanScreens2.h"

#include "Buffers.h"
#include "Projection.h"
#include "StartUp.h"

namespace {

// QZFontanScreens' program in GLSL 4.10: the corner through the modelview plus
// the screen position with w = 1, as the colour array gives it; the colour
// scaled by "Bright", the alpha kept.
const char* const kVertexSource = R"(#version 410
uniform mat4 projection;
uniform mat4 modelview;
layout(location = 0) in vec3 corner;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec3 position;
layout(location = 3) in float frameAttr;
out vec3 historyCoord;
void main() {
  gl_Position = projection * (modelview * vec4(corner, 1.0) + vec4(position, 1.0));
  historyCoord = vec3(texCoord, frameAttr);
})";
const char* const kFragmentSource = R"(#version 410
uniform sampler3D inputTexture;
uniform float brt;
in vec3 historyCoord;
out vec4 fragColor;
void main() {
  vec4 c = texture(inputTexture, historyCoord);
  c.r = c.r * brt;
  c.g = c.g * brt;
  c.b = c.b * brt;
  fragColor = c;
})";

// MoveScreens holds its count to the same limit, so a draw cannot run past the indices built for
// this many quads.
constexpr int kMaxQuads = fountain::kRingSlots;

}  // namespace

FFResult QZFontanScreens2::InitGL(const FFGLViewportStruct*) {
  if (RunStartUpChecks(false) != FF_SUCCESS || !core.Create()) return FF_FAIL;
  if (!SetUpShader(extensions, shader,
                   {kVertexSource, kFragmentSource, nullptr, nullptr,
                    {{"inputTexture", &inputTextureLocation, 0},
                     {"brt", &brtLocation},
                     {"projection", &quads.projectionLocation},
                     {"modelview", &quads.modelviewLocation}}}))
    return FF_FAIL;

  // Begin leaves its vertex array bound, so the attribute pointers below are recorded in it. Each
  // pointer also captures the buffer bound at that moment, hence vertexBuffer is bound first;
  // later uploads resize that same buffer and the layout stays valid.
  if (!quads.Begin(kMaxQuads)) return FF_FAIL;
  glGenBuffers(1, &vertexBuffer);  // sized by every frame's upload
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  const GLsizei stride = sizeof(fountain::ScreenVertex);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(fountain::ScreenVertex, x)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(fountain::ScreenVertex, s)));
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(fountain::ScreenVertex, px)));
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, BufferOffset(offsetof(fountain::ScreenVertex, r)));
  for (GLuint attribute = 0; attribute < 4; ++attribute) glEnableVertexAttribArray(attribute);
  quads.End();

  // StartScreens shapes the history on these names, so they must exist first.
  core.GenerateNames(history);
  return StartScreens();
}

FFResult QZFontanScreens2::DeInitGL() {
  glReady = false;
  shader.FreeGLResources();
  DeleteBuffer(vertexBuffer);
  ring.reset();
  return FF_SUCCESS;
}

bool QZFontanScreens2::ReshapeHistory(int width, int height, int depth) {
  return core.ShapeHistory(history, width, height, depth, GL_NEAREST, GL_CLAMP);
}

FFResult QZFontanScreens2::ProcessOpenGL(ProcessOpenGLStruct* frame) {
  if (!HasInputTexture(*frame) || !glReady) return FF_FAIL;
  if (!ApplyFreezeChanges()) return FF_FAIL;  // no image memory: the old history stays, nothing is drawn
  // Built before the program is bound, because the capture binds and unbinds its own. Its
  // destructor resets the GL state on return, after the draw.
  CoreVideoPass pass(core, *frame, {&history, Capture::kQuad, nullptr, false});

  Matrix4 modelview;
  ApplyCamera(modelview);
  shader.BindShader();
  quads.SetMatrices(ProjectionMatrix(fov), modelview);
  const GLsizei vertexCount = PrepareScreens();
  // Four vertices make a screen: a count of 1000 uploads 144,000 bytes, which is 4000 vertices and
  // 1000 quads.
  quads.Draw(vertexCount / 4);

  // Advanced only after PrepareScreens has given the new screens the slice captured this frame.
  if (freeze) history.AdvanceWriteIndex();
  return FF_SUCCESS;
}
